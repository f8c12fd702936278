#pragma once
// Chooses and prints the batch reports: by download or for all units, with or without a date range.
// The statements and print steps live in ReportQueries; this form gathers the choices and browses
// the data module's download table, whose current row the database viewer shares.
#include "reports/ReportQueries.h"
#include "store/datawidgets/DBNavigator.h"

#include <QDialog>
#include <memory>

class QLineEdit;
namespace DataAccess { class DataSource; }

namespace Ui {
class TReportSelectHV;
}

class TReportSelectHV : public QDialog {
    Q_OBJECT
public:
    // Buttons of the navigator DBAdvGlowNavigator1.
    using TAdvNavigateBtn = DBNavigator::NavigateBtn;

    // Binds the download edits and the navigator to the data module, which must exist by now.
    explicit TReportSelectHV(QWidget *parent = nullptr);
    ~TReportSelectHV() override;

    // The report component and the program folder the prints go to; handed over at start-up.
    void SetReportOutput(const ReportQueries::Output &Output) { m_output = Output; }
    const ReportQueries::Output &ReportOutput() const { return m_output; }

    // Sets both pickers (the main window's "&Print" sets them to now before showing the dialog).
    void SetDateRange(const QDateTime &From, const QDateTime &To);

    // ItemIndex of "Select Report Grouping": 0 one download, 1 all registered units.
    int ReportGroupingRGItemIndex() const;
    void SetReportGroupingRGItemIndex(int Index);
    // The choices as "Print" reads them.
    ReportQueries::Choice CurrentChoice() const;

    void ReportByDownload();
    void ReportAllData();

    std::unique_ptr<Ui::TReportSelectHV> ui;

public slots:
    void FormShow();
    void ReportGroupingRGClick();
    void NoDateRangeCBClick();
    void DBAdvGlowNavigator1Click(TAdvNavigateBtn Button);
    void PrintGBClick();
    void ClosePrintGBClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ConnectHandlers();
    void ApplyVisibility();
    void UnitDescriptionQuery();

    ReportQueries::Output m_output;
};

extern TReportSelectHV *ReportSelectHV;
