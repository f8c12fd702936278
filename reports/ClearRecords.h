#pragma once
// Deletes batch rows in a range of days and the downloads left without batches.
#include <QDate>
#include <QDialog>
#include <QString>
#include <memory>

namespace DataAccess { class Query; }

namespace Ui {
class TClearRecrds;
}

// The statements, without a window. A batch counts by the day it started; both end days are
// included. From and To are day texts as DayText gives them; they are bound, never pasted.
namespace RecordClearing {
// The day of a picker in the "yyyy/MM/dd" form that FORMAT gives the stored dates.
QString DayText(const QDate &day);
// Deletes the batch rows that started on a day from From to To; returns the rows deleted.
qint64 DeleteBatchRows(DataAccess::Query &query, const QString &From, const QString &To);
// Deletes every download that has no batch row left, whatever its date; returns the rows deleted.
qint64 DeleteDownloadsWithoutBatches(DataAccess::Query &query);
// Deletes the downloads imported on a day from From to To (used only by DeleteRecords).
qint64 DeleteDownloadsImported(DataAccess::Query &query, const QString &From, const QString &To);
}

class TClearRecrds : public QDialog {
    Q_OBJECT
public:
    explicit TClearRecrds(QWidget *parent = nullptr);
    ~TClearRecrds() override;
    std::unique_ptr<Ui::TClearRecrds> ui;

    // What the main window's "Clear Old Records" does before its Reload: both pickers on today,
    // then the dialog modally until Close; its result means nothing.
    void ShowForToday();

public slots:
    // Deletes the range's batch rows and, when any went, the downloads left without batches, both
    // or neither; tells the counts, then reopens the tables and shows the new batch count. The
    // dialog stays open.
    void DeleteRecordsGBClick();
    void CloseDeleteRecsGBClick();
    // The two deletes of the Delete button, inside its transaction; each gives the rows it deleted
    // and raises on failure.
    qint64 DeleteEventRecordRange();
    qint64 DeleteDownloadRecordRange();
    // An older delete that nothing calls: the range's batch rows, then the downloads imported in
    // the range, each on its own; then the tables reopened and the count shown whatever happened.
    void DeleteRecords();

signals:
    // Rows were deleted: the main window shows the new batch count.
    void BatchCountChanged();

private:
    QString FromText() const;
    QString ToText() const;
    void ShowBatchCount();
};

extern TClearRecrds *ClearRecrds;
