#include "platform/dialogs/MessageBoxes.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

struct BoxButton {
    MsgDlgBtn button;
    QMessageBox::StandardButton standard;
};

// In the order the buttons appear.
const BoxButton kButtons[] = {
    {mbYes, QMessageBox::Yes},       {mbNo, QMessageBox::No},        {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort},  {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
};

QMessageBox::Icon IconOf(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Critical: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// QMessageBox sizes itself to its text and leaves a caption only 50 pixels besides, so a window
// manager elides a caption such as "Information" over a short text. A spacer across the box's
// grid keeps it as wide as the caption with the title bar's buttons, and no wider than the screen.
void FitCaption(QMessageBox &box, const QString &caption)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    int width = Dialogs::CaptionWidth(caption, QApplication::font("QMdiSubWindowTitleBar"));
    if (const QScreen *screen = box.screen())
        width = qMin(width, screen->availableGeometry().width());
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
}

// A window the operator works in: not a pop-up, tool tip or splash screen.
bool IsOperatorWindow(const QWidget *w)
{
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
        return w->isVisible();
    default:
        return false;
    }
}

// The window a box belongs to, so that it opens centred over it: the modal dialog being run (only
// it takes input, so its handler raised the box), else the active window, else the one window on
// the screen. The active window alone is not enough: a window manager activates a window some
// time after it is shown, and again after a box has closed, and a box without an owner opens
// centred on the screen rather than over its window.
QWidget *Owner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *only = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!IsOperatorWindow(w))
            continue;
        if (only)
            return nullptr;  // several, none active: no guess; the box is centred on the screen
        only = w;
    }
    return only;
}

// QDialog centres a box through its owner's native window, whose position Qt can still hold as
// the screen's corner for a dialog that the window manager has just framed (the box then opened
// there); the owner's own geometry is right, so the box is put over that.
class OwnedMessageBox : public QMessageBox {
public:
    OwnedMessageBox(Icon icon, const QString &title, const QString &text, QWidget *owner)
        : QMessageBox(icon, title, text, NoButton, owner) {}

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);  // sizes the box to its text
        const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (!owner || event->spontaneous())
            return;
        const QScreen *screen = owner->screen();
        setGeometry(Dialogs::CentredOver(owner->geometry(), size(), screen ? screen->availableGeometry() : QRect()));
    }
};

class MessageBoxPresenter : public DialogPresenter {
public:
    int Show(const DialogRecord &record, DialogIcon icon, const QString &title) override
    {
        // Without a widget application no box can be shown.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return Dialogs::Unattended(record, title);
        OwnedMessageBox box(IconOf(icon), title, record.text, Owner());
        QPushButton *escape = nullptr;
        for (const BoxButton &b : kButtons) {
            if (!(record.buttons & b.button))
                continue;
            QPushButton *button = box.addButton(b.standard);
            if (b.button == record.defaultButton)
                box.setDefaultButton(button);
            if (b.button == mbCancel || (b.button == mbNo && !(record.buttons & mbCancel)))
                escape = button;
        }
        if (escape)
            box.setEscapeButton(escape);
        FitCaption(box, title);
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        for (const BoxButton &b : kButtons)
            if (clicked && box.standardButton(clicked) == b.standard)
                return Dialogs::ResultOf(b.button);
        return escape ? int(mrCancel) : Dialogs::ResultOf(record.defaultButton);
    }
};

}  // namespace

namespace Dialogs {

QRect CentredOver(const QRect &owner, const QSize &box, const QRect &screen)
{
    QRect placed(QPoint(), box);
    placed.moveCenter(owner.center());
    if (!screen.isValid())
        return placed;
    // On the screen, its top left corner first where the box is larger than the screen.
    placed.moveRight(qMin(placed.right(), screen.right()));
    placed.moveBottom(qMin(placed.bottom(), screen.bottom()));
    placed.moveLeft(qMax(placed.left(), screen.left()));
    placed.moveTop(qMax(placed.top(), screen.top()));
    return placed;
}

void InstallMessageBoxes()
{
    static MessageBoxPresenter presenter;
    SetPresenter(&presenter);
}

}  // namespace Dialogs
