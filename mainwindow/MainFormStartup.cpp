/*
 * Builds the windows and the data module in a fixed order, tears them down in reverse, and routes
 * exceptions that escape event delivery to the main window's exception handler. CreateForms shows
 * the splash first, sets the settings key and application name, then creates the main window, the
 * data module and the dialogs. The data module's callbacks reach back into MainFrm, so it is
 * created after the main window and destroyed before it.
 */
#include "mainwindow/MainFormStartup.h"

#include "core/ErrorLog.h"
#include "mainwindow/EditSerial.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/ShutDown.h"
#include "mainwindow/SplashScr.h"
#include "platform/Exception.h"
#include "reports/ClearRecords.h"
#include "reports/ReportSelHV_DB.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "ui_MainForm.h"

void HandleException(const std::exception &e)
{
    // Before the main window exists, or after it is gone, the error only reaches the warning
    // output.
    if (MainFrm) {
        MainFrm->ApplicationEventsException(e);
        return;
    }
    qWarning("Error before the main window: %s: %s", qPrintable(ErrorLog::ClassNameOf(e)), qPrintable(ErrorLog::MessageOf(e)));
}

void HandleUnknownException()
{
    HandleException(Exception(QStringLiteral("Unknown exception")));
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleException(e);
    } catch (...) {
        HandleUnknownException();
    }
    // Reached only when delivery threw; the event then counts as unhandled and the exception goes
    // no further.
    return false;
}

namespace {

// Stores the new window in its global before its creation handler runs, so the handler can
// already reach its own window through the global.
template <typename Form>
void CreateForm(Form *&global)
{
    // The global is set before FormCreate runs, so the handler can already use it.
    global = new Form();
    if constexpr (requires { global->FormCreate(); })
        RunHandler([&] { global->FormCreate(); });
}

// The data module comes right after the main window and opens the database the settings name.
void CreateDataModule()
{
    dmDataBase = new TdmDataBase();
    dmDataBase->LogErrorHandler = [](const std::exception &e) {
        // The callbacks test MainFrm, since they may run while no main window exists.
        if (MainFrm)
            MainFrm->LogError(e);
    };
    dmDataBase->ActiveDovraRecordText = [] { return MainFrm ? MainFrm->ui->ActiveDovraRecord->text() : QString(); };
    // MainFrm is the connection's context, so the main window must already exist here.
    ConnectHandler(dmDataBase, &TdmDataBase::EventGridRepaintRequested, MainFrm,
                     [] { MainFrm->ui->EventDBGrid->viewport()->update(); });
    RunHandler([] { dmDataBase->DataModuleCreate(dmDataBase); });
}

void DestroyDataModule()
{
    delete dmDataBase;
    dmDataBase = nullptr;
}

} // namespace

void CreateForms()
{
    CreateForm(fSplashScreen);
    fSplashScreen->show();
    fSplashScreen->repaint();
    // Lets the splash paint before the slower creation steps that follow.
    QApplication::processEvents();

    Info->RegPath = QLatin1String(ProgramRegPath);

    QApplication::setApplicationName(QLatin1String(ProgramName));

    CreateForm(MainFrm);
    CreateDataModule();
    CreateForm(ClearRecrds);
    CreateForm(ReportSelectHV);
    CreateForm(SerialNumberFRM);
    CreateForm(fShutDown);

    fSplashScreen->hide();
    delete fSplashScreen;
    fSplashScreen = nullptr;
}

void ShowMainForm()
{
    if (MainFrm)
        MainFrm->show();
}

void DestroyForms()
{
    delete fShutDown;
    fShutDown = nullptr;
    delete SerialNumberFRM;
    SerialNumberFRM = nullptr;
    delete ReportSelectHV;
    ReportSelectHV = nullptr;
    delete ClearRecrds;
    ClearRecrds = nullptr;
    // The data module goes before the main window, whose widgets its callbacks and repaint
    // connection reach.
    DestroyDataModule();
    delete MainFrm;
    MainFrm = nullptr;
}
