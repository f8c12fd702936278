/*
 * Paints prepared report pages onto a paged device and exports them to PDF. PaintPages first
 * finishes the page count. Then, for each page in range, it maps device dots to the engine's
 * millimetres and has the engine draw the page. ExportPdf sets up a 600 dpi PDF writer without
 * margins over a save file, and commits only when painting was not cancelled.
 */
#include "reports/engine/ReportOutput.h"

#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace Report {

bool PaintPages(Engine &engine, QPagedPaintDevice &device, int first, int last, const PageProgress &progress)
{
    // Paper carries the page count, never "...".
    if (!engine.PageCountKnown())
        engine.LayOutMore(QDeadlineTimer(QDeadlineTimer::Forever));
    first = qMax(first, 0);
    last = qMin(last, engine.PageCount() - 1);
    QPainter painter;
    if (!painter.begin(&device))
        throw EReportError(QStringLiteral("The report cannot be drawn on the chosen printer or file"));
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            // Only a PDF writer takes a per-page paper size; other devices keep their sheet, and
            // the page is scaled to fit it.
            if (auto *pdf = dynamic_cast<QPdfWriter *>(&device))
                pdf->setPageSize(QPageSize(engine.PaperSize(page), QPageSize::Millimeter));
            device.newPage();
        }
        // Paint coordinates start at the sheet's corner; a page is scaled down to the sheet.
        const QRectF sheet = device.pageLayout().fullRect(QPageLayout::Millimeter);
        const QSizeF paper = engine.PaperSize(page);
        // The page is never enlarged: an A3 page (297 × 420 mm) on an A4 sheet (210 × 297 mm)
        // draws at 0.707.
        const double fit = qMin(1.0, qMin(sheet.width() / paper.width(), sheet.height() / paper.height()));
        const QRectF paintRect = device.pageLayout().paintRect(QPageLayout::Millimeter);
        const double dotsPerMm = device.logicalDpiX() / 25.4;
        painter.save();
        painter.scale(dotsPerMm, dotsPerMm);
        // The painter's origin starts at the paint rectangle inside the margins; translating back
        // puts millimetre 0 at the sheet's corner.
        painter.translate(-paintRect.left(), -paintRect.top());
        painter.scale(fit, fit);
        engine.DrawPage(painter, page);
        painter.restore();
        if (progress && !progress(page - first + 1, last - first + 1)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

bool ExportPdf(Engine &engine, const QString &path, const PageProgress &progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("The PDF file \"%1\" cannot be written: %2").arg(path, file.errorString()));
    bool complete = false;
    {
        // The writer is scoped so that it is gone before the file is committed or cancelled.
        QPdfWriter pdf(&file);
        pdf.setResolution(600);
        pdf.setCreator(QStringLiteral("Halverin Loader Log"));
        pdf.setPageSize(QPageSize(engine.PaperSize(0), QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        complete = PaintPages(engine, pdf, 0, engine.PageCount() - 1, progress);
    }
    if (!complete) {
        // A cancelled export discards the temporary file, leaving any existing file at path as it
        // was.
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw EReportError(QStringLiteral("The PDF file \"%1\" cannot be written: %2").arg(path, file.errorString()));
    return true;
}

} // namespace Report
