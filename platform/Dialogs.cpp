/*
 * Routes every message dialog through dispatch, which counts it, remembers its text, and hands it
 * to the responder if one is set, else to the presenter, else to Unattended, which prints it and
 * returns its default button's result. MessageDlg, ShowMessage and ApplicationMessageBox each fill
 * a DialogRecord with its buttons and Enter default and choose an icon and a title.
 * ScriptedResponder sets itself as the responder when constructed and clears the responder when
 * destroyed; in between it records each dialog and answers from a queue.
 */
#include "platform/Dialogs.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <cstdio>

namespace {

DialogResponder g_responder;
DialogPresenter *g_presenter = nullptr;
// Counted before anyone answers, so dialogs answered by a responder count too.
quint64 g_shownCount = 0;
QString g_lastShownText;

struct ButtonInfo {
    MsgDlgBtn button;
    int result;
};

// In the order the buttons appear.
const ButtonInfo kButtons[] = {
    {mbYes, mrYes},     {mbNo, mrNo},       {mbOK, mrOk},         {mbCancel, mrCancel},
    {mbAbort, mrAbort}, {mbRetry, mrRetry}, {mbIgnore, mrIgnore},
};

int resultOf(MsgDlgBtn button)
{
    for (const ButtonInfo &b : kButtons)
        if (b.button == button)
            return b.result;
    // A value that matches no single table entry, such as a combined mask, gives mrNone.
    return mrNone;
}

// The button Enter presses: the one asked for, else OK, Yes, Retry, else the first shown.
MsgDlgBtn effectiveDefault(MsgDlgButtons buttons, unsigned requested)
{
    // The requested button is used only if it is a single bit and among those shown; e.g.
    // mbOK|mbCancel has two bits, so the fallbacks apply.
    if (requested && (buttons & requested) && !(requested & (requested - 1)))
        return MsgDlgBtn(requested);
    for (MsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (buttons & b)
            return b;
    for (const ButtonInfo &b : kButtons)
        if (buttons & b.button)
            return b.button;
    // Reached only when buttons holds no known bit.
    return mbOK;
}

QString appTitle()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

int dispatch(const DialogRecord &record, DialogIcon icon, const QString &title)
{
    ++g_shownCount;
    g_lastShownText = record.text;
    if (g_responder)
        return g_responder(record);
    if (g_presenter)
        return g_presenter->Show(record, icon, title);
    return Dialogs::Unattended(record, title);
}

}  // namespace

namespace Dialogs {

quint64 ShownCount() { return g_shownCount; }

QString LastShownText() { return g_lastShownText; }

int MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, unsigned defaultButton)
{
    DialogRecord record;
    record.kind = DialogKind::MessageDlg;
    record.type = type;
    record.text = text;
    // Zero buttons become a single OK button.
    record.buttons = buttons ? buttons : MsgDlgButtons(mbOK);
    record.defaultButton = effectiveDefault(record.buttons, defaultButton);
    switch (type) {
    case MsgDlgType::Warning: return dispatch(record, DialogIcon::Warning, QStringLiteral("Warning"));
    case MsgDlgType::Error: return dispatch(record, DialogIcon::Critical, QStringLiteral("Error"));
    case MsgDlgType::Information:
        return dispatch(record, DialogIcon::Information, QStringLiteral("Information"));
    case MsgDlgType::Confirmation: return dispatch(record, DialogIcon::Question, QStringLiteral("Confirm"));
    // Custom, like any value not named above, takes the application title and no icon.
    case MsgDlgType::Custom: break;
    }
    return dispatch(record, DialogIcon::None, appTitle());
}

void ShowMessage(const QString &text)
{
    DialogRecord record;
    record.kind = DialogKind::ShowMessage;
    record.text = text;
    record.buttons = mbOK;
    record.defaultButton = mbOK;
    dispatch(record, DialogIcon::None, appTitle());
}

int ApplicationMessageBox(const QString &text, const QString &caption, unsigned flags)
{
    DialogRecord record;
    record.kind = DialogKind::ApplicationMessageBox;
    record.text = text;
    record.caption = caption;
    record.flags = flags;
    // The low four bits pick the button set; 0 and any value above 5 give OK alone.
    switch (flags & 0xF) {
    case 1: record.buttons = mbOK | mbCancel; break;                      // MB_OKCANCEL
    case 2: record.buttons = mbAbort | mbRetry | mbIgnore; break;         // MB_ABORTRETRYIGNORE
    case 3: record.buttons = mbYes | mbNo | mbCancel; break;              // MB_YESNOCANCEL
    case 4: record.buttons = mbYes | mbNo; break;                         // MB_YESNO
    case 5: record.buttons = mbRetry | mbCancel; break;                   // MB_RETRYCANCEL
    default: record.buttons = mbOK; break;
    }
    // MB_DEFBUTTONn counts the buttons in the order they are shown.
    const unsigned nth = (flags >> 8) & 0xF;
    QList<MsgDlgBtn> order;
    for (const ButtonInfo &b : kButtons)
        if (record.buttons & b.button)
            order.append(b.button);
    // The table puts Cancel before Retry, so this set is reordered to show Retry first.
    if (record.buttons == (mbRetry | mbCancel))
        order = {mbRetry, mbCancel};
    // Example: flags 0x104 gives Yes|No and nth 1, so No is the default; an nth past the end picks
    // the first button. The order list always holds at least one button, because every case above
    // sets a table bit.
    record.defaultButton = nth < unsigned(order.size()) ? order[int(nth)] : order.first();

    DialogIcon icon = DialogIcon::None;
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = DialogIcon::Critical; break;
    case MB_ICONQUESTION: icon = DialogIcon::Question; break;
    case MB_ICONEXCLAMATION: icon = DialogIcon::Warning; break;
    case MB_ICONINFORMATION: icon = DialogIcon::Information; break;
    default: break;
    }
    return dispatch(record, icon, caption);
}

void SetResponder(DialogResponder responder) { g_responder = std::move(responder); }

void SetPresenter(DialogPresenter *presenter) { g_presenter = presenter; }

int Unattended(const DialogRecord &record, const QString &title)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(record.text));
    // The result is what the default button would give.
    return resultOf(record.defaultButton);
}

int ResultOf(MsgDlgBtn button) { return resultOf(button); }

int CaptionWidth(const QString &caption, const QFont &font)
{
    // Title bars mostly draw their caption in bold.
    QFont bold(font);
    bold.setBold(true);
    // Bold width plus the fixed allowance for icon and buttons.
    return QFontMetrics(bold).horizontalAdvance(caption) + TitleBarButtonsWidth;
}

}  // namespace Dialogs

ScriptedResponder::ScriptedResponder()
{
    // A second ScriptedResponder replaces the first, and destroying either one clears the
    // responder.
    Dialogs::SetResponder([this](const DialogRecord &record) { return respond(record); });
}

ScriptedResponder::~ScriptedResponder() { Dialogs::SetResponder(nullptr); }

QStringList ScriptedResponder::Texts() const
{
    QStringList texts;
    for (const DialogRecord &r : m_records)
        texts.append(r.text);
    return texts;
}

int ScriptedResponder::respond(const DialogRecord &record)
{
    m_records.append(record);
    // Answers are used first in, first out; once the queue is empty, the default button answers.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return Dialogs::ResultOf(record.defaultButton);
}
