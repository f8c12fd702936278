#pragma once
// The "Database Viewer" page: the downloads grid (and its dormant batch view), the navigator, the
// unit description of the current download and the batch count.
#include <QString>
#include <cstdint>

namespace DataAccess { class DataSetModel; class DataSource; }
class TMainFrm;
namespace Ui {
class TMainFrm;
}

class ViewerPage {
public:
    // Column sets of the viewer grid; column 0 has no field and is the grid's fixed column.
    static constexpr const char *DownLoadGridFields[4] = {"", "DownLoad", "DovraID", "DateTime"};
    static constexpr const char *DownLoadGridHeaders[4] = {"", "DownLoad", "Plant ID", "DownloadDateTime"};
    static constexpr std::uint8_t DownLoadGridWidths[4] = {20, 70, 250, 200};
    static constexpr const char *EventGridFields[6] = {"", "DateTime", "TruckID", "Product", "NoOfBuckets",
                                                       "TotalWeight"};
    static constexpr const char *EventGridHeaders[6] = {"", "Batch Start", "Truck ID", "Product", "Buckets",
                                                        "Total Weight"};
    static constexpr std::uint8_t EventGridWidths[6] = {20, 147, 170, 170, 80, 80};
    // Grid float format, and the one of the event view's total weight.
    static constexpr const char *GridFloatFormat = "%2.2ft";
    static constexpr const char *TotalWeightFloatFormat = "%.2ft";
    // Report template of all batch rows.
    static constexpr const char *EventAllReportName = "HalverinUSB Event All_Report.fr3";

    explicit ViewerPage(TMainFrm &form);

    // Makes the grid's data source and model; the form stores them under their names.
    void SetUpGrid();
    // Connects the grid, the navigator and the view buttons through the form's connect helper.
    void Connect();

    int DataSetRGItemIndex() const;   // 0 downloads, 1 event data
    QString DownloadLBLData() const { return m_downloadLBLData; }
    void SetDownloadLBLData(const QString &Data);

    void DBGridDataSetRGClick();
    bool ListDownLoads();
    void DownloadPlantIDQuery();
    void MainDBNavClick();
    // ARow counts the grid's header as row 0, as the grid numbers its rows.
    void EventDBGridClickCell(int ARow);
    static void EventDBGridGetFloatFormat(int ACol, int ARow, bool &IsFloat, QString &FloatFormat);
    void ShowVersion1Click();
    // No event calls these three.
    void QueryEventByDownLoad();
    void UpdateDBGrid();
    void DBPrintBtnClick();

private:
    void SetGridColumns(const char *const *fields, const char *const *headers, const std::uint8_t *widths,
                        int count);

    TMainFrm &m_form;
    Ui::TMainFrm *ui;
    QString m_downloadLBLData;
};
