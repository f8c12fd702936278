#pragma once
// The engine reaching up into the program's store.
#include "reports/engine/ReportData.h"
#include "store/L3Data.h"
