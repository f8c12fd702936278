#include "mainwindow/MainForm.h"

bool TMainFrm::AllTablesFound() { return true; }
