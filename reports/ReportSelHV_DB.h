#pragma once
// Chooses and prints the batch reports: by download or for all units, with or without a date range.
#include <QDialog>
#include <memory>

namespace Ui {
class TReportSelectHV;
}

class TReportSelectHV : public QDialog {
    Q_OBJECT
public:
    explicit TReportSelectHV(QWidget *parent = nullptr);
    ~TReportSelectHV() override;
    std::unique_ptr<Ui::TReportSelectHV> ui;
};

extern TReportSelectHV *ReportSelectHV;
