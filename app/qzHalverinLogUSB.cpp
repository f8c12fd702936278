// Program entry: one instance only, the splash while the windows are made, then the message loop.
#include "app/SettingsCheck.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "platform/NamedMutex.h"
#include "platform/dialogs/MessageBoxes.h"

#include <cstdio>

namespace {

// With HV_DIALOGS_TO_STDOUT set, dialogs are printed and answered with their default button
// instead of being shown, so the program can be driven from a test without a person.
void PrintDialogsIfAsked()
{
    if (qEnvironmentVariableIsEmpty("HV_DIALOGS_TO_STDOUT"))
        return;
    Dialogs::SetResponder([](const DialogRecord &r) {
        if (r.kind == DialogKind::ApplicationMessageBox)
            std::printf("ApplicationMessageBox|%s|%s|%u\n", qPrintable(r.caption), qPrintable(r.text), r.flags);
        else
            std::printf("%s|%d|%s\n", r.kind == DialogKind::ShowMessage ? "ShowMessage" : "MessageDlg",
                        static_cast<int>(r.type), qPrintable(r.text));
        std::fflush(stdout);
        const int answer = Dialogs::ResultOf(r.defaultButton);
        return answer == mrNone ? int(mrOk) : answer;
    });
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    Dialogs::InstallMessageBoxes();
    PrintDialogsIfAsked();

    bool alreadyExists = false;
    QString lockError;
    std::unique_ptr<NamedMutex> mutex = NamedMutex::Create(QLatin1String(ProgramName), &alreadyExists, &lockError);
    if (!mutex && !alreadyExists) {
        Dialogs::ApplicationMessageBox(lockError, QStringLiteral("Halverin Loader Data Logger"), MB_OK | MB_ICONERROR);
        return 1;
    }
    if (!mutex) {
        Dialogs::ApplicationMessageBox(QStringLiteral("Program already running"),
                                       QStringLiteral("Halverin Loader Data Logger"), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }

    if (!CheckSettingsFile()) return 0;
    CreateForms();
    ShowMainForm();
    app.exec();

    mutex.reset();
    DestroyForms();
    return 0;
}
