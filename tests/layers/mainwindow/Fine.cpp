// The main window uses the reports' dialogs and the engine's preview: allowed.
#include "reports/ClearRecords.h"
#include "reports/engine/ReportPreview.h"
