/*
 * Implements a column's typed reads and writes through its owning data set: reads fetch the
 * current row's value with CurrentValue, and writes pass the value to AssignValue. Convert maps an
 * incoming value onto the field's declared type. The As readers coerce whatever is stored, with
 * null giving 0, false, empty text or an invalid date. DisplayText is the shared formatting used
 * by AsString and the grid model. A value that cannot become the requested type raises
 * EConvertError.
 */
#include "store/dataaccess/Field.h"

#include "platform/Exception.h"
#include "store/dataaccess/ColumnRead.h"
#include "store/dataaccess/DataSet.h"
#include "store/dataaccess/JetSql.h"

#include <cmath>
#include <limits>

namespace DataAccess {

Field::Field(DataSet *owner, int index, QString name, FieldType type, int size, bool readOnly)
    : m_owner(owner), m_index(index), m_name(std::move(name)), m_type(type), m_size(size), m_readOnly(readOnly)
{
}

// Nothing is cached in the Field; each read asks the owner for the current row's value.
QVariant Field::Value() const { return m_owner->CurrentValue(m_index); }

bool Field::IsNull() const
{
    const QVariant v = Value();
    // Both an invalid variant and a null one count as null.
    return !v.isValid() || v.isNull();
}

QString Field::AsString() const { return DisplayText(Value()); }

QString DisplayText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return JetSql::DateTimeToStr(v.toDateTime());
    case QMetaType::Double:
        // 15 significant digits show a stored 0.1 as "0.1" instead of exposing its binary
        // rounding.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

namespace {

// Whether a real number has a 64-bit integer value: NaN, infinities and magnitudes past 2^63
// have none, and converting them would give a made-up number.
bool FitsInteger(double d)
{
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

EConvertError NoInteger(const QVariant &v)
{
    return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
}

}  // namespace

qint64 Field::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    // A real skips toLongLong and is truncated toward zero after the range check, so 2.9 gives 2
    // and -2.9 gives -2. Any other type is tried as an integer first and then as a real, so the
    // text "3.7" gives 3.
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) {
        const qint64 i = v.toLongLong(&ok);
        if (ok)
            return i;
    }
    const double d = v.toDouble(&ok);
    if (ok && FitsInteger(d))
        return qint64(d);
    throw NoInteger(v);
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

QDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QDateTime();
    // A stored QDateTime is re-expressed in UTC with the same date and time fields, so reading it
    // does not shift with time zones. Text must be in storage form: a day alone, or a day followed
    // by a time with seconds.
    if (v.typeId() == QMetaType::QDateTime)
        return JetSql::WallClock(v.toDateTime());
    const QDateTime d = JetSql::DateTimeFromStorage(v.toString());
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(v.toString()));
    return d;
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return false;
    // Text is true only when it reads True in any case, so "1" or "yes" give false; other values
    // are true when nonzero.
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return v.toDouble() != 0.0;
}

void Field::SetValue(const QVariant &value) { m_owner->AssignValue(m_index, value); }

QVariant Field::Convert(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int vt = value.typeId();
    if (IsIntegerType(m_type)) {
        // Numbers already of an integer type need no detour through text.
        if (vt == QMetaType::LongLong)
            return value;
        if (vt == QMetaType::Int || vt == QMetaType::UInt)
            return QVariant(value.toLongLong());
        if (vt == QMetaType::Bool)
            return QVariant(qlonglong(value.toBool() ? 1 : 0));
        // A real is rounded as it is: its text may be shortened to fewer digits than it holds.
        const bool real = vt == QMetaType::Double || vt == QMetaType::Float;
        bool ok = false;
        const QString s = value.toString().trimmed();
        // Text is parsed as an integer first. Failing that, it is read as a real and rounded half
        // away from zero, so " 2.5 " becomes 3, "-2.5" becomes -3, and "abc" raises.
        qlonglong i = real ? 0 : s.toLongLong(&ok);
        if (!ok) {
            const double d = std::round(real ? value.toDouble(&ok) : s.toDouble(&ok));
            ok = ok && FitsInteger(d);
            i = ok ? qlonglong(d) : 0;
        }
        if (!ok)
            throw NoInteger(value);
        return QVariant(i);
    }
    switch (m_type) {
    case ftString:
        if (vt == QMetaType::QString)
            return value;
        // A date becomes the storage text yyyy-MM-dd HH:mm:ss, so it reads back through
        // DateTimeFromStorage; a double gets the same 15 digits as DisplayText.
        if (vt == QMetaType::QDateTime)
            return QVariant(JetSql::DateTimeToStorage(value.toDateTime()));
        if (vt == QMetaType::Double)
            return QVariant(QString::number(value.toDouble(), 'g', 15));
        return QVariant(value.toString());
    case ftFloat: {
        if (vt == QMetaType::Double)
            return value;
        bool ok = false;
        // Text is trimmed and parsed as a C-locale number, so "1.5" gives 1.5 while "1,5" raises.
        const double d = (vt == QMetaType::QString) ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
        return QVariant(d);
    }
    case ftDateTime: {
        // Held by the wall-clock fields, as a date read from the file is.
        if (vt == QMetaType::QDateTime)
            return QVariant(JetSql::WallClock(value.toDateTime()));
        if (vt == QMetaType::QDate)
            return QVariant(JetSql::WallClock(value.toDate(), QTime(0, 0)));
        // Any other value is taken as storage text: a day alone gives its midnight, and a
        // locale-formatted date raises.
        const QDateTime d = JetSql::DateTimeFromStorage(value.toString());
        if (!d.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
        return QVariant(d);
    }
    case ftBoolean:
        if (vt == QMetaType::QString)
            return QVariant(value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
        return QVariant(value.toDouble() != 0.0);
    default:
        // Any other field type keeps the value as given.
        return value;
    }
}

}  // namespace DataAccess
