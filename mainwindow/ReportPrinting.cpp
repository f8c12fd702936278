#include "mainwindow/ReportPrinting.h"

#include "mainwindow/HandlerBoundary.h"
#include "mainwindow/MainForm.h"
#include "platform/Clock.h"
#include "reports/ReportSelHV_DB.h"
#include "reports/engine/ReportPreview.h"
#include "reports/engine/frxReport.h"
#include "ui_MainForm.h"

#include <QPushButton>

ReportPrinting::ReportPrinting(TMainFrm &form) : m_form(form)
{
    // What the engine skips in a template is worth a maintainer's look, as other errors are.
    form.frxReport1 = new TfrxReport(&form, [&form](const QString &line) { form.LogErrorIfOn(EReportError(line)); });
    form.frxReport1->setObjectName(QStringLiteral("frxReport1"));
    // The preview's actions and page drawing end at the forms' boundary, as every handler does.
    Report::ReportPreview::SetBoundary([](const std::function<void()> &body) { RunHandler(body); });
}

void ReportPrinting::Connect()
{
    ConnectHandler(m_form.ui->PrintBtn, &QAbstractButton::clicked, &m_form, [this] { PrintSelectClick(); });
}

void ReportPrinting::PrintSelectClick()
{
    if (!ReportSelectHV)
        throw Exception(QStringLiteral("The report dialog is not created"));
    const QDateTime now = Clock::Now();
    ReportSelectHV->SetDateRange(now, now);
    ReportSelectHV->SetReportOutput({m_form.frxReport1, m_form.AppPath});
    ReportSelectHV->exec();
}
