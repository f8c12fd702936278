#include "mainwindow/MainForm.h"

void TMainFrm::PageCtrlChange() {}
