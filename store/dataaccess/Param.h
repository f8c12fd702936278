#pragma once
// A ":name" placeholder of a query's statement and the value bound to it.
#include <QString>
#include <QVariant>

namespace DataAccess {

class Param {
public:
    explicit Param(QString name) : m_name(std::move(name)) {}
    const QString &Name() const { return m_name; }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &value) { m_value = value; m_assigned = true; }
    bool Assigned() const { return m_assigned; }
    void Clear() { m_value = QVariant(); m_assigned = false; }

private:
    QString m_name;
    QVariant m_value;
    bool m_assigned = false;
};

}  // namespace DataAccess
