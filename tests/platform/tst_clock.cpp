/*
 * Checks that Clock::Now returns a set moment until Release, then follows the system time again,
 * and that the build supplies the file version and a non-empty comments string.
 */
#include "platform/Clock.h"
#include "platform/VersionInfo.h"
#include <QtTest>

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void fixedClockIsReturnedUntilReleased()
    {
        const QDateTime moment(QDate(2024, 2, 29), QTime(0, 5, 7));
        Clock::Fix(moment);
        QCOMPARE(Clock::Now(), moment);
        Clock::Release();
        QVERIFY(qAbs(Clock::Now().secsTo(QDateTime::currentDateTime())) < 5);
    }
    void versionComesFromTheBuild()
    {
        QCOMPARE(VersionInfo::FileVersion(), QStringLiteral("1.0.0.4"));
        QVERIFY(!VersionInfo::Comments().isEmpty());
    }
};
QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
