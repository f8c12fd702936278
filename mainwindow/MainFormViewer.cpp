#include "mainwindow/MainForm.h"

void TMainFrm::ConnectViewerHandlers() {}
void TMainFrm::DBGridDataSetRGClick() {}
