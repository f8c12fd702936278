#pragma once
// The windows of the program on one database file, made in the program entry's order: main
// window, data module, clearing dialog. Shared by the record-clearing test and benchmark.
#include "mainwindow/MainForm.h"
#include "platform/boundary/HandlerBoundary.h"
#include "reports/ClearRecords.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"

#include <QFileInfo>

inline void ProgramWindowsUp(const QString &file)
{
    Info->SetVariable(ivDATABASEPATH, QFileInfo(file).absolutePath());
    Info->SetVariable(ivDATABASENAME, QFileInfo(file).fileName());
    MainFrm = new TMainFrm();
    MainFrm->FormCreate();
    dmDataBase = new TdmDataBase();
    dmDataBase->DataModuleCreate(dmDataBase);
    ClearRecrds = new TClearRecrds();
    ConnectHandler(ClearRecrds, &TClearRecrds::BatchCountChanged, MainFrm, &TMainFrm::RefreshNumEvents);
    MainFrm->show();
}

inline void ProgramWindowsDown()
{
    delete ClearRecrds;
    ClearRecrds = nullptr;
    delete dmDataBase;
    dmDataBase = nullptr;
    delete MainFrm;
    MainFrm = nullptr;
}
