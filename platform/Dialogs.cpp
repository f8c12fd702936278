#include "platform/Dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <cstdio>

namespace {

DialogResponder g_responder;

struct ButtonInfo {
    MsgDlgBtn button;
    QMessageBox::StandardButton standard;
    int result;
};

// In the order the buttons appear.
const ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};

int resultOf(MsgDlgBtn button)
{
    for (const ButtonInfo &b : kButtons)
        if (b.button == button)
            return b.result;
    return mrNone;
}

// The button Enter presses: the one asked for, else OK, Yes, Retry, else the first shown.
MsgDlgBtn effectiveDefault(MsgDlgButtons buttons, unsigned requested)
{
    if (requested && (buttons & requested) && !(requested & (requested - 1)))
        return MsgDlgBtn(requested);
    for (MsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (buttons & b)
            return b;
    for (const ButtonInfo &b : kButtons)
        if (buttons & b.button)
            return b.button;
    return mbOK;
}

QString appTitle()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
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

int showBox(const DialogRecord &record, QMessageBox::Icon icon, const QString &title)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Without a widget application no box can be shown; say it on stderr and take the default.
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(record.text));
        return resultOf(record.defaultButton);
    }
    QMessageBox box(icon, title, record.text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *escape = nullptr;
    for (const ButtonInfo &b : kButtons) {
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
    for (const ButtonInfo &b : kButtons)
        if (clicked && box.standardButton(clicked) == b.standard)
            return b.result;
    return escape ? mrCancel : resultOf(record.defaultButton);
}

int dispatch(const DialogRecord &record, QMessageBox::Icon icon, const QString &title)
{
    if (g_responder)
        return g_responder(record);
    return showBox(record, icon, title);
}

}  // namespace

namespace Dialogs {

int MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, unsigned defaultButton)
{
    DialogRecord record;
    record.kind = DialogKind::MessageDlg;
    record.type = type;
    record.text = text;
    record.buttons = buttons ? buttons : MsgDlgButtons(mbOK);
    record.defaultButton = effectiveDefault(record.buttons, defaultButton);
    switch (type) {
    case MsgDlgType::Warning: return dispatch(record, QMessageBox::Warning, QStringLiteral("Warning"));
    case MsgDlgType::Error: return dispatch(record, QMessageBox::Critical, QStringLiteral("Error"));
    case MsgDlgType::Information:
        return dispatch(record, QMessageBox::Information, QStringLiteral("Information"));
    case MsgDlgType::Confirmation: return dispatch(record, QMessageBox::Question, QStringLiteral("Confirm"));
    case MsgDlgType::Custom: break;
    }
    return dispatch(record, QMessageBox::NoIcon, appTitle());
}

void ShowMessage(const QString &text)
{
    DialogRecord record;
    record.kind = DialogKind::ShowMessage;
    record.text = text;
    record.buttons = mbOK;
    record.defaultButton = mbOK;
    dispatch(record, QMessageBox::NoIcon, appTitle());
}

int ApplicationMessageBox(const QString &text, const QString &caption, unsigned flags)
{
    DialogRecord record;
    record.kind = DialogKind::ApplicationMessageBox;
    record.text = text;
    record.caption = caption;
    record.flags = flags;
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
    if (record.buttons == (mbRetry | mbCancel))
        order = {mbRetry, mbCancel};
    record.defaultButton = nth < unsigned(order.size()) ? order[int(nth)] : order.first();

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    return dispatch(record, icon, caption);
}

void SetResponder(DialogResponder responder) { g_responder = std::move(responder); }

int ResultOf(MsgDlgBtn button) { return resultOf(button); }

int CaptionWidth(const QString &caption, const QFont &font)
{
    // Title bars mostly draw their caption in bold.
    QFont bold(font);
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(caption) + TitleBarButtonsWidth;
}

}  // namespace Dialogs

ScriptedResponder::ScriptedResponder()
{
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
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return Dialogs::ResultOf(record.defaultButton);
}
