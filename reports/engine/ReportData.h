#pragma once
// What the engine needs of a data set: its user name, values by field name and forward reading.
// Position and Seek let a page be drawn again from its first row when it is shown, so no row is
// held by the engine. The data module's report data sets are read through DataSetReportSource.
#include <QString>
#include <QVariant>

namespace Report {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QString UserName() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual bool HasField(const QString &field) const = 0;
    // The current row's value; null when there is no current row.
    virtual QVariant Value(const QString &field) const = 0;
    virtual qint64 Position() const = 0;
    virtual void Seek(qint64 position) = 0;
    // Number of rows for progress, -1 when not known cheaply.
    virtual qint64 RowCountHint() const { return -1; }
    // The report is done with the rows (its preview, print or export ended): whatever the reading
    // holds beside the data set itself (a copy of the rows, statements) is let go.
    virtual void Release() {}
};

} // namespace Report
