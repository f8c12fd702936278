#pragma once
// Program start-up and the one exception boundary: every exception that escapes a handler
// (events, creation and show handlers) ends at TMainFrm::ApplicationEventsException.
#include <QApplication>
#include <exception>

// Hands an exception to the main window's exception event; before the main window exists, to stderr.
void HandleException(const std::exception &e);
void HandleUnknownException();

// Runs a handler; an exception ends the handler there and goes to the exception event.
template <typename Handler>
void RunHandler(Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        HandleException(e);
    } catch (...) {
        HandleUnknownException();
    }
}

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
