#pragma once
// The date pickers of the report and record-clearing dialogs. Each shows its locale's short date
// with a four-digit year and places the characters the operator types as DateTyping does, so a
// date written the locale's way (with its separators, with or without leading zeros, with the
// month's name where the format shows one) is that date. Keys that move, step or leave, the mouse
// and the calendar stay Qt's.
#include "platform/DatePattern.h"
#include "platform/DateTyping.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <optional>

// The typing under way in one picker. It ends at any other key, and when the text, the cursor or
// the selection is no longer what the typing left (a click, the calendar, the program's setDate).
class PickerTyping {
public:
    // True when the key was a typed character that the picker took or dropped; false leaves the
    // key to Qt.
    bool KeyPress(QDateTimeEdit &picker, QLineEdit &edit, const QKeyEvent &event);
    void Stop() { m_running = false; }

private:
    bool Continues(const QLineEdit &edit) const;
    bool Begin(const QDateTimeEdit &picker, const QLineEdit &edit);
    void Show(QDateTimeEdit &picker, QLineEdit &edit);
    void Settle(const QDateTimeEdit &picker, QLineEdit &edit);

    std::optional<DateTyping> m_typing;
    QString m_format;
    QLocale m_locale;
    bool m_running = false;
    QString m_text;             // what the typing left shown, with this cursor or selection
    DateTyping::Span m_cursor;
};

template <typename Edit>
class DatePickerOf : public Edit {
public:
    explicit DatePickerOf(QWidget *parent = nullptr) : Edit(parent)
    {
        Edit::setDisplayFormat(DatePattern::ShortDateFormat(Edit::locale()));
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_typing.KeyPress(*this, *Edit::lineEdit(), *event))
            event->accept();
        else
            Edit::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        m_typing.Stop();
        Edit::focusInEvent(event);
    }

private:
    PickerTyping m_typing;
};

// The clearing dialog's pickers hold a date; the report dialog's keep the time of day as well.
using DatePicker = DatePickerOf<QDateEdit>;
using DateTimePicker = DatePickerOf<QDateTimeEdit>;
