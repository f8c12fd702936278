// The HID command link and the debug page through the main window, with a played HID backend:
// the reports a click sends, the device choice, the memo lines, the timers, the clear-display
// sequence, the decoder, the store-flag toggle and the memo swap.
#include "core/LogRecords.h"
#include "hid/FakeHidBackend.h"
#include "mainwindow/HidLinkPage.h"
#include "mainwindow/LogImportPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "platform/Dialogs.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Ids that Plug and OpenLogger give the logger. connectAndDisconnectButtons also plugs a device
// with these ids under another name, and that one is not the device opened.
constexpr quint16 LoggerVid = 0x0471;
constexpr quint16 LoggerPid = 0x8006;
const QString LoggerName = QStringLiteral("Dovra Load Safety System");

// QByteArray::fromHex turns pairs of hex digits into bytes and skips characters that are not hex
// digits.
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QPlainTextEdit *Memo(const char *name)
{
    return Child<QPlainTextEdit>(name);
}

// Last line of a memo's text; each memo starts with its own name as its first line, as
// downloadStart and memoSwapAndClear check.
QString LastLine(const char *memo)
{
    return Memo(memo)->toPlainText().split(QLatin1Char('\n')).last();
}

// Field after the first " : " of a label's text, so "Event : 81" gives "81". section with one
// index returns that single field only.
QString Data(const char *label)
{
    return Child<QLabel>(label)->text().section(QStringLiteral(" : "), 1);
}

} // namespace

// init gives each test a fresh played backend, database file, window and data module; cleanup
// deletes them.
class TestHidLinkPage : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeHid> m_fake;
    QString m_dbFolder;

    // The link object inside the window's HID part; the tests set its LogPos, LogPage2 and
    // ClrLogState directly.
    HidLink &Link() { return MainFrm->HidLinkPart().Link(); }

    // A device plugged in: the component hears of it through its device watch.
    void Plug(const QString &path, quint16 vid, quint16 pid, const QString &product, int outputLength = 7)
    {
        // The default output length of 7 equals the seven command bytes each report in
        // reportsAtAClick starts with.
        m_fake->Add(path, vid, pid, product, outputLength);
        m_fake->changed();
    }

    // A logger with the given output report length, and the link opened to it as only a test can.
    void OpenLogger(int outputLength)
    {
        Plug(QStringLiteral("/dev/hidraw1"), LoggerVid, LoggerPid, LoggerName, outputLength);
        // USBEnabled is false after construction (theLinkStaysClosed checks it), and ConnectUSB
        // opens nothing while it is false, so it is set by hand.
        MainFrm->USBEnabled = true;
        MainFrm->HidLinkPart().ConnectUSB();
        // A failing QVERIFY returns only from this helper; the failure is recorded, but the
        // calling test carries on.
        QVERIFY(MainFrm->nrHid1->Active());
    }

