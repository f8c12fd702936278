#pragma once
// Where the main window goes on the screen: its frame (the window manager's border and caption
// around the client area) fits the work area and is centred in it.
#include <QMargins>
#include <QRect>

// Gap the window leaves above the bottom of the work area.
inline constexpr int WorkAreaBottomGap = 5;

// The client geometry for a client of clientWidth inside frame margins: the height is the work
// area's less the gap and the frame, the width is cut to what the work area holds, and the whole
// frame is centred in the work area. Never puts the frame's top-left outside the work area.
QRect PlaceInWorkArea(const QRect &workArea, int clientWidth, const QMargins &frame);
