/*
 * A preview dialog shows one report page at a time in a scroll area and keeps the engine counting
 * pages in short timer slices until the total is known. Navigation, zoom and resizes all end in
 * SetPage or SetZoom, which store the page and zoom and then call UpdatePageView. UpdatePageView
 * refreshes the page box and the count label, then hands the page and scale to PreviewPage, which
 * draws only in its paint event. Work that needs pages not yet laid out (last page, print, PDF)
 * first calls WaitForPages, which lays out under a ProgressTicker. Every slot runs inside
 * RunGuarded, so an error is shown and logged rather than leaving the slot.
 */
#include "reports/engine/ReportPreview.h"

#include "platform/Dialogs.h"
#include "platform/boundary/HandlerBoundary.h"
#include "reports/engine/ReportOutput.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace Report {

// A range of 0..0 shows a busy indicator until Tick sets a maximum. The dialog appears only after
// half a second. Auto close and reset are off so that reaching the maximum neither hides nor
// resets it while work goes on. Window modality blocks the preview while Tick lets events run.
ProgressTicker::ProgressTicker(QWidget *parent, const QString &label)
    : m_dialog(new QProgressDialog(label, QObject::tr("Cancel"), 0, 0, parent))
{
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(500);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_sinceTick.start();
}

ProgressTicker::~ProgressTicker()
{
    // Deleting the dialog here, rather than leaving it to its parent, removes it as soon as the
    // ticker's scope ends.
    delete m_dialog;
}

// Returns whether to go on. Calls closer than 50 ms apart only check Cancel, so the dialog and the
// event loop are touched at most about twenty times a second.
bool ProgressTicker::Tick(qint64 done, qint64 total)
{
    // Repainting the dialog for every page would cost more than the pages.
    if (m_sinceTick.elapsed() < 50)
        return !m_dialog->wasCanceled();
    m_sinceTick.restart();
    // QProgressDialog takes int values, so large totals are divided by 1000: a total of
    // 5,000,000,000 gives a maximum of 5,000,000. A done value above total is clamped to total.
    const int scale = total > 1000000 ? 1000 : 1;
    m_dialog->setMaximum(total > 0 ? int(total / scale) : 0);
    m_dialog->setValue(total > 0 ? int(qMin(done, total) / scale) : 0);
    // Lets the Cancel button and repaints work during the caller's loop. Timers of the preview can
    // also run here, which is why CountSlice checks m_waiting.
    QApplication::processEvents();
    return !m_dialog->wasCanceled();
}

