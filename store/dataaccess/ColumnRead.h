#pragma once
// How Table and Query read a statement's columns into their fields' values.
#include "store/dataaccess/Field.h"

#include <QString>
#include <QVariant>
struct sqlite3_stmt;

namespace DataAccess {

// The field type of a column's declared type, with the declared characters of a text column.
FieldType TypeFromDeclaration(const QString &declared, int &size);
bool IsIntegerType(FieldType t);
// A stored value as the field holds it, read straight from the statement's column: dates by
// their fields without a detour through text; a value of another type than declared is shown as
// stored rather than refused.
QVariant ReadColumn(const Field &field, sqlite3_stmt *st, int column);

}  // namespace DataAccess
