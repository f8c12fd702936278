#pragma once
// The dialogs service's production face: each dialog as a modal QMessageBox.
#include <QRect>

namespace Dialogs {
// Lets message boxes show the dialogs that no responder answers; the program calls it at start.
void InstallMessageBoxes();
// Where a box of that size opens: centred over its owner window's client area, kept on the screen
// (an invalid screen keeps it where it is centred).
QRect CentredOver(const QRect &owner, const QSize &box, const QRect &screen);
}
