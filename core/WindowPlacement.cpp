/*
 * Sizes the frame to the work area, centres it there and returns the client rectangle inside the
 * frame.
 */
#include "core/WindowPlacement.h"

#include <QtGlobal>

QRect PlaceInWorkArea(const QRect &workArea, int clientWidth, const QMargins &frame)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const int width = qMax(1, qMin(clientWidth, workArea.width() - frameWidth));
    const int height = qMax(1, workArea.height() - WorkAreaBottomGap - frameHeight);
    QRect outer(0, 0, width + frameWidth, height + frameHeight);
    outer.moveCenter(workArea.center());
    // After centring, a frame wider or taller than the work area would start left of or above it,
    // so its top-left is moved back inside the work area.
    outer.moveTopLeft(QPoint(qMax(outer.left(), workArea.left()), qMax(outer.top(), workArea.top())));
    return outer.marginsRemoved(frame);
}
