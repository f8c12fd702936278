#include "mainwindow/DamagedDatabaseNotice.h"

#include "platform/Dialogs.h"
#include "store/dataaccess/Connection.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <utility>

DamagedDatabaseNotice::DamagedDatabaseNotice(QObject *parent) : QObject(parent)
{
    m_dialogsBefore = Dialogs::ShownCount();
    qApp->installEventFilter(this);
}

bool DamagedDatabaseNotice::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress) {
        // Input inside a modal dialog (a message box, the dialog a menu item opened) belongs to
        // the action that opened it.
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !qobject_cast<QMessageBox *>(widget->window()) && !QApplication::activeModalWidget()) {
            ++m_action;
            m_dialogsBefore = Dialogs::ShownCount();
        }
    }
    return false;
}

void DamagedDatabaseNotice::Tell(const EDatabaseDamaged &e)
{
    if (m_toldIn == m_action)
        return;
    // Marked first: the box's own repaints of the window meet the damage again.
    m_toldIn = m_action;
    if (Dialogs::ShownCount() > m_dialogsBefore && Dialogs::LastShownText().contains(e.Notice()))
        return;
    const bool waiting = !m_pendingText.isEmpty();
    m_pendingText = e.Message();
    m_pendingNotice = e.Notice();
    m_pendingSince = Dialogs::ShownCount();
    if (!waiting)
        QTimer::singleShot(0, this, &DamagedDatabaseNotice::Flush);
}

void DamagedDatabaseNotice::Flush()
{
    const QString text = std::exchange(m_pendingText, QString());
    if (text.isEmpty())
        return;
    // A handler may have said it itself meanwhile.
    if (Dialogs::ShownCount() > m_pendingSince && Dialogs::LastShownText().contains(m_pendingNotice))
        return;
    Dialogs::MessageDlg(text, MsgDlgType::Error, mbOK);
}
