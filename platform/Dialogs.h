#pragma once
// Message dialogs go through this one service. It needs no widgets: the program installs the
// message boxes of platform/dialogs/ at start; tests install a responder that records every
// dialog and answers it.
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum MsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3,
    mbAbort = 1u << 4, mbRetry = 1u << 5, mbIgnore = 1u << 6,
};
using MsgDlgButtons = unsigned;
constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;

// Modal results, numbered as the original program's callers compare them.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Flags of the application message box (the Windows MB_* values the callers use).
enum : unsigned { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNO = 0x4, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
                  MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40 };

enum class DialogKind { MessageDlg, ShowMessage, ApplicationMessageBox };

// What a dialog showed; kept by the scripted responder for tests.
struct DialogRecord {
    DialogKind kind = DialogKind::MessageDlg;
    MsgDlgType type = MsgDlgType::Information;  // for MessageDlg
    QString text;
    QString caption;                             // for ApplicationMessageBox
    MsgDlgButtons buttons = mbOK;
    MsgDlgBtn defaultButton = mbOK;              // the button that Enter presses
    unsigned flags = 0;                          // for ApplicationMessageBox
};

// Answers a dialog instead of a person; returns a ModalResult.
using DialogResponder = std::function<int(const DialogRecord &)>;

enum class DialogIcon { None, Information, Warning, Critical, Question };

// Shows a dialog to a person and returns the ModalResult of the pressed button.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    virtual int Show(const DialogRecord &record, DialogIcon icon, const QString &title) = 0;
};

namespace Dialogs {
// Shows a message dialog of the given type; returns the ModalResult of the pressed button.
// defaultButton 0 means the first of: OK, Yes, ... as QMessageBox picks.
int MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, unsigned defaultButton = 0);
// Plain message box with an OK button.
void ShowMessage(const QString &text);
// The application message box: text, caption and MB_* flags; returns an IDOK/IDYES style ModalResult.
int ApplicationMessageBox(const QString &text, const QString &caption, unsigned flags);

// Dialogs shown (or answered) so far, and the text of the last one: whoever is about to tell the
// operator something can see whether a dialog has just told it.
quint64 ShownCount();
QString LastShownText();

// The ModalResult that pressing the given button gives (mrNone for none).
int ResultOf(MsgDlgBtn button);

// What a window manager's title bar takes besides its caption: the window icon and the iconify,
// maximize and close buttons with their spacing.
inline constexpr int TitleBarButtonsWidth = 120;
// The least width a box needs to show caption whole in its title bar, with font as the title's.
int CaptionWidth(const QString &caption, const QFont &font);

// Replaces the production dialogs (nullptr restores them).
void SetResponder(DialogResponder responder);
// Who shows the dialogs when no responder answers them (nullptr: nobody).
void SetPresenter(DialogPresenter *presenter);
// With nobody to show it, a dialog is written to stderr and takes its default button.
int Unattended(const DialogRecord &record, const QString &title);
}

// Test helper: records every dialog and answers from a queue (else with the default button).
class ScriptedResponder {
public:
    ScriptedResponder();   // installs itself
    ~ScriptedResponder();  // restores the production dialogs
    void Answer(int modalResult) { m_answers.append(modalResult); }
    const QList<DialogRecord> &Records() const { return m_records; }
    QStringList Texts() const;
    void Clear() { m_records.clear(); m_answers.clear(); }

private:
    int respond(const DialogRecord &record);
    QList<DialogRecord> m_records;
    QList<int> m_answers;
};
