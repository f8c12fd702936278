#pragma once
// Every error the program raises derives from Exception, so the error log can name its class
// ("Error Class:") and message ("Error Message:").
#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message, QString className = QStringLiteral("Exception"));
    const QString &Message() const { return m_message; }
    const QString &ClassName() const { return m_className; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    QString m_className;
    std::string m_what;
};

// Class name of an exception: Exception::ClassName(), else the demangled type name.
QString ClassNameOf(const std::exception &e);
QString MessageOf(const std::exception &e);

// The one way to tell the maintainer of a failure handled where it happens: one qWarning line,
// "<context>: <class>: <message>". qWarning because every layer reaches it and a test can expect it.
void WarnHandled(const QString &context, const std::exception &e);

// The error kinds the program raises; each carries its own class name for the log.
#define HV_DECLARE_EXCEPTION(Name)                                                          \
    class Name : public Exception {                                                         \
    public:                                                                                 \
        explicit Name(QString message, QString className = QStringLiteral(#Name))           \
            : Exception(std::move(message), std::move(className)) {}                        \
    };

HV_DECLARE_EXCEPTION(EDatabaseError)      // data-access layer: open, SQL, missing table/column
HV_DECLARE_EXCEPTION(ERegistryException)  // registry stand-in: wrong data type, unreadable file
HV_DECLARE_EXCEPTION(EConvertError)       // a value that cannot become the wanted type
HV_DECLARE_EXCEPTION(EInOutError)         // file and folder operations
