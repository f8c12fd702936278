#include "reports/ClearRecords.h"

#include "ui_ClearRecords.h"

TClearRecrds *ClearRecrds = nullptr;

TClearRecrds::TClearRecrds(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TClearRecrds>())
{
    ui->setupUi(this);
}

TClearRecrds::~TClearRecrds() = default;
