#pragma once
// Program start-up: the application object with the last net for exceptions (ending in the same
// HandleException as every handler), and the creation and destruction of the windows in their order.
#include "platform/boundary/HandlerBoundary.h"
#include <QApplication>
#include <exception>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Start-up after the single-instance check: the splash, the settings key, the application's
// title and the six windows in their order; the splash is freed again before this returns.
void CreateForms();
// Shows the main window (its FormShow runs on this first show).
void ShowMainForm();
// Destroys the windows the application owns, the last created first.
void DestroyForms();

// Name of the registry key, the mutex and the application.
inline constexpr const char *ProgramRegPath = "\\software\\Korvane\\HalverinLoggerUSB";
inline constexpr const char *ProgramName = "qzHalverinLogUSB";
