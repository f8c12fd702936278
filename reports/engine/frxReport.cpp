/*
 * Wraps a report engine: the constructor reads the built-in template, LoadFromFile swaps in
 * another definition, and preparation runs before the preview dialog is built over the same
 * engine.
 */
#include "reports/engine/frxReport.h"

#include "reports/engine/ReportPreview.h"

#include <QFile>

TfrxReport::TfrxReport(QObject *parent) : QObject(parent)
{
    LoadBuiltIn();
}

void TfrxReport::LoadBuiltIn()
{
    m_engine.SetDefinition(Report::ReadTemplateFile(QString::fromLatin1(BuiltInTemplate), m_engine.Log()));
}

bool TfrxReport::LoadFromFile(const QString &fileName, bool raiseWhenMissing)
{
    // Cleared before the existence check, so a missing file leaves the component with an empty
    // definition rather than the previous one.
    m_engine.Clear();
    if (!QFile::exists(fileName)) {
        if (raiseWhenMissing)
            throw EReportError(QStringLiteral("The report template \"%1\" is not found").arg(fileName));
        return false;
    }
    m_engine.SetDefinition(Report::ReadTemplateFile(fileName, m_engine.Log()));
    return true;
}

bool TfrxReport::PrepareReport(bool clearLastReport)
{
    if (!clearLastReport && m_engine.Prepared())
        return true;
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
    if (clearLastReport || !m_engine.Prepared()) {
        Report::ProgressTicker ticker(m_previewParent, tr("Preparing the report..."));
        // The ticker's answer goes back to Prepare; when Prepare returns false, no preview is
        // shown.
        if (!m_engine.Prepare([&ticker](qint64 done, qint64 total, int) { return ticker.Tick(done, total); }))
            return;
    }
    CreatePreview(m_previewParent)->exec();
}
