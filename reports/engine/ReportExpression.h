#pragma once
// The small expression language of templates: memo texts with "[...]" parts, group conditions
// and highlight conditions. An operand is <DataSet."Field">, DataSet."Field", a variable (also
// <Name>), a number or a 'text'; a condition compares two operands (= <> < <= > >=) and joins
// comparisons with "and" / "or" from left to right. There is no arithmetic: text the language
// cannot read ("1/0", "1 div 0") raises EReportError rather than being cut off.
#include <QString>
#include <QVariant>
#include <functional>

namespace Report::Expression {

// Answers names: fields of data sets, and variables (the engine's Date, Time, Page, TotalPages
// and the report's own). An unknown name gives an invalid QVariant.
struct Scope {
    std::function<QVariant(const QString &dataSet, const QString &field)> field;
    std::function<QVariant(const QString &name)> variable;
};

// Deepest "(" nesting an expression may have: each level costs stack, and a template is a file
// anyone may edit. Deeper expressions raise EReportError.
constexpr int kMaxNesting = 64;

// Both raise EReportError also for text left over after the expression and for a character no
// operand starts with.
QVariant Evaluate(const QString &expression, const Scope &scope);
bool IsTrue(const QString &condition, const Scope &scope);

// Replaces every "[expression]" of text by show(value of the expression).
QString Expand(const QString &text, const Scope &scope, const std::function<QString(const QVariant &)> &show);

// A number as templates write it: a whole number that fits 64 bits stays whole, any other finite
// number is real; invalid for text that is no finite number ("nan", "inf", "12abc").
QVariant NumberValue(const QString &text);

} // namespace Report::Expression
