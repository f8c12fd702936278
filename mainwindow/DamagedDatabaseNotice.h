#pragma once
// Tells the operator that the database file is damaged: one error box per operator action, not
// one for every statement that meets the damage (each repaint of a grid reads again). An action
// begins with a key or mouse-button press on a window of the program while no modal dialog is
// open: the keys and clicks in a message box, or in the dialog that a button or menu item opened,
// belong to the action that opened it. The start-up is the first action.
#include <QObject>

class EDatabaseDamaged;

class DamagedDatabaseNotice : public QObject {
    Q_OBJECT
public:
    // Watches the application's input from now on.
    explicit DamagedDatabaseNotice(QObject *parent = nullptr);

    // Shows e's message, unless this action has told of that file's damage already: by a box of
    // its own, or by the box of the handler that met it (which shows the same text). The box opens
    // once control is back in the event loop (the damage may be met inside a repaint, where no box
    // may open), or at Flush.
    void Tell(const EDatabaseDamaged &e);
    // Shows the box that Tell left waiting, now; for a handler that is about to show a box of its
    // own, so that the operator reads first why.
    void Flush();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    quint64 m_action = 1;
    quint64 m_toldIn = 0;
    quint64 m_dialogsBefore = 0;   // dialogs shown before this action began
    // The box waiting to be shown, with its file's notice and the dialogs shown before it waited.
    QString m_pendingText;
    QString m_pendingNotice;
    quint64 m_pendingSince = 0;
};
