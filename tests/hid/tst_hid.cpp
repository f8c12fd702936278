/*
 * Tests the TnrHid component against FakeHid: the device list and its refresh on arrivals and
 * removals, opening and closing through the device index and Active, writing reports, the OnClose
 * and OnAfterReceive handlers and the thread that reads, and the output report length computed
 * from a report descriptor. init gives every test a fresh fake with two devices: index 0 with
 * output length 20 and index 1 with length 7. The last test uses the machine's real backend
 * instead of the fake.
 */
#include "hid/FakeHidBackend.h"

#include <QThread>
#include <QtTest>

namespace {
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }
}

class TestHid : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeHid> fake;

private slots:
    void init()
    {
        fake = std::make_shared<FakeHid>();
        fake->Add("/dev/hidraw0", 0x046d, 0xc52b, "USB Receiver", 20);
        fake->Add("/dev/hidraw1", 0x0471, 0x8006, "Dovra Load Safety System", 7);
    }

    void devicesAreListedWithInstanceIdAndFriendlyName()
    {
        auto hid = MakeFakeHid(fake);
        QCOMPARE(hid->DeviceCount(), 2);
        // The instance id is "HID\VID_", the vendor id as four uppercase hex digits, "&PID_", the
        // product id likewise, a backslash and the device path.
        QCOMPARE(hid->Device(0).InstanceId, QStringLiteral("HID\\VID_046D&PID_C52B\\/dev/hidraw0"));
        QCOMPARE(hid->Device(1).InstanceId, QStringLiteral("HID\\VID_0471&PID_8006\\/dev/hidraw1"));
        QCOMPARE(hid->Device(1).NameFriendly, QStringLiteral("Dovra Load Safety System"));
        QVERIFY_THROWS_EXCEPTION(EHidError, hid->Device(2));
        QVERIFY_THROWS_EXCEPTION(EHidError, hid->Device(-1));
    }

    void theListFollowsArrivalsAndRemovals()
    {
        auto hid = MakeFakeHid(fake);
        QCOMPARE(hid->DeviceCount(), 2);
        // Remembers how often the fake has been listed, so the next count can be shown to come
        // from the component's cached list.
        const int reads = fake->enumerated;
        QCOMPARE(hid->DeviceCount(), 2);
        QCOMPARE(fake->enumerated, reads);  // watched: no re-read without a change

        fake->Arrive("/dev/hidraw2", 0x1234, 0x0001, "Pad");
        QCOMPARE(hid->DeviceCount(), 3);
        QCOMPARE(hid->Device(2).NameFriendly, QStringLiteral("Pad"));
        fake->Leave("/dev/hidraw0");
        QCOMPARE(hid->DeviceCount(), 2);
        QCOMPARE(hid->Device(0).Path, QStringLiteral("/dev/hidraw1"));
        QVERIFY(!hid->WMDeviceChange());  // nothing came or went since
    }

    void withoutAWatchTheListIsReadOnEveryUse()
    {
        fake->watching = false;
        auto hid = MakeFakeHid(fake);
        QCOMPARE(hid->DeviceCount(), 2);
        fake->Add("/dev/hidraw2", 0x1234, 0x0001, "Pad");
        QCOMPARE(hid->DeviceCount(), 3);
    }

    void activeOpensTheSelectedDeviceOnce()
    {
        auto hid = MakeFakeHid(fake);
        QCOMPARE(hid->OutputReportLength(), 0);  // nothing opened yet
        hid->SetDeviceIndex(1);
        QVERIFY(!hid->Active());  // selecting does not open
        hid->SetActive(true);
        QVERIFY(hid->Active());
        QCOMPARE(fake->openPath, QStringLiteral("/dev/hidraw1"));
        QCOMPARE(hid->OutputReportLength(), 7);
        hid->SetActive(true);
        // A second SetActive(true) on an open link opens nothing new.
        QCOMPARE(fake->opened, 1);

        // Another index while open moves the link there.
        int closes = 0;
        hid->OnClose = [&](TnrHid *) { ++closes; };
        // Changing the index while open closes the old link, raising OnClose once, and opens the
        // newly selected device.
        hid->SetDeviceIndex(0);
        QVERIFY(hid->Active());
        QCOMPARE(fake->openPath, QStringLiteral("/dev/hidraw0"));
        QCOMPARE(hid->OutputReportLength(), 20);
        QCOMPARE(closes, 1);

        hid->SetActive(false);
        QVERIFY(!hid->Active());
        QVERIFY(fake->openPath.isEmpty());
        QCOMPARE(hid->OutputReportLength(), 20);  // of the device opened last
        QCOMPARE(closes, 2);
        hid->SetActive(false);
        // Deactivating a closed component raises no further OnClose.
        QCOMPARE(closes, 2);
    }

    void aDeviceThatCannotBeOpenedRaises()
    {
        fake->refused << "/dev/hidraw1";
        auto hid = MakeFakeHid(fake);
        hid->SetDeviceIndex(1);
        QVERIFY_THROWS_EXCEPTION(EHidError, hid->SetActive(true));
        QVERIFY(!hid->Active());
        // Index 5 names no device among the two, so opening also throws.
        hid->SetDeviceIndex(5);
        QVERIFY_THROWS_EXCEPTION(EHidError, hid->SetActive(true));
        QVERIFY(!hid->Active());
    }

    void sendDataWritesOneReportOnlyWhileOpen()
    {
        auto hid = MakeFakeHid(fake);
        const QByteArray report = hex("00010300000000");
        // Before any open, SendData returns false and the fake records nothing.
        QVERIFY(!hid->SendData(report.constData(), int(report.size())));
        QVERIFY(fake->Reports().isEmpty());
        hid->SetDeviceIndex(1);
        hid->SetActive(true);
        // Only the first five bytes are written; a zero length is refused and writes nothing, so
        // exactly one report is recorded.
        QVERIFY(hid->SendData(report.constData(), 5));
        QVERIFY(!hid->SendData(report.constData(), 0));
        QCOMPARE(fake->Reports(), QList<QByteArray>{hex("0001030000")});
    }

    void onCloseIsRaisedAfterTheLinkHasClosed()
    {
        auto hid = MakeFakeHid(fake);
        bool activeInHandler = true;
        int closes = 0;
        // The main window's handler assigns False again: that must do nothing.
        hid->OnClose = [&](TnrHid *sender) {
            ++closes;
            activeInHandler = sender->Active();
            sender->SetActive(false);
        };
        hid->SetActive(true);
        hid->SetActive(false);
        QCOMPARE(closes, 1);
        QVERIFY(!activeInHandler);
    }

    void reportsArriveOnTheComponentsOwnThread()
    {
        auto hid = MakeFakeHid(fake);
        std::mutex m;
        QList<QByteArray> got;
        QList<QThread *> threads;
        hid->OnAfterReceive = [&](TnrHid *com, const quint8 *buffer, quint32 received) {
            QVERIFY(com == hid.get());
            std::lock_guard lock(m);
            got.append(QByteArray(reinterpret_cast<const char *>(buffer), int(received)));
            threads.append(QThread::currentThread());
        };
        hid->SetActive(true);
        fake->Receive(hex("0102030405"));
        fake->Receive(hex("ff"));
        // QTRY_VERIFY keeps polling, running the event loop, until both reports have arrived or
        // its timeout ends.
        QTRY_VERIFY([&] { std::lock_guard lock(m); return got.size() == 2; }());
        std::lock_guard lock(m);
        QCOMPARE(got, (QList<QByteArray>{hex("0102030405"), hex("ff")}));
        // The handler ran on a thread other than the test's own.
        QVERIFY(threads[0] != QThread::currentThread());
    }

    void aFailingReceiveHandlerIsLoggedAndReadingGoesOn()
    {
        auto hid = MakeFakeHid(fake);
        std::atomic<int> calls{0};
        hid->OnAfterReceive = [&](TnrHid *, const quint8 *, quint32) {
            if (++calls == 1)
                throw Exception("bad reply");
        };
        // The expected warning must be announced before reading starts, or the warning from the
        // first, throwing call would fail the test.
        QTest::ignoreMessage(QtWarningMsg, "HID: the receive handler failed: bad reply");
        hid->SetActive(true);
        fake->Receive(hex("01"));
        fake->Receive(hex("02"));
        QTRY_COMPARE(calls.load(), 2);
        QVERIFY(hid->Active());
    }

    void aPulledDeviceClosesTheLink()
    {
        auto hid = MakeFakeHid(fake);
        int closes = 0;
        hid->OnClose = [&](TnrHid *) { ++closes; };
        hid->SetActive(true);
        fake->Pull();
        // Once pulled, the fake's Read returns -1 and the component closes the link by itself,
        // raising OnClose once.
        QTRY_VERIFY(!hid->Active());
        QCOMPARE(closes, 1);
        // A later opening works again.
        hid->SetActive(true);
        QVERIFY(hid->Active());
    }

    void outputReportLengthFromTheDescriptor_data()
    {
        // Descriptors are written in hex; QByteArray::fromHex skips the spaces. As short items,
        // "75 08 95 06 91 02" is report size 8 bits, count 6 and one output item: 6 bytes, and the
        // expected 7 adds one byte for the report id. With two report ids of 3 and 20 bytes, the
        // longest gives 21; 5 one-bit and 1 three-bit fields make 8 bits, so 2; a push and pop
        // restores count 16, so 17. No output item gives 0.
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<int>("length");
        const QByteArray head = hex("0600ff0901a101150026ff00");
        QTest::newRow("input only") << head + hex("75089540090181 02c0") << 0;
        QTest::newRow("six bytes, no report id") << head + hex("7508954009018102950609019102c0") << 7;
        QTest::newRow("longest of two report ids")
            << head + hex("7508850195039102850295149102c0") << 21;
        QTest::newRow("bits of one report add up") << hex("750195059102750395019103") << 2;
        QTest::newRow("push and pop") << hex("75089510a49502b49102") << 17;
        QTest::newRow("long item skipped") << hex("fe0200aabb7508950691 02") << 7;
        QTest::newRow("four-byte count") << hex("750897060000009102") << 7;
        QTest::newRow("cut descriptor") << hex("750895") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("huge count is bounded") << hex("7520 97ffffffff 9102") << 16384;
    }
    void outputReportLengthFromTheDescriptor()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(int, length);
        QCOMPARE(Hid::OutputReportLengthOf(descriptor), length);
    }

    void theRealBackendListsWithoutDevices()
    {
        // This machine may have no HID device at all; listing must still work.
        TnrHid hid;
        QVERIFY(hid.DeviceCount() >= 0);
        QCOMPARE(hid.OutputReportLength(), 0);
        // With nothing open, SendData returns false on the real backend too.
        QVERIFY(!hid.SendData("\0", 1));
    }
};

QTEST_GUILESS_MAIN(TestHid)
#include "tst_hid.moc"
