#include "reports/ReportSelHV_DB.h"

#include "ui_ReportSelHV_DB.h"

TReportSelectHV *ReportSelectHV = nullptr;

TReportSelectHV::TReportSelectHV(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TReportSelectHV>())
{
    ui->setupUi(this);
}

TReportSelectHV::~TReportSelectHV() = default;
