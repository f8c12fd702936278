#pragma once
// What the engine's tests and the report component's tests share: rows held by the test, seen by
// the engine as a data set; the texts one page draws; a folder, a fixed clock and the log lines.
#include "engine/PageTexts.h"
#include "platform/Clock.h"
#include "reports/engine/ReportData.h"
#include "support/TestFiles.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

// Rows held by the test; the engine sees them only through the narrow interface.
class RowsDataSet : public Report::RowSource {
public:
    RowsDataSet(QString name, QStringList fields, QVector<QVariantList> rows)
        : m_name(std::move(name)), m_fields(std::move(fields)), m_rows(std::move(rows)) {}
    QString UserName() const override { return m_name; }
    void First() override { m_pos = 0; }
    void Next() override { ++m_pos; }
    bool Eof() const override { return m_pos >= m_rows.size(); }
    bool HasField(const QString &f) const override { return m_fields.contains(f, Qt::CaseInsensitive); }
    QVariant Value(const QString &f) const override
    {
        const int i = m_fields.indexOf(QRegularExpression(QRegularExpression::escape(f), QRegularExpression::CaseInsensitiveOption));
        return Eof() || i < 0 || i >= m_rows[m_pos].size() ? QVariant() : m_rows[m_pos][i];
    }
    qint64 Position() const override { return m_pos; }
    void Seek(qint64 p) override { m_pos = int(p); ++seeks; }
    int seeks = 0;

private:
    QString m_name;
    QStringList m_fields;
    QVector<QVariantList> m_rows;
    int m_pos = 0;
};

inline QStringList PageTexts(Report::Engine &engine, int page)
{
    return Texts(DrawPage(engine, page));
}

// The state of a report test program: its files' folder and the lines about skipped template
// content; the clock stands still so the printed date is known.
class ReportTestState {
protected:
    void StartReportTests()
    {
        m_dir = TestFiles::TempDir();
        Clock::Fix(QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0)));
    }
    Report::LogSink Logger() { return [this](const QString &l) { m_log << l; }; }

    QString m_dir;
    QStringList m_log;
};
