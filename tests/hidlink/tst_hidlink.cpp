/*
 * Exercises HidLink over a fake HID backend. Each case builds a fresh FakeHid, wraps it in a
 * TnrHid and hands that to a new HidLink. It then checks the output reports the fake records, the
 * first 21 bytes of OutStr, the memo lines, device selection and the clear-log timer. Reports go
 * out only once the TnrHid is active, through openLogger or through ConnectUSB with USBEnabled
 * set, but a command still fills OutStr before that. The event-word and store-flag functions are
 * checked on their own, with no device involved.
 */
#include "core/HidLink.h"
#include "hid/FakeHidBackend.h"
#include "platform/Exception.h"

#include <QtTest>
#include <cstring>

namespace {

// The exact product name that deviceMatching and nearMissesOfTheIdInLetterCase select a logger by,
// and that openLogger gives its device.
const QString kLogger = QStringLiteral("Dovra Load Safety System");

// The first length bytes of a report: its bytes, then zeros.
QByteArray padded(const QByteArray &bytes, int length) { return bytes.leftJustified(length, '\0', true); }

}  // namespace

class TestHidLink : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeHid> fake;
    // The link keeps a reference to this object, so it must outlive link; cleanup resets them in
    // that order.
    std::unique_ptr<TnrHid> hid;
    std::unique_ptr<HidLink> link;

    // One logger with the given output report length, opened.
    void openLogger(int outputLength)
    {
        // The arguments are path, vendor id, product id, product name and output report length. A
        // length of 0 gives a device that accepts no report bytes.
        fake->Add("/dev/hidraw0", 0x0471, 0x8006, kLogger, outputLength);
        // Opens the device, after which each command is written to the fake as one report.
        hid->SetActive(true);
    }

