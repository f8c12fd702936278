#pragma once
// The dialogs service's production face: each dialog as a modal QMessageBox.

namespace Dialogs {
// Lets message boxes show the dialogs that no responder answers; the program calls it at start.
void InstallMessageBoxes();
}