// Draws the current page only, at the preview's scale.
class PreviewPage : public QWidget {
public:
    using FailureHandler = std::function<void(const std::exception_ptr &)>;
    // The failure handler runs from a zero-delay timer, never inside paintEvent.
    PreviewPage(Engine &engine, QWidget *parent, FailureHandler failed)
        : QWidget(parent), m_engine(engine), m_failed(std::move(failed))
    {
        setObjectName(QStringLiteral("PreviewPage"));
        // paintEvent fills its whole rect with white, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // The widget's fixed size is the page's paper in millimetres times scale. For example, 210 mm
    // at 3.31 px/mm gives 695 px; the scroll area centres it or scrolls it.
    void Show(int page, double scale)
    {
        if (page != m_page)
            m_failedPage = -1;  // another page may draw; coming back tries this one again
        m_page = page;
        m_scale = scale;
        const QSizeF mm = m_engine.PaperSize(page);
        // Bounded before the conversion: a size no int holds would be undefined.
        const auto pixels = [scale](double length) { return qRound(qBound(0.0, length * scale, double(QWIDGETSIZE_MAX))); };
        setFixedSize(QSize(pixels(mm.width()), pixels(mm.height())));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // A page outside the laid-out count, or the page that failed last, stays white.
        if (m_page < 0 || m_page >= m_engine.PageCount() || m_page == m_failedPage)
            return;
        p.scale(m_scale, m_scale);
        try {
            m_engine.DrawPage(p, m_page);
        } catch (...) {
            // Told once, after the paint (a box inside a paint event would paint again); the
            // page stays blank at the next repaints instead of failing at each.
            m_failedPage = m_page;
            // The exception_ptr keeps the error alive until the timer fires.
            QTimer::singleShot(0, this, [this, error = std::current_exception()] { m_failed(error); });
        }
    }

private:
    Engine &m_engine;
    FailureHandler m_failed;
    int m_page = -1;
    int m_failedPage = -1;
    double m_scale = 1;
};

// Builds the toolbar, the zoom box (two fit modes, then percentages stored as item data) and the
// page box, then places the page view in the scroll area.
ReportPreview::ReportPreview(Engine &engine, QWidget *parent) : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("frxPreviewForm"));
    setWindowTitle(tr("Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->addAction(tr("Print..."), this, &ReportPreview::Print)->setObjectName(QStringLiteral("PrintAction"));
    bar->addAction(tr("Page Setup..."), this, &ReportPreview::PageSetup)->setObjectName(QStringLiteral("PageSetupAction"));
    bar->addAction(tr("Export to PDF..."), this, &ReportPreview::ExportToPdf)->setObjectName(QStringLiteral("PdfAction"));
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("ZoomBox"));
    m_zoomBox->addItem(tr("Whole page"));
    m_zoomBox->addItem(tr("Page width"));
    for (int percent : {25, 50, 75, 100, 150, 200, 400})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    bar->addAction(tr("|<"), this, &ReportPreview::FirstPage)->setToolTip(tr("First page"));
    bar->addAction(tr("<"), this, &ReportPreview::PriorPage)->setToolTip(tr("Prior page"));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("PageNumber"));
    // The page changes only on Enter or when the box loses focus, not at each typed digit.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(bar);
    m_pageCount->setObjectName(QStringLiteral("PageCount"));
    bar->addWidget(m_pageCount);
    bar->addAction(tr(">"), this, &ReportPreview::NextPage)->setToolTip(tr("Next page"));
    bar->addAction(tr(">|"), this, &ReportPreview::LastPage)->setToolTip(tr("Last page"));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PreviewScroll"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PreviewPage(engine, m_scroll, [this](const std::exception_ptr &error) { PageDrawingFailed(error); });
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    // Both filters route the page keys to PageKey; see eventFilter.
    m_zoomBox->installEventFilter(this);
    // The page has the keys from the start; in the zoom box Home and End would change the zoom.
    m_scroll->installEventFilter(this);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->setFocus();
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, &ReportPreview::ZoomBoxChanged);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int n) { SetPage(n - 1); });
    resize(900, 1000);
    // Lays out at least the first page and sizes the view. If the total is still unknown, counting
    // then goes on in slices from the event loop.
    SetPage(0);
    if (!m_engine.PageCountKnown())
        QTimer::singleShot(0, this, &ReportPreview::CountSlice);
}

// The count runs in short slices on this thread, between the window's events: the rows come
// from the data module's statement on the program's one connection (and its temporary copy,
// which only that connection sees), so a worker would need a connection of its own and would
// run the sort again.
void ReportPreview::CountSlice()
{
    // Skipped while WaitForPages is running: its ticker runs events, and a slice there would
    // re-enter LayOutMore.
    if (m_waiting || m_engine.PageCountKnown())
        return;
    RunGuarded([this] {
        constexpr int kSliceMs = 30;
        m_engine.LayOutMore(QDeadlineTimer(kSliceMs));
    });
    // An engine that is no longer prepared also ends the loop, so a failed layout does not
    // reschedule forever.
    const bool known = m_engine.PageCountKnown() || !m_engine.Prepared();
    UpdatePageView();
    if (!known)
        QTimer::singleShot(0, this, &ReportPreview::CountSlice);
}

// Lays out without a deadline until the wanted page exists, until all pages are known (page -1),
// or until the operator cancels.
bool ReportPreview::WaitForPages(int page)
{
    if (m_engine.PageCountKnown() || (page >= 0 && page < m_engine.PageCount()))
        return true;
    // m_waiting is restored even when layout throws.
    const QScopedValueRollback waiting(m_waiting, true);
    ProgressTicker ticker(this, tr("Counting the pages..."));
    bool cancelled = false;
    m_engine.LayOutMore(QDeadlineTimer(QDeadlineTimer::Forever), [&](qint64 done, qint64 total, int) {
        // Returning false stops LayOutMore as soon as the wanted page exists. That stop is not a
        // cancel, so WaitForPages still returns true.
        if (page >= 0 && m_engine.PageCount() > page)
            return false;
        cancelled = !ticker.Tick(done, total);
        return !cancelled;
    });
    UpdatePageView();
    // A stop before the end hands counting back to the slices.
    if (!m_engine.PageCountKnown())
        QTimer::singleShot(0, this, &ReportPreview::CountSlice);
    return !cancelled;
}

