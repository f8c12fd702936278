/*
 * Maps a column's declared SQL type to a FieldType and turns one column of a stepped statement
 * into the variant a Field holds. TypeFromDeclaration tests substrings of the upper-cased
 * declaration in a fixed order, and the first match wins. ReadColumn takes a direct path when the
 * stored class suits the field's type. Otherwise it reads the raw value and lets the field convert
 * it, and keeps the raw value when the conversion raises.
 */
#include "store/dataaccess/ColumnRead.h"

#include "platform/Exception.h"
#include "store/dataaccess/JetSql.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace DataAccess {

FieldType TypeFromDeclaration(const QString &declared, int &size)
{
    const QString t = declared.toUpper();
    size = 0;
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
    const auto m = sizeRe.match(t);
    // Text types are tested first, so "VARCHAR(50)" gives ftString with size 50. A size in any
    // other declaration, such as "DECIMAL(10)", is ignored and size stays 0.
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB"))) {
        if (m.hasMatch())
            size = m.captured(1).toInt();
        return ftString;
    }
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return ftDateTime;
    // INT is tested before the float names, BYTE and BIT, so "SMALLINT" and "BIGINT" give
    // ftInteger. Only a declaration containing BYTE gives ftSmallint.
    if (t.contains(QLatin1String("INT")))
        return ftInteger;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")) ||
        t.contains(QLatin1String("SINGLE")) || t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        return ftFloat;
    if (t.contains(QLatin1String("BYTE")))
        return ftSmallint;
    if (t.contains(QLatin1String("BIT")) || t.contains(QLatin1String("BOOL")))
        return ftBoolean;
    return ftUnknown;
}

bool IsIntegerType(FieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

QVariant ReadColumn(const Field &field, sqlite3_stmt *st, int column)
{
    const int type = sqlite3_column_type(st, column);
    if (type == SQLITE_NULL)
        return QVariant();
    // Dates are stored as text. A text that is not in the storage form comes back as a plain
    // string rather than as an invalid date.
    if (field.DataType() == ftDateTime && type == SQLITE_TEXT) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        const int n = sqlite3_column_bytes(st, column);
        const QDateTime d = JetSql::DateTimeFromStorage(text, n);
        return d.isValid() ? QVariant(d) : QVariant(QString::fromUtf8(text, n));
    }
    if (field.DataType() == ftString && type == SQLITE_TEXT)
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    if (IsIntegerType(field.DataType()) && type == SQLITE_INTEGER)
        return QVariant(qlonglong(sqlite3_column_int64(st, column)));
    if (field.DataType() == ftFloat && type == SQLITE_FLOAT)
        return QVariant(sqlite3_column_double(st, column));
    QVariant raw;
    switch (type) {
    case SQLITE_INTEGER: raw = QVariant(qlonglong(sqlite3_column_int64(st, column))); break;
    case SQLITE_FLOAT: raw = QVariant(sqlite3_column_double(st, column)); break;
    case SQLITE_TEXT:
        raw = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                sqlite3_column_bytes(st, column));
        break;
    default:
        raw = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, column)), sqlite3_column_bytes(st, column));
        break;
    }
    // A value the field cannot convert, such as the text "abc" in an integer column, comes back as
    // it was stored.
    try {
        return field.Convert(raw);
    } catch (const EConvertError &) {
        return raw;
    }
}

}  // namespace DataAccess
