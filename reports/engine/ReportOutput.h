#pragma once
// Pages of a prepared report on paper or in a PDF, drawn by the engine's one drawing code.
#include "reports/engine/ReportEngine.h"

#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace Report {

// done of total pages after each page; false cancels.
using PageProgress = std::function<bool(int done, int total)>;

// Draws pages first..last (0-based) one per sheet, each scaled to fit the sheet when it differs.
// Returns false when cancelled.
bool PaintPages(Engine &engine, QPagedPaintDevice &device, int first, int last, const PageProgress &progress = {});

// Writes every page to a PDF at path, each at its paper size. The file appears only when
// complete: a cancelled or failed export leaves an earlier file of that name as it was.
// Returns false when cancelled; raises EReportError when the file cannot be written.
bool ExportPdf(Engine &engine, const QString &path, const PageProgress &progress = {});

} // namespace Report
