#include "reports/frxReport.h"

#include "reports/engine/ReportPreview.h"
#include "store/L3Data.h"

#include <QApplication>
#include <QFile>

using DataAccess::DataSource;

TfrxReport::TfrxReport(QObject *parent, Report::LogSink log) : QObject(parent)
{
    m_engine.SetLogSink(std::move(log));
    LoadBuiltIn();
}

void TfrxReport::LoadBuiltIn()
{
    m_engine.SetDefinition(Report::ReadTemplateFile(QString::fromLatin1(BuiltInTemplate), m_engine.Log()));
}

bool TfrxReport::LoadFromFile(const QString &fileName, bool raiseWhenMissing)
{
    m_engine.Clear();
    if (!QFile::exists(fileName)) {
        if (raiseWhenMissing)
            throw EReportError(QStringLiteral("The report template \"%1\" is not found").arg(fileName));
        return false;
    }
    m_engine.SetDefinition(Report::ReadTemplateFile(fileName, m_engine.Log()));
    return true;
}

void TfrxReport::AddDataSet(ReportDataSet *DataSet)
{
    DataSource *source = DataSet->GetDataSource();
    auto reportSource =
        std::make_shared<DataSetReportSource>(DataSet->UserName, source ? source->GetDataSet() : nullptr);
    m_engine.AddDataSet(reportSource.get());
    // The engine now names the new source; the one it replaces (same user name) may go.
    m_moduleSources.insert(DataSet->UserName.toLower(), std::move(reportSource));
}

bool TfrxReport::PrepareReport(bool clearLastReport)
{
    if (!clearLastReport && m_engine.Prepared())
        return m_engine.LayOutMore(QDeadlineTimer(QDeadlineTimer::Forever));
    return m_engine.Prepare();
}

QDialog *TfrxReport::CreatePreview(QWidget *parent)
{
    auto *preview = new Report::ReportPreview(m_engine, parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    return preview;
}

void TfrxReport::ShowReport(bool clearLastReport)
{
    // Whatever the report's reading holds goes when the preview is closed, or when it fails.
    struct Done {
        Report::Engine &engine;
        ~Done() { engine.ReleaseData(); }
    } done{m_engine};
    if (clearLastReport || !m_engine.Prepared()) {
        // Page 1 is laid out before the preview opens; the preview counts the rest while it shows.
        m_engine.BeginPrepare();
        Report::ProgressTicker ticker(nullptr, tr("Preparing the report..."));
        bool cancelled = false;
        m_engine.LayOutMore(QDeadlineTimer(QDeadlineTimer::Forever), [&](qint64 rows, qint64 total, int) {
            cancelled = !ticker.Tick(rows, total);
            return false;
        });
        if (cancelled) {
            m_engine.ClearPrepared();
            return;
        }
    }
    // Over the window the operator printed from (the report dialog is modal over the main window).
    CreatePreview(QApplication::activeWindow())->exec();
}