private slots:
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        // The factory captures this and reads m_fake only when it is called, so each window's
        // backend gets the fake that init made for the current test.
        HidLinkPage::SetBackendFactory([this] { return std::make_unique<FakeHidBackend>(m_fake); });
    }
    void init()
    {
        m_fake = std::make_shared<FakeHid>();
        m_dbFolder = DatabaseFixture::TempDir();
        DatabaseFixture::MakeDatabase(m_dbFolder + QStringLiteral("/HVLLoggerDB.mdb"));
        Info->SetVariable(ivDATABASEPATH, m_dbFolder);
        Info->SetVariable(ivDATABASENAME, QStringLiteral("HVLLoggerDB.mdb"));
        UseMountTable(QString());

        // Answers any dialog the window or data module raises while starting, so none blocks init.
        ScriptedResponder quiet;
        MainFrm = new TMainFrm();
        MainFrm->FormCreate();
        dmDataBase = new TdmDataBase();
        // Gives the data module the text of the window's record field; downloadStart checks that
        // the new download row takes "KX-0042" from it.
        dmDataBase->ActiveDovraRecordText = [] { return Child<QLineEdit>("ActiveDovraRecord")->text(); };
        dmDataBase->DataModuleCreate(dmDataBase);
        QVERIFY(dmDataBase->L3ADOConnection->Connected());
    }
    void cleanup()
    {
        delete dmDataBase;
        dmDataBase = nullptr;
        delete MainFrm;
        MainFrm = nullptr;
        // The temporary database folder is removed only after the data module and window that used
        // it are deleted.
        QDir(m_dbFolder).removeRecursively();
    }

    // With USBEnabled false, no button click or handler opens the plugged logger or sends a
    // report, and the link page's controls stay hidden with their tab.
    void theLinkStaysClosed()
    {
        Plug(QStringLiteral("/dev/hidraw1"), LoggerVid, LoggerPid, LoggerName);
        QCOMPARE(MainFrm->USBEnabled, false);
        QCOMPARE(MainFrm->DvrIDPos, quint16(1026));
        MainFrm->HidLinkPart().ConnectUSB();  // the handler of ConnectBtn
        QCOMPARE(Child<QPushButton>("ConnectBtn")->text(), QStringLiteral("USB Disabled"));
        Child<QPushButton>("GetDovraIDBtn")->click();
        Child<QPushButton>("ReadBoardTypeGB")->click();
        MainFrm->HidLinkPart().DownloadBtnClick();
        QCOMPARE(m_fake->opened, 0);
        QVERIFY(m_fake->Reports().isEmpty());
        QVERIFY(!MainFrm->nrHid1->Active());
        // The controls stay hidden with their tab.
        QVERIFY(!Pages()->isTabVisible(Pages()->indexOf(Child("CalDataSHT"))));
        for (const char *name : {"ConnectBtn", "DisconnectBtn", "DownloadBtn", "StopDownLoadBTN", "GetDovraIDBtn"})
            QVERIFY2(Child(name)->isHidden(), name);
    }

    // Each command is run against output report lengths 0, 7 and 21, which gives 18 rows. first7
    // holds the seven bytes the report must start with.
    void reportsAtAClick_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("outputLength");
        QTest::addColumn<QByteArray>("first7");
        const QList<QPair<QString, QByteArray>> commands{
            {"Get Dovra ID", Hex("00000404020000")},
            {"Read Board Type", Hex("00010300000000")},
            {"Clear Logged Data", Hex("00010200000000")},
            {"Download", Hex("00010100000000")},
            {"log request at 0x1234, page 2", Hex("00010112340100")},
            {"log request at LogPos 0x0203", Hex("00010102030000")},
        };
        for (const auto &command : commands)
            for (int length : {0, 7, 21})
                QTest::addRow("%s, %d bytes", qPrintable(command.first), length) << command.first << length << command.second;
    }
    void reportsAtAClick()
    {
        QFETCH(QString, command);
        QFETCH(int, outputLength);
        QFETCH(QByteArray, first7);
        OpenLogger(outputLength);
        if (command == "Get Dovra ID") {
            Child<QPushButton>("GetDovraIDBtn")->click();
        } else if (command == "Read Board Type") {
            Child<QPushButton>("ReadBoardTypeGB")->click();
        } else if (command == "Clear Logged Data") {
            Child<QPushButton>("ClearLogGB")->click();
            // The click only starts the clear sequence; calling the timer's handler once stands
            // for its next tick, which sends the report.
            MainFrm->ClrLogTimerTimer();  // its next tick
        } else if (command == "Download") {
            MainFrm->HidLinkPart().DownloadBtnClick();
        } else if (command.contains("page 2")) {
            // LogPage2 and LogPos are set on the link before the query, so the report carries
            // them.
            Link().LogPage2 = true;
            Link().SendQuery(0x1234);
        } else {
            Link().LogPos = 0x0203;
            Link().QueryBtnClick();
        }
        const QList<QByteArray> sent = m_fake->Reports();
        if (outputLength == 0) {
            // A device with output length 0 gets no report at all.
            QVERIFY(sent.isEmpty());  // a device without output reports gets none
            return;
        }
        QCOMPARE(sent.size(), 1);
        // The report is the seven command bytes padded with zero bytes up to the device's output
        // length. For 21, that is 7 bytes plus 14 zeros.
        QCOMPARE(sent[0], first7 + QByteArray(outputLength - 7, '\0'));
    }

    // The matching rules are the link's (tests/hidlink); here, that the window's buttons reach them.
    void connectAndDisconnectButtons()
    {
        // Three devices: the logger's ids with another name, an unrelated receiver, and other ids
        // with the logger's name. After the first click DeviceIndex is 2, and after the second the
        // open path is hidraw2.
        Plug(QStringLiteral("/dev/hidraw0"), LoggerVid, LoggerPid, QStringLiteral("A"));
        Plug(QStringLiteral("/dev/hidraw1"), 0x046d, 0xc52b, QStringLiteral("Receiver"));
        Plug(QStringLiteral("/dev/hidraw2"), 0x1234, 0x0001, LoggerName);
        auto *connect = Child<QPushButton>("ConnectBtn");
        auto *disconnect = Child<QPushButton>("DisconnectBtn");
        connect->setEnabled(true);
        disconnect->setEnabled(true);
        // While USBEnabled is false the click picks a device and sets the caption to "USB
        // Disabled", but it opens nothing.
        connect->click();
        QCOMPARE(connect->text(), QStringLiteral("USB Disabled"));
        QCOMPARE(MainFrm->nrHid1->DeviceIndex(), 2);
        QCOMPARE(m_fake->opened, 0);
        // Switched on (only a test can): the later logger is the one open.
        MainFrm->USBEnabled = true;
        connect->click();
        QCOMPARE(connect->text(), QStringLiteral("USB Enabled"));
        QCOMPARE(m_fake->openPath, QStringLiteral("/dev/hidraw2"));
        disconnect->click();
        QVERIFY(!MainFrm->nrHid1->Active());
    }

    void aDeviceThatCannotOpenLeavesTheCaption()
    {
        Plug(QStringLiteral("/dev/hidraw1"), LoggerVid, LoggerPid, LoggerName);
        // A path in refused makes the fake's open fail for that device.
        m_fake->refused << QStringLiteral("/dev/hidraw1");
        MainFrm->USBEnabled = true;
        Child<QPushButton>("ConnectBtn")->setEnabled(true);
        Child<QPushButton>("ConnectBtn")->click();  // the error ends at the exception event
        // The caption stays "&Connect" because the open failed before the handler could change it.
        QCOMPARE(Child<QPushButton>("ConnectBtn")->text(), QStringLiteral("&Connect"));
    }

    void downloadStart_data()
    {
        QTest::addColumn<int>("outputLength");  // -1: never opened
        QTest::addColumn<QString>("line");
        QTest::newRow("never opened") << -1 << "HID TxData: 0 bytes [LogReq(1)] ";
        QTest::newRow("7 bytes") << 7 << "HID TxData: 7 bytes [LogReq(1)] 00 01 01 00 00 00 00 ";
        // Each byte is written as " xx" after the label, ending with a space. For 21 bytes, the
        // fourteen padding zeros follow the seven command bytes.
        QTest::newRow("21 bytes") << 21 << "HID TxData: 21 bytes [LogReq(1)] 00 01 01 00 00 00 00"
                                           + QString(" 00").repeated(14) + " ";
    }
    void downloadStart()
    {
        QFETCH(int, outputLength);
        QFETCH(QString, line);
        if (outputLength >= 0)
            OpenLogger(outputLength);
        // The query timer, started when the window is built, ticks once and stops; waiting for
        // that keeps its tick from sending a report during the test.
        QTRY_VERIFY(!MainFrm->USBQueryTimer->isActive());
        Child<QLineEdit>("ActiveDovraRecord")->setText(QStringLiteral("KX-0042"));
        dmDataBase->BtchRec.Customer.Assign("Gravel");
        dmDataBase->BtchRec.NoOfBuckets = 5;
        Link().LogPage2 = true;
        Link().LogPos = 9;
        // Left from an earlier read: the counters and flags of the batch reading.
        MainFrm->ImportPart().Reader().DwnldRecrd = 7;
        MainFrm->ImportPart().Reader().FullRecord.fill(1);
        const int rows = dmDataBase->L3DownLoadTbl->RecordCount();

        MainFrm->HidLinkPart().DownloadBtnClick();

        QCOMPARE(MainFrm->ImportPart().DwnldRecrd(), 0);
        QCOMPARE(MainFrm->ImportPart().Reader().FullRecord, (std::array<std::uint8_t, 9>{}));

        // One new download row, with the DovraID field taken from the record field through the
        // data module.
        QCOMPARE(dmDataBase->L3DownLoadTbl->RecordCount(), rows + 1);
        QCOMPARE(dmDataBase->L3DownLoadTbl->FieldByName("DovraID")->AsString(), QStringLiteral("KX-0042"));
        // The batch's customer and truck are reset to "-- ** --".
        QCOMPARE(dmDataBase->BtchRec.Customer.Bytes(), QByteArray("-- ** --"));
        QCOMPARE(dmDataBase->BtchRec.Truck.Bytes(), QByteArray("-- ** --"));
        QCOMPARE(int(dmDataBase->BtchRec.NoOfBuckets), 0);   // a copy: the batch is packed
        QCOMPARE(Link().LogPos, 0);
        QCOMPARE(Link().LogPage2, false);
        // USBState is 1 while the download runs; DownLoadStopGBClick at the end returns it to 0.
        QCOMPARE(USBState, 1);
        QCOMPARE(LastLine("TxMemo"), line);
        QCOMPARE(Memo("TxMemo")->toPlainText().split('\n').first(), QStringLiteral("TxMemo"));
        QVERIFY(!Child("DownloadBtn")->isEnabled());
        QCOMPARE(Child<QLabel>("LoggedEntriesLabel")->text(), QStringLiteral("DownLoading Record :-"));
        // One request only: the next tick switches the timer off and nothing follows.
        QVERIFY(MainFrm->USBQueryTimer->isActive());
        QTRY_VERIFY(!MainFrm->USBQueryTimer->isActive());
        // Only one request goes out, and none at all when the device has no output reports or was
        // never opened.
        QCOMPARE(m_fake->Reports().size(), outputLength > 0 ? 1 : 0);
        MainFrm->HidLinkPart().DownLoadStopGBClick();
        QCOMPARE(USBState, 0);
    }

    void unitIdRequest()
    {
        OpenLogger(7);
        QTRY_VERIFY(!MainFrm->USBQueryTimer->isActive());
        Child<QLineEdit>("ActiveDovraRecord")->setText(QStringLiteral("old"));
        Child("DownloadBtn")->setEnabled(true);
        Child<QPushButton>("GetDovraIDBtn")->click();
        // Asking for the unit id clears the record field, sets USBState to 1, starts the query
        // timer, disables Download and sends exactly one report.
        QCOMPARE(Child<QLineEdit>("ActiveDovraRecord")->text(), QString());
        QCOMPARE(USBState, 1);
        QVERIFY(MainFrm->USBQueryTimer->isActive());
        QVERIFY(!Child("DownloadBtn")->isEnabled());
        QCOMPARE(m_fake->Reports(), QList<QByteArray>{Hex("00000404020000")});
    }

    void timersTickOnce()
    {
        // All three timers are running right after the window is built.
        for (QTimer *timer : {MainFrm->USBConnectTimer, MainFrm->USBQueryTimer, MainFrm->ClrLogTimer})
            QVERIFY2(timer->isActive(), qPrintable(timer->objectName()));
        QSignalSpy connectTicks(MainFrm->USBConnectTimer, &QTimer::timeout);
        QSignalSpy queryTicks(MainFrm->USBQueryTimer, &QTimer::timeout);
        QSignalSpy clearTicks(MainFrm->ClrLogTimer, &QTimer::timeout);
        // The connect timer is the slowest, so this waits up to 5 s for it to stop. The extra 400
        // ms gives any second tick time to arrive before the counts show exactly one tick each.
        QTRY_VERIFY_WITH_TIMEOUT(!MainFrm->USBConnectTimer->isActive(), 5000);
        QTest::qWait(400);
        QCOMPARE(connectTicks.count(), 1);
        QCOMPARE(queryTicks.count(), 1);
        QCOMPARE(clearTicks.count(), 1);
        QVERIFY(!MainFrm->USBQueryTimer->isActive());
        QVERIFY(!MainFrm->ClrLogTimer->isActive());
        QCOMPARE(ClrLogState, 0);
    }

    void clearDisplayOverTicks()
    {
        OpenLogger(7);
        // Lets the startup tick of the clear timer pass so the sequence starts from state 0.
        QTRY_VERIFY(!MainFrm->ClrLogTimer->isActive());
        QCOMPARE(ClrLogState, 0);
        // The menu item is bound too; only its hidden, disabled state keeps the operator from it.
        Child<QAction>("ClearDisplayUnit")->setEnabled(true);
        Child<QAction>("ClearDisplayUnit")->trigger();
        QCOMPARE(ClrLogState, 1);
        // The link reads the window's ClrLogState, so both show the same value.
        QCOMPARE(Link().ClrLogState, 1);  // one state, the window's
        QVERIFY(MainFrm->ClrLogTimer->isActive());
        // The trigger itself sends nothing; the clear report goes out on a later tick, when the
        // state reaches 2.
        QVERIFY(m_fake->Reports().isEmpty());

        QTRY_COMPARE(ClrLogState, 2);
        QCOMPARE(m_fake->Reports(), QList<QByteArray>{Hex("00010200000000")});
        // Stuck in state 2: ticking on, sending nothing, later requests ignored.
        QSignalSpy ticks(MainFrm->ClrLogTimer, &QTimer::timeout);
        // The spy counts ticks from here on; the ClearLogGB click made in state 2 changes neither
        // the state nor the number of reports.
        QTRY_VERIFY(ticks.count() >= 2);
        Child<QPushButton>("ClearLogGB")->click();
        QTRY_VERIFY(ticks.count() >= 4);
        QCOMPARE(ClrLogState, 2);
        QVERIFY(MainFrm->ClrLogTimer->isActive());
        QCOMPARE(m_fake->Reports().size(), 1);
    }

    void eventWordDecoder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("eventStr");
        QTest::addColumn<QString>("errorState");
        // The rows fit this reading: the event is the low byte, the type is bits 11–13, bit 15
        // sets the error state, and input above 65535 keeps its low 16 bits. For example, 0x9008
        // gives event 8, type 2 and "On"; 0x17FF gives event 255, type 2, with bits 10–8 unused;
        // 0x10051 gives 0x51, which is 81.
        QTest::newRow("81: undefined") << "81" << "81" << "0" << "Undefined!" << "Off";
        QTest::newRow("80: label kept") << "80" << "80" << "0" << "Data" << "Off";
        QTest::newRow("bit 15: on") << QString::number(0x9008) << "8" << "2" << "Data" << "On";
        QTest::newRow("bits 10-8 lost") << QString::number(0x17FF) << "255" << "2" << "Undefined!" << "Off";
        QTest::newRow("above 65535: low 16 bits") << QString::number(0x10051) << "81" << "0" << "Undefined!" << "Off";
    }
    void eventWordDecoder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, event);
        QFETCH(QString, type);
        QFETCH(QString, eventStr);
        QFETCH(QString, errorState);
        // The word is typed in decimal, so hex rows are converted with QString::number.
        Child<QLineEdit>("USBDat1EDT")->setText(typed);
        Child<QPushButton>("GetLogEventGB")->click();
        QCOMPARE(Data("EventLBL"), event);
        QCOMPARE(Data("EventTypeLBL"), type);
        QCOMPARE(Data("EventStrLBL"), eventStr);
        QCOMPARE(Data("ErrorStateLBL"), errorState);
        QCOMPARE(Child<QLabel>("EventLBL")->text(), QStringLiteral("Event : ") + event);
    }

    void aWordThatIsNoNumberChangesNothing()
    {
        Child<QLineEdit>("USBDat1EDT")->setText(QStringLiteral("12a"));
        Child<QPushButton>("GetLogEventGB")->click();  // the error ends at the exception event
        // The handler fails at the parse, so the label keeps its initial "Event : Data".
        QCOMPARE(Child<QLabel>("EventLBL")->text(), QStringLiteral("Event : Data"));
    }

    void storeFlagToggle()
    {
        auto *button = Child<QPushButton>("SaveToDataBaseGB");
        QCOMPARE(button->text(), QStringLiteral("Database Disabled"));
        // Starting from "Database Disabled", the clicks alternate the caption; LogToDataBase is
        // true only while it reads "Save 2 Database".
        const QStringList captions{"Save 2 Database", "Database Disabled", "Save 2 Database"};
        for (const QString &caption : captions) {
            button->click();
            QCOMPARE(button->text(), caption);
            QCOMPARE(MainFrm->LogToDataBase, caption == QLatin1String("Save 2 Database"));
        }
    }

    void memoSwapAndClear()
    {
        QVERIFY(!Memo("RxMemo")->isHidden());
        QVERIFY(Memo("TxMemo")->isHidden());
        QCOMPARE(Memo("RxMemo")->toPlainText(), QStringLiteral("RxMemo"));
        // The memos' own shown state swaps while their page stays hidden.
        QTest::mouseDClick(Memo("RxMemo")->viewport(), Qt::LeftButton);
        QVERIFY(Memo("RxMemo")->isHidden());
        QVERIFY(!Memo("TxMemo")->isHidden());
        QTest::mouseDClick(Memo("TxMemo")->viewport(), Qt::LeftButton);
        QVERIFY(!Memo("RxMemo")->isHidden());
        QVERIFY(Memo("TxMemo")->isHidden());

        MainFrm->HidLinkPart().LoadTxMemo(QStringLiteral("BoardType"));
        // With no device open, LoadTxMemo logs a line of 0 bytes with its label.
        QCOMPARE(LastLine("TxMemo"), QStringLiteral("HID TxData: 0 bytes [BoardType] "));
        // This button empties both memos, including the name line each starts with.
        Child<QPushButton>("AdvGlowButton1")->click();
        QCOMPARE(Memo("RxMemo")->toPlainText(), QString());
        QCOMPARE(Memo("TxMemo")->toPlainText(), QString());
    }

    void deviceChangesReachTheComponentThroughTheWindow()
    {
        auto *box = Child<QComboBox>("nrDeviceBox1");
        QCOMPARE(MainFrm->nrHid1->DeviceCount(), 0);
        QCOMPARE(box->count(), 0);
        // enumerated counts the fake's enumerations; one arrival causes exactly one
        // re-enumeration, and the combo box follows the device count.
        const int enumerated = m_fake->enumerated;
        m_fake->Arrive(QStringLiteral("/dev/hidraw4"), LoggerVid, LoggerPid, LoggerName);
        QCOMPARE(m_fake->enumerated, enumerated + 1);
        QCOMPARE(MainFrm->nrHid1->DeviceCount(), 1);
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->itemText(0), LoggerName);
        m_fake->Leave(QStringLiteral("/dev/hidraw4"));
        QCOMPARE(MainFrm->nrHid1->DeviceCount(), 0);
        QCOMPARE(box->count(), 0);
        // The window's own message handler does the same.
        m_fake->Add(QStringLiteral("/dev/hidraw5"), 0x046d, 0xc52b, QStringLiteral("Receiver"));
        TMessage msg;
        MainFrm->WMDeviceChange(msg);
        QCOMPARE(box->itemText(0), QStringLiteral("Receiver"));
    }

    void closingTheWindowClosesTheLink()
    {
        OpenLogger(7);
        // Bytes received after opening reach no handler, so RxMemo keeps only its name line.
        m_fake->Receive(Hex("0102030405"));  // read on the component's thread, processed by nothing
        QTest::qWait(100);
        QCOMPARE(Memo("RxMemo")->toPlainText(), QStringLiteral("RxMemo"));
        MainFrm->close();
        QVERIFY(!MainFrm->nrHid1->Active());
    }

    void aPulledDeviceClosesTheLink()
    {
        OpenLogger(7);
        // Pulling the device closes the link without any call from the test; after that,
        // ReadBoardType sends nothing.
        m_fake->Pull();
        QTRY_VERIFY(!MainFrm->nrHid1->Active());
        Child<QPushButton>("ReadBoardTypeGB")->click();
        QVERIFY(m_fake->Reports().isEmpty());
    }
};

QTEST_MAIN(TestHidLinkPage)
#include "tst_hidlinkpage.moc"
