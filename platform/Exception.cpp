/*
 * Exception stores its message, its class name, and a std::string copy of the message that what()
 * returns. ClassNameOf and MessageOf read those fields from an Exception and otherwise fall back
 * to the demangled type name and what(). WarnHandled joins the three parts into one warning line.
 */
#include "platform/Exception.h"

#include <QDebug>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

Exception::Exception(QString message, QString className)
    : m_message(std::move(message)), m_className(std::move(className)), m_what(m_message.toStdString()) {}

QString ClassNameOf(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->ClassName();
    const char *mangled = typeid(e).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // If demangling fails, the mangled name is used as it is.
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(mangled);
    std::free(demangled);
    return name.isEmpty() ? QStringLiteral("Exception") : name;
}

QString MessageOf(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

void WarnHandled(const QString &context, const std::exception &e)
{
    qWarning("%s: %s: %s", qPrintable(context), qPrintable(ClassNameOf(e)), qPrintable(MessageOf(e)));
}
