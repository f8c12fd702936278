#pragma once
// Down one layer: allowed.
#include "store/L3Data.h"
#include "ui_Fine.h"
