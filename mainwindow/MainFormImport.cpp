#include "mainwindow/MainForm.h"

void TMainFrm::ConnectImportHandlers() {}
void TMainFrm::ReadLogFileBTNClick() {}
