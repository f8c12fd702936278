#include "reports/DatePicker.h"

#include <QSignalBlocker>

namespace {

// The picker's own text for its value, which its parser and sections follow.
QString Formatted(const QDateTimeEdit &picker)
{
    return picker.locale().toString(picker.dateTime(), picker.displayFormat());
}

void Place(QLineEdit &edit, const DateTyping::Span &cursor)
{
    if (cursor.length > 0)
        edit.setSelection(cursor.start, cursor.length);
    else
        edit.setCursorPosition(cursor.start);
}

// Shows a text as it is typed: the picker's validator would put a day past the month's end back
// on its last day, or a name begun in small letters back to the month before.
void ShowTyped(QLineEdit &edit, const QString &text, const DateTyping::Span &cursor)
{
    const QSignalBlocker blocker(edit);
    const QValidator *validator = edit.validator();
    edit.setValidator(nullptr);
    edit.setText(text);
    edit.setValidator(validator);
    Place(edit, cursor);
}

} // namespace

bool PickerTyping::KeyPress(QDateTimeEdit &picker, QLineEdit &edit, const QKeyEvent &event)
{
    const QString text = event.text();
    const bool character = text.size() == 1 && text[0].isPrint() &&
                           !(event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (character && !picker.isReadOnly() && (Continues(edit) || Begin(picker, edit))) {
        if (m_typing->Type(text[0]))
            Show(picker, edit);
        return true;
    }
    if (!character && Continues(edit))
        Settle(picker, edit);
    m_running = false;
    return false;
}

bool PickerTyping::Continues(const QLineEdit &edit) const
{
    if (!m_running || edit.text() != m_text)
        return false;
    if (m_cursor.length == 0)
        return !edit.hasSelectedText() && edit.cursorPosition() == m_cursor.start;
    return edit.selectionStart() == m_cursor.start && edit.selectedText().size() == m_cursor.length;
}

// Typing begins over the part the picker is on, selected (by Tab, by the typing before) or with
// the cursor in it (by a click), or over the whole date from its first part.
bool PickerTyping::Begin(const QDateTimeEdit &picker, const QLineEdit &edit)
{
    if (!m_typing || picker.displayFormat() != m_format || picker.locale() != m_locale) {
        m_format = picker.displayFormat();
        m_locale = picker.locale();
        m_typing.emplace(m_format, m_locale);
    }
    if (!m_typing->Supported() || m_typing->FieldCount() != picker.sectionCount())
        return false;
    // Anything else shown (Qt's own typing half done) is left to Qt.
    m_typing->Start(0, picker.date());
    if (m_typing->Text() != edit.text())
        return false;
    int field = 0;
    if (!edit.hasSelectedText() || edit.selectedText() != edit.text()) {
        field = picker.currentSectionIndex();
        if (field < 0 || field >= m_typing->FieldCount())
            return false;
        const DateTyping::Span span = m_typing->FieldSpan(field);
        const bool onIt = edit.hasSelectedText()
                              ? edit.selectionStart() == span.start && edit.selectedText().size() == span.length
                              : edit.cursorPosition() >= span.start && edit.cursorPosition() <= span.start + span.length;
        if (!onIt)
            return false;
    }
    m_typing->Start(field, picker.date());
    m_running = true;
    return true;
}

// The date typed becomes the picker's value as soon as it is one; the picker's current section
// follows the field typed, so its keys go on from there.
void PickerTyping::Show(QDateTimeEdit &picker, QLineEdit &edit)
{
    const QDate date = m_typing->Date();
    if (date.isValid() && date >= picker.minimumDate() && date <= picker.maximumDate() && date != picker.date())
        picker.setDate(date);
    {
        const QSignalBlocker blocker(edit);
        edit.setText(Formatted(picker));
    }
    picker.setCurrentSectionIndex(m_typing->Field());
    m_text = m_typing->Text();
    m_cursor = m_typing->Cursor();
    ShowTyped(edit, m_text, m_cursor);
}

// Before a key that moves or steps: the picker's own text for the date typed, with the cursor
// where the typing left it, so Qt's sections match what is shown.
void PickerTyping::Settle(const QDateTimeEdit &picker, QLineEdit &edit)
{
    const QString formatted = Formatted(picker);
    if (edit.text() == formatted)
        return;
    const bool selected = edit.hasSelectedText();
    const int field = m_typing->Field();
    m_typing->Start(field, picker.date());
    const DateTyping::Span span = m_typing->FieldSpan(field);
    const QSignalBlocker blocker(edit);
    edit.setText(formatted);
    Place(edit, selected ? span : DateTyping::Span{span.start + span.length, 0});
}