void ReportPreview::LastPage()
{
    RunGuarded([this] {
        if (WaitForPages(-1))
            SetPage(m_engine.PageCount() - 1);
    });
}

void ReportPreview::ZoomBoxChanged(int index)
{
    if (index == 0)
        SetZoom(ZoomMode::WholePage);
    else if (index == 1)
        SetZoom(ZoomMode::PageWidth);
    else
        SetZoom(ZoomMode::Percent, m_zoomBox->itemData(index).toDouble());
}

// Lays out up to the page first. The clamp runs even when that failed and was reported, so m_page
// always indexes a laid-out page, or 0 when there are none. For example, asking for page 12 when
// 10 pages exist gives 9.
void ReportPreview::SetPage(int page)
{
    RunGuarded([this, page] { WaitForPages(page); });
    m_page = qBound(0, page, qMax(m_engine.PageCount() - 1, 0));
    UpdatePageView();
}

void ReportPreview::SetZoom(ZoomMode mode, double percent)
{
    m_zoomMode = mode;
    m_percent = percent;
    UpdatePageView();
}

double ReportPreview::Scale() const
{
    // The paper of the current page, since pages may differ in size.
    const QSizeF paper = m_engine.PaperSize(m_page);
    const double screen = logicalDpiX() / 25.4;
    // A 16 px margin keeps the page off the viewport's edges.
    const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
    switch (m_zoomMode) {
    case ZoomMode::WholePage:
        // The smaller of the two ratios fits the whole page, with a floor of 0.5 px/mm. For
        // example, an 800×1000 viewport gives room 784×984, and an A4 page gives min(3.73, 3.31) =
        // 3.31.
        return qMax(0.5, qMin(room.width() / paper.width(), room.height() / paper.height()));
    case ZoomMode::PageWidth:
        // Leaves room for the vertical scroll bar that a page wider than it is tall will usually
        // need.
        return qMax(0.5, (room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / paper.width());
    case ZoomMode::Percent:
        break;
    }
    // Logical DPI over 25.4 is screen pixels per millimetre: 96 dpi at 150% gives 3.78 × 1.5 =
    // 5.67.
    return screen * m_percent / 100.0;
}

void ReportPreview::UpdatePageView()
{
    const int count = m_engine.PageCount();
    {
        // Without the blocker, setValue would emit valueChanged and call SetPage again.
        const QSignalBlocker block(m_pageBox);
        // When there are no pages the range is 0..0, so the box shows 0.
        m_pageBox->setRange(count > 0 ? 1 : 0, count);
        m_pageBox->setValue(m_page + 1);
    }
    m_pageCount->setText(m_engine.PageCountKnown() ? tr(" of %1 ").arg(count) : tr(" of ... "));
    m_view->Show(m_page, Scale());
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    // The fit modes must wait until the layout has resized the viewport, so the recomputation is
    // queued; a fixed percent does not depend on the viewport.
    QDialog::resizeEvent(event);
    // The scroll area takes its new size when the layout runs, after this event.
    if (m_zoomMode != ZoomMode::Percent)
        QTimer::singleShot(0, this, [this] { UpdatePageView(); });
}

bool ReportPreview::PageKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: NextPage(); return true;
    case Qt::Key_PageUp: PriorPage(); return true;
    case Qt::Key_Home: FirstPage(); return true;
    case Qt::Key_End: LastPage(); return true;
    default: break;
    }
    return false;
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    if (!PageKey(event))
        QDialog::keyPressEvent(event);
}

