#pragma once
// The preview window of a prepared report: one page at a time, drawn when it is shown; zoom,
// page navigation, print with a page range, page setup and export to PDF.
#include "reports/engine/ReportEngine.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <exception>
#include <functional>

class QComboBox;
class QLabel;
class QProgressDialog;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace Report {

// A progress dialog for long work that shows itself only when the work takes a while.
class ProgressTicker {
public:
    ProgressTicker(QWidget *parent, const QString &label);
    ~ProgressTicker();
    // false once the operator has pressed Cancel.
    bool Tick(qint64 done, qint64 total);

private:
    QProgressDialog *m_dialog;
    QElapsedTimer m_sinceTick;
};

class PreviewPage;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { WholePage, PageWidth, Percent };

    ReportPreview(Engine &engine, QWidget *parent = nullptr);

    int CurrentPage() const { return m_page; }   // 0-based
    void SetPage(int page);
    void SetZoom(ZoomMode mode, double percent = 100);
    double Scale() const;                         // screen pixels per millimetre
    // The file a PDF export writes; a file dialog asks for it unless a test has set it.
    void SetPdfFileForTests(const QString &path) { m_pdfFileForTests = path; }

public slots:
    void FirstPage() { SetPage(0); }
    void PriorPage() { SetPage(m_page - 1); }
    void NextPage() { SetPage(m_page + 1); }
    void LastPage();
    void Print();
    void PageSetup();
    void ExportToPdf();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdatePageView();
    // Counts pages for a moment and comes back through the event loop until all are known.
    void CountSlice();
    // Lays out pages until page (0-based) is known, or all with page -1; false when cancelled.
    bool WaitForPages(int page);
    // Page Down/Up, Home/End (with or without Ctrl) move through the pages; true when the key
    // was one of them.
    bool PageKey(const QKeyEvent *event);
    void ZoomBoxChanged(int index);
    void RunGuarded(const std::function<void()> &work);
    void PageDrawingFailed(const std::exception_ptr &error);

    Engine &m_engine;
    int m_page = 0;
    ZoomMode m_zoomMode = ZoomMode::WholePage;
    double m_percent = 100;
    QScrollArea *m_scroll;
    PreviewPage *m_view;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount;
    QComboBox *m_zoomBox;
    QString m_pdfFileForTests;
    bool m_waiting = false;   // a wait with its own progress dialog counts the pages
};

} // namespace Report
