#pragma once
// A column of a data set: AsString/AsInteger/AsFloat/AsDateTime/Value and SetValue/SetAsString/...;
// IsNull. Setting needs Edit/Append/Insert first; a text longer than the declared size raises
// EDatabaseError on Post. Dates are stored as text "yyyy-MM-dd HH:mm:ss" and read by their
// fields (JetSql.h).
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

namespace DataAccess {

enum FieldType { ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftDateTime, ftAutoInc, ftLargeint };

class DataSet;
using RowValues = QVector<QVariant>;

// A value as AsString and the grids show it: dates by DateTimeToStr, numbers to 15 digits,
// booleans as True/False, null as "".
QString DisplayText(const QVariant &value);

class Field {
public:
    Field(DataSet *owner, int index, QString name, FieldType type, int size, bool readOnly);

    const QString &FieldName() const { return m_name; }
    FieldType DataType() const { return m_type; }
    int Size() const { return m_size; }         // declared characters of a text column, 0 = unlimited
    bool ReadOnly() const { return m_readOnly; }
    int Index() const { return m_index; }
    DataSet *Owner() const { return m_owner; }

    QVariant Value() const;                     // null when there is no current row
    bool IsNull() const;
    QString AsString() const;                   // "" for null
    qint64 AsInteger() const;                   // 0 for null; raises EConvertError for non-numbers
    double AsFloat() const;
    QDateTime AsDateTime() const;               // invalid for null
    bool AsBoolean() const;

    void SetValue(const QVariant &value);       // converted to the field's type
    void SetAsString(const QString &value) { SetValue(value); }
    void SetAsInteger(qint64 value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }
    void Clear() { SetValue(QVariant()); }

    // Converts a stored or given value to this field's type (raises EConvertError).
    QVariant Convert(const QVariant &value) const;

private:
    DataSet *m_owner;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    bool m_readOnly;
};

}  // namespace DataAccess
