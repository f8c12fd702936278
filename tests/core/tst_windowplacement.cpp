/*
 * Checks PlaceInWorkArea, which takes a work area, a wanted client width of 681 and the frame
 * margins, and returns the client rectangle. Adding the frame back must give an outer rectangle
 * that lies inside the work area, starts at or below its top, is as tall as the work area less
 * WorkAreaBottomGap, and is centred horizontally to within a pixel.
 */
#include "core/WindowPlacement.h"

#include <QtTest>

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void frameFitsWorkArea_data();
    void frameFitsWorkArea();
};

void TestWindowPlacement::frameFitsWorkArea_data()
{
    QTest::addColumn<QRect>("work");
    QTest::addColumn<QMargins>("frame");
    // The rows cover no frame yet, small and large screens, a work area moved by a panel or a
    // second screen, and one narrower than the window.
    QTest::newRow("1280x1024, no frame yet") << QRect(0, 0, 1280, 1024) << QMargins();
    QTest::newRow("1280x1024, openbox frame") << QRect(0, 0, 1280, 1024) << QMargins(1, 18, 1, 4);
    QTest::newRow("800x600, openbox frame") << QRect(0, 0, 800, 600) << QMargins(1, 18, 1, 4);
    QTest::newRow("panel on top") << QRect(0, 30, 1280, 994) << QMargins(4, 24, 4, 4);
    QTest::newRow("second screen") << QRect(1280, 0, 1024, 768) << QMargins(2, 20, 2, 2);
    QTest::newRow("narrower than the window") << QRect(0, 0, 640, 480) << QMargins(1, 18, 1, 4);
}

void TestWindowPlacement::frameFitsWorkArea()
{
    QFETCH(QRect, work);
    QFETCH(QMargins, frame);
    const QRect client = PlaceInWorkArea(work, 681, frame);
    const QRect outer = client.marginsAdded(frame);
    QVERIFY2(work.contains(outer), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                  .arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
    // The caption sits inside the work area, and the frame uses its height less the gap.
    QVERIFY(outer.top() >= work.top());
    QCOMPARE(outer.height(), work.height() - WorkAreaBottomGap);
    // The client keeps 681 pixels unless the frame would not fit. For example, at 640 wide with
    // side margins 1 and 1, the client gets min(681, 638) = 638 and the frame fills the width. At
    // 1280 wide, the 683-pixel frame leaves 597 pixels of gap, split 298 and 299.
    QCOMPARE(client.width(), qMin(681, work.width() - frame.left() - frame.right()));
    // Centred: the gaps left and right differ by at most a pixel.
    QVERIFY(qAbs((outer.left() - work.left()) - (work.right() - outer.right())) <= 1);
}

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
