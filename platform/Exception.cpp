#include "platform/Exception.h"

Exception::Exception(QString message, QString className)
    : m_message(std::move(message)), m_className(std::move(className)), m_what(m_message.toStdString()) {}