private slots:
    void init()
    {
        // init builds fake, then hid, then link, because each wraps the one before. The fake is
        // only replaced here, never reset in cleanup.
        fake = std::make_shared<FakeHid>();
        hid = MakeFakeHid(fake);
        link = std::make_unique<HidLink>(*hid);
    }
    void cleanup()
    {
        link.reset();
        hid.reset();
    }

    // Every command is tried at report lengths 0, 7, 21 and 64, giving 28 rows. The expected bytes
    // come from LogPos 0x1234, queryPos 0x0203 and a DvrIDPos left as constructed.
    void reports_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("bytes");  // bytes 0 to 6 of the report
        const struct {
            const char *name;
            const char *bytes;
        } commands[] = {
            {"GetDovraID", "00000404020000"},     {"GetBoardType", "00010300000000"},
            {"ClearLog", "00010200000000"},       {"QueryBtnClick", "00010112340000"},
            {"SendQuery page 1", "00010102030000"}, {"SendQuery page 2", "00010102030100"},
            {"download start", "00010100000000"},
        };
        for (const auto &c : commands)
            for (int length : {0, 7, 21, 64})
                QTest::addRow("%s, %d", c.name, length) << c.name << length << QByteArray::fromHex(c.bytes);
    }
    void reports()
    {
        QFETCH(QString, command);
        QFETCH(int, length);
        QFETCH(QByteArray, bytes);
        openLogger(length);
        // QueryBtnClick takes this value, and the row expects it high byte first at bytes 3 and 4
        // (12 34).
        link->LogPos = 0x1234;
        const std::uint16_t queryPos = 0x0203;
        if (command == "GetDovraID")
            link->GetDovraID();
        else if (command == "GetBoardType")
            link->GetBoardType();
        else if (command == "ClearLog")
            link->ClearLog();
        else if (command == "QueryBtnClick")
            link->QueryBtnClick();
        else if (command == "download start")
            link->StartDownloadRequest();
        else {
            // Only the "page 2" row sets LogPage2, which turns byte 5 from 00 into 01 while bytes
            // 3 and 4 stay 02 03.
            link->LogPage2 = command.endsWith("2");
            link->SendQuery(queryPos);
        }
        // A length of 0 sends nothing; every other length sends exactly one report of that length.
        QCOMPARE(fake->Reports(), length == 0 ? QList<QByteArray>{} : QList<QByteArray>{padded(bytes, length)});
        // OutStr holds the 7 command bytes and then zeros, at least up to byte 21, whatever the
        // report length.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(link->OutStr.data()), 21), padded(bytes, 21));
    }

    void commandRecordKeepsParametersLowByteFirst()
    {
        // 1026 is 0x0402. On a little-endian host the USBCmnd record stores it as 02 04, while
        // OutStr carries it as 04 02.
        link->DvrIDPos = 1026;
        link->GetDovraID();  // link never opened: nothing goes out, the record is still filled
        QVERIFY(fake->Reports().isEmpty());
        QByteArray image(7, '\0');
        std::memcpy(image.data(), &USBCmnd, 7);
        QCOMPARE(image.toHex(' '), QByteArray("00 00 04 02 04 00 00"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(link->OutStr.data()), 7).toHex(' '),
                 QByteArray("00 00 04 04 02 00 00"));
    }

    void deviceMatching_data()
    {
        QTest::addColumn<QStringList>("devices");  // "vid:pid:product"
        // No row lists ten devices, so an index of 9 can only mean no device was selected.
        QTest::addColumn<int>("selected");         // DeviceIndex afterwards; the start is 9
        QTest::newRow("none") << QStringList{"046d:c52b:USB Receiver", "0471:8007:Dovra"} << 9;
        QTest::newRow("one by id") << QStringList{"046d:c52b:USB Receiver", "0471:8006:Board"} << 1;
        QTest::newRow("one by name") << QStringList{"1234:0001:" + kLogger, "046d:c52b:USB Receiver"} << 0;
        QTest::newRow("two: the later kept") << QStringList{"0471:8006:A", "046d:c52b:x", "1234:0001:" + kLogger, "5:6:y"} << 2;
        // Matching by name is exact: letter case, a trailing blank or extra text after the name
        // all fail.
        QTest::newRow("name in other case") << QStringList{"1234:0001:dovra load safety system"} << 9;
        QTest::newRow("name with a trailing blank") << QStringList{"1234:0001:" + kLogger + " "} << 9;
        QTest::newRow("name inside a longer one") << QStringList{"1234:0001:" + kLogger + " 2"} << 9;
        // Both ids must match, so 0471 with product 8060 is passed over.
        QTest::newRow("other product id") << QStringList{"0471:8060:Board"} << 9;
    }
    void deviceMatching()
    {
        QFETCH(QStringList, devices);
        QFETCH(int, selected);
        for (int i = 0; i < devices.size(); ++i) {
            const QStringList f = devices[i].split(':');
            fake->Add(QStringLiteral("/dev/hidraw%1").arg(i), quint16(f[0].toUInt(nullptr, 16)),
                      quint16(f[1].toUInt(nullptr, 16)), f[2]);
        }
        // Set before each ConnectUSB so that an unchanged index shows that nothing matched.
        hid->SetDeviceIndex(9);

        // As shipped: nothing is opened, whatever matches.
        QCOMPARE(link->ConnectUSB(), QStringLiteral("USB Disabled"));
        QCOMPARE(hid->DeviceIndex(), selected);
        QVERIFY(!hid->Active());
        QCOMPARE(fake->opened, 0);

        // Enabled, the selected logger is the one opened.
        link->USBEnabled = true;
        hid->SetDeviceIndex(9);
        QCOMPARE(link->ConnectUSB(), QStringLiteral("USB Enabled"));
        // Only a match opens anything; with no match, ConnectUSB still returns "USB Enabled" but
        // leaves the link inactive.
        QCOMPARE(hid->Active(), selected != 9);
        if (selected != 9)
            QCOMPARE(fake->openPath, QStringLiteral("/dev/hidraw%1").arg(selected));
        link->DisconnectUSB();
        QVERIFY(!hid->Active());
    }

    // Neither device has the logger's vendor and product ids, so only the path can select one. The
    // selected index 1 shows that only the upper-case spelling counts.
    void nearMissesOfTheIdInLetterCase()
    {
        // The id is a case-sensitive part of the instance id; a path can carry a look-alike.
        fake->Add("/dev/vid_0471&pid_8006", 0x1234, 0x0001, "x");
        fake->Add("/dev/by-id/VID_0471&PID_8006", 0x1234, 0x0002, "y");
        hid->SetDeviceIndex(9);
        link->ConnectUSB();
        QCOMPARE(hid->DeviceIndex(), 1);
    }

    void anUnopenableLoggerRaisesFromConnect()
    {
        fake->Add("/dev/hidraw0", 0x0471, 0x8006, kLogger);
        // The fake refuses to open this path, so ConnectUSB with USBEnabled set throws EHidError.
        fake->refused << "/dev/hidraw0";
        link->USBEnabled = true;
        QVERIFY_THROWS_EXCEPTION(EHidError, link->ConnectUSB());
    }

    void memoLines_data()
    {
        // Each line lists as many bytes as the report has, each followed by a blank: 0 before any
        // open, and 22 for a 22-byte report (7 command bytes and 15 zeros).
        QTest::addColumn<int>("length");  // -1: never opened
        QTest::addColumn<QString>("line");
        QTest::newRow("never opened") << -1 << "HID TxData: 0 bytes [LogReq(1)] ";
        QTest::newRow("7") << 7 << "HID TxData: 7 bytes [LogReq(1)] 00 01 01 00 00 00 00 ";
        QTest::newRow("21") << 21 << "HID TxData: 21 bytes [LogReq(1)] 00 01 01 00 00 00 00 " + QString("00 ").repeated(14);
        QTest::newRow("22") << 22 << "HID TxData: 22 bytes [LogReq(1)] 00 01 01 00 00 00 00 " + QString("00 ").repeated(15);
    }
    void memoLines()
    {
        QFETCH(int, length);
        QFETCH(QString, line);
        if (length >= 0)
            openLogger(length);
        QCOMPARE(link->StartDownloadRequest(), line);
    }

    void memoBytesAreUpperCaseHex()
    {
        openLogger(7);
        // The memo shows this as "AB CD": upper-case hex, high byte first, like OutStr.
        link->DvrIDPos = 0xABCD;
        link->GetDovraID();
        QCOMPARE(link->LoadTxMemo("DvrID"), QStringLiteral("HID TxData: 7 bytes [DvrID] 00 00 04 AB CD 00 00 "));
    }

    void clearDisplaySequence()
    {
        openLogger(7);
        // The timer is on from creation: its first tick in state 0 switches it off.
        QVERIFY(!link->ClearLogStateMachine());
        QVERIFY(fake->Reports().isEmpty());

        // The state goes 0, then 1 on the click, then 2 on the next tick, and only that tick sends
        // the ClearLog report. A click while the state is not 0 returns false and changes nothing.
        QVERIFY(link->ClearLogGBClick());  // switch the timer on
        QCOMPARE(link->ClrLogState, 1);
        QVERIFY(!link->ClearLogGBClick());  // already under way
        QVERIFY(fake->Reports().isEmpty());

        QVERIFY(link->ClearLogStateMachine());
        QCOMPARE(link->ClrLogState, 2);
        QCOMPARE(fake->Reports(), QList<QByteArray>{QByteArray::fromHex("00010200000000")});

        // Nothing leaves state 2: the timer keeps ticking and later requests are ignored.
        for (int tick = 0; tick < 3; ++tick)
            QVERIFY(link->ClearLogStateMachine());
        QVERIFY(!link->ClearLogGBClick());
        QVERIFY(link->ClearLogStateMachine());
        QCOMPARE(link->ClrLogState, 2);
        QCOMPARE(fake->Reports().size(), 1);
    }

    // EventWordOf keeps the low 16 bits of the decimal text. So 65617 becomes 81, and -1 becomes
    // 65535.
    void eventWordDecoder_data()
    {
        // For 0x1008 (4104) the event is 8 and the type is 2, and 0x9008 (36872) gives the same
        // plus an error state of On. 0xFFFF gives event 255, type 15 and On, so the event comes
        // from the low byte and the error state from bit 15.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("eventStr");  // "-": label left as it was
        QTest::addColumn<QString>("errorState");
        QTest::newRow("81") << "81" << "81" << "0" << "Undefined!" << "Off";
        QTest::newRow("80") << "80" << "80" << "0" << "-" << "Off";
        QTest::newRow("0x1008") << "4104" << "8" << "2" << "-" << "Off";
        QTest::newRow("bit 15") << "36872" << "8" << "2" << "-" << "On";
        QTest::newRow("above 65535: low 16 bits") << "65617" << "81" << "0" << "Undefined!" << "Off";
        QTest::newRow("all bits") << "65535" << "255" << "15" << "Undefined!" << "On";
        QTest::newRow("negative") << "-1" << "255" << "15" << "Undefined!" << "On";
        QTest::newRow("blanks around") << " 81 " << "81" << "0" << "Undefined!" << "Off";
    }
    void eventWordDecoder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, event);
        QFETCH(QString, type);
        QFETCH(QString, eventStr);
        QFETCH(QString, errorState);
        bool state = false;
        LogEventRec_t rec;
        DecodeLogEventWord(EventWordOf(typed), state, rec);
        const EventWordLabels labels = EventLabelsOf(rec, state);
        QCOMPARE(labels.Event, event);
        QCOMPARE(labels.EventType, type);
        QCOMPARE(labels.EventStr.value_or("-"), eventStr);
        QCOMPARE(labels.ErrorState, errorState);
    }

    // Overflow raises here while 65617 is only cut to 16 bits: the 20-digit row is past the 64-bit
    // range.
    void textsThatAreNoNumberRaise_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
        QTest::newRow("decimal point") << "8.5";
        QTest::newRow("too long") << "99999999999999999999";
    }
    void textsThatAreNoNumberRaise()
    {
        QFETCH(QString, typed);
        QVERIFY_THROWS_EXCEPTION(EConvertError, EventWordOf(typed));
    }

    void storeFlagToggle()
    {
        bool flag = false;
        // Each call flips the flag and returns the label for its new value.
        QCOMPARE(ToggleStoreFlag(flag), QStringLiteral("Save 2 Database"));
        QVERIFY(flag);
        QCOMPARE(ToggleStoreFlag(flag), QStringLiteral("Database Disabled"));
        QVERIFY(!flag);
    }
};

// Runs the cases with a core application, since no case here shows a window.
QTEST_GUILESS_MAIN(TestHidLink)
#include "tst_hidlink.moc"
