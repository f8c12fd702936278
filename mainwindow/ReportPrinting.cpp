/*
 * Creates the main window's report component and opens the report selection dialog from the Print
 * button. The dialog's range is set to the current moment at both ends.
 */
#include "mainwindow/ReportPrinting.h"

#include "mainwindow/MainForm.h"
#include "platform/Clock.h"
#include "platform/boundary/HandlerBoundary.h"
#include "reports/ReportSelHV_DB.h"
#include "reports/frxReport.h"
#include "ui_MainForm.h"

#include <QPushButton>

ReportPrinting::ReportPrinting(TMainFrm &form) : m_form(form)
{
    // What the engine skips in a template is worth a maintainer's look, as other errors are.
    form.frxReport1 = new TfrxReport(&form, [&form](const QString &line) { form.LogErrorIfOn(EReportError(line)); });
    form.frxReport1->setObjectName(QStringLiteral("frxReport1"));
}

void ReportPrinting::Connect()
{
    ConnectHandler(m_form.ui->PrintBtn, &QAbstractButton::clicked, &m_form, [this] { PrintSelectClick(); });
}

void ReportPrinting::PrintSelectClick()
{
    // ReportSelectHV is created in CreateForms; without it the click raises instead of showing
    // nothing.
    if (!ReportSelectHV)
        throw Exception(QStringLiteral("The report dialog is not created"));
    const QDateTime now = Clock::Now();
    ReportSelectHV->SetDateRange(now, now);
    // Hands over the component and AppPath, which the dialog needs for its output.
    ReportSelectHV->SetReportOutput({m_form.frxReport1, m_form.AppPath});
    ReportSelectHV->exec();
}
