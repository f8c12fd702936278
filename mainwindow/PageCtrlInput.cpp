#include "mainwindow/PageCtrlInput.h"

#include "platform/boundary/HandlerBoundary.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

namespace {

// A press on a tab: only the left button changes the page (a right or middle press changes nothing).
bool TabPress(QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
}

// Steps through the tabs: the wheel or an arrow key on the tabs. 0 for any other input.
int TabStep(QEvent *event, const QTabBar *tabs)
{
    if (event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
        const int along = qAbs(delta.y()) > qAbs(delta.x()) ? delta.y() : delta.x();
        return along > 0 ? -1 : along < 0 ? 1 : 0;
    }
    if (event->type() != QEvent::KeyPress)
        return 0;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool rtl = tabs->isRightToLeft();
    if (key->key() == Qt::Key_Left)
        return rtl ? 1 : -1;
    if (key->key() == Qt::Key_Right)
        return rtl ? -1 : 1;
    return 0;
}

// Ctrl+Tab forward, Ctrl+Shift+Tab back, as the page control takes them: Tab or Backtab with Ctrl
// and any other modifier; X delivers Ctrl+Shift+Tab as Backtab with Ctrl and Shift. 0 for any other input.
int PageKeyStep(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return 0;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || !(key->modifiers() & Qt::ControlModifier))
        return 0;
    return key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? -1 : 1;
}

// The next tab that is shown and enabled, or -1.
int NextShownTab(const QTabWidget *pages, int from, int step, bool wraps)
{
    const int count = pages->count();
    int index = from;
    for (int tried = 0; tried < count; ++tried) {
        index += step;
        if (wraps)
            index = (index + count) % count;
        else if (index < 0 || index >= count)
            return -1;
        if (pages->isTabVisible(index) && pages->isTabEnabled(index))
            return index;
    }
    return -1;
}

} // namespace

PageCtrlInput::PageCtrlInput(QTabWidget *pages, QWidget *window, std::function<void()> changed)
    : QObject(pages), m_pages(pages), m_tabs(pages->tabBar()), m_window(window), m_changed(std::move(changed))
{
    m_tabs->installEventFilter(this);
    ConnectHandler(pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0 || m_operatorPageEvent == 0)
            return;
        // Whatever the handler itself sets is the program's doing.
        const QScopedValueRollback<int> programOnly(m_operatorPageEvent, 0);
        m_changed();
    });
    // The page control's own Ctrl+Tab handling also lands on hidden tabs. The keys are taken here
    // before any widget of the window sees them, so they change pages wherever the focus is (the
    // grids would take them for themselves) and in whatever form the keyboard delivers them.
    qApp->installEventFilter(this);
}

// A widget of the page control's window; the keys of a dialog open over it are the dialog's.
bool PageCtrlInput::InWindow(QObject *watched) const
{
    const auto *widget = qobject_cast<QWidget *>(watched);
    return widget && m_window && widget->window() == m_window;
}

void PageCtrlInput::StepTo(int index)
{
    if (index < 0 || index == m_pages->currentIndex())
        return;
    const QScopedValueRollback<int> operatorInput(m_operatorPageEvent, 1);
    m_pages->setCurrentIndex(index);
}

bool PageCtrlInput::eventFilter(QObject *watched, QEvent *event)
{
    if (const int step = PageKeyStep(event)) {
        if (m_operatorPageEvent == 0 && InWindow(watched)) {
            event->accept();
            RunHandler([&] { StepTo(NextShownTab(m_pages, m_pages->currentIndex(), step, true)); });
            return true;
        }
    }
    // Only the operator's input on the tab bar is looked at: the filter also sees the events of
    // the tab bar's destruction, when the page control around it may no longer be called.
    if (m_operatorPageEvent != 0 || watched != m_tabs)
        return QObject::eventFilter(watched, event);

    // The tab bar's own stepping also lands on hidden tabs, which would show the settings and
    // debug pages; the steps are taken here over the shown tabs instead.
    if (const int step = TabStep(event, m_tabs)) {
        event->accept();
        StepTo(NextShownTab(m_pages, m_pages->currentIndex(), step, false));
        return true;
    }
    if (event->type() == QEvent::Wheel)
        return true;   // no step: nothing to do, and nothing for the tab bar to do either
    if (TabPress(event)) {
        // The tab bar handles the press here, so that exactly the change it makes is marked.
        const QScopedValueRollback<int> operatorInput(m_operatorPageEvent, 1);
        RunHandler([&] { watched->event(event); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}