// The zoom box would take the page keys as a change of zoom, the scroll area as scrolling.
bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // A page key is consumed before the zoom box or scroll area sees it; all other events go on as
    // usual.
    if ((watched == m_zoomBox || watched == m_scroll) && event->type() == QEvent::KeyPress
        && PageKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Errors of the preview's own work are told to the operator, then end at the handler boundary
// (the error log); no exception leaves a slot.
void ReportPreview::RunGuarded(const std::function<void()> &work)
{
    // Both exception types are shown to the operator, then rethrown so that RunHandler logs them.
    // Other exception types reach RunHandler without a message box.
    RunHandler([&] {
        try {
            work();
        } catch (const Exception &e) {
            Dialogs::MessageDlg(e.Message(), MsgDlgType::Error, mbOK);
            throw;
        } catch (const std::exception &e) {
            Dialogs::MessageDlg(QString::fromLocal8Bit(e.what()), MsgDlgType::Error, mbOK);
            throw;
        }
    });
}

void ReportPreview::PageDrawingFailed(const std::exception_ptr &error)
{
    // Rethrows the error from paintEvent inside the guard, so it is reported the same way as the
    // slots' errors.
    RunGuarded([&] { std::rethrow_exception(error); });
}

void ReportPreview::Print()
{
    RunGuarded([this] {
        // The print dialog's page range needs the full count.
        if (!WaitForPages(-1))
            return;
        QPrinter printer(QPrinter::HighResolution);
        const QSizeF paper = m_engine.PaperSize(m_page);
        printer.setPageSize(QPageSize(paper, QPageSize::Millimeter));
        printer.setPageOrientation(paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
        // Full-page mode puts the page origin at the sheet's corner, as the engine's page
        // coordinates expect.
        printer.setFullPage(true);
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, m_engine.PageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
        if (dialog.exec() != QDialog::Accepted)
            return;
        int first = 0;
        int last = m_engine.PageCount() - 1;
        // The dialog's pages are 1-based: pages 3 to 5 become 2..4. All Pages keeps 0..count-1.
        if (printer.printRange() == QPrinter::PageRange) {
            first = printer.fromPage() - 1;
            last = printer.toPage() - 1;
        } else if (printer.printRange() == QPrinter::CurrentPage) {
            first = last = m_page;
        }
        ProgressTicker ticker(this, tr("Printing..."));
        PaintPages(m_engine, printer, first, last, [&ticker](int done, int total) { return ticker.Tick(done, total); });
    });
}

void ReportPreview::PageSetup()
{
    RunGuarded([this] {
        // Page setup edits the first page of the definition; without pages there is nothing to
        // edit.
        if (m_engine.GetDefinition().pages.isEmpty())
            return;
        const Page &page = m_engine.GetDefinition().pages.first();
        QPrinter printer;
        // When landscape, width and height are swapped before being handed over as the page size,
        // and the orientation is set on its own.
        printer.setPageSize(QPageSize(QSizeF(page.landscape ? page.paperHeight : page.paperWidth,
                                             page.landscape ? page.paperWidth : page.paperHeight),
                                      QPageSize::Millimeter));
        printer.setPageOrientation(page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(page.leftMargin, page.topMargin, page.rightMargin, page.bottomMargin),
                               QPageLayout::Millimeter);
        QPageSetupDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QPageLayout layout = printer.pageLayout();
        // fullRect follows the chosen orientation; the engine receives it with the landscape flag
        // and the margins.
        const QRectF full = layout.fullRect(QPageLayout::Millimeter);
        m_engine.SetPaper(full.width(), full.height(), layout.orientation() == QPageLayout::Landscape,
                          layout.margins(QPageLayout::Millimeter));
        ProgressTicker ticker(this, tr("Preparing the report..."));
        // New paper means a new layout, so the pages are prepared again.
        m_engine.Prepare([&ticker](qint64 done, qint64 total, int) { return ticker.Tick(done, total); });
        // Re-clamps the current page to the new count and redraws it.
        SetPage(m_page);
    });
}

void ReportPreview::ExportToPdf()
{
    RunGuarded([this] {
        // A path set by a test skips the file dialog and the suffix check.
        QString path = m_pdfFileForTests;
        if (path.isEmpty()) {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            const QString name = m_engine.GetDefinition().name.isEmpty() ? QStringLiteral("Report") : m_engine.GetDefinition().name;
            path = QFileDialog::getSaveFileName(this, tr("Export to PDF"), folder + u'/' + name + QStringLiteral(".pdf"),
                                                tr("PDF file (*.pdf)"));
            if (path.isEmpty())
                return;
            if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                path += QStringLiteral(".pdf");
        }
        // Counting comes after the file is chosen, so cancelling the file dialog costs no layout.
        if (!WaitForPages(-1))
            return;
        ProgressTicker ticker(this, tr("Exporting to PDF..."));
        ExportPdf(m_engine, path, [&ticker](int done, int total) { return ticker.Tick(done, total); });
    });
}

} // namespace Report
