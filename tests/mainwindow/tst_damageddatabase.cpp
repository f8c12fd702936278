// A damaged database file in the running program: one error box naming the file at start, not
// one for every repaint of the grid; one box for each later action that meets the damage
// (adding a unit, loading the file again), and nothing more written to the file.
#include "mainwindow/DamagedDatabaseNotice.h"
#include "mainwindow/EditSerial.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "platform/Dialogs.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "store/dataaccess/Connection.h"
#include "support/DatabaseFixture.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <memory>

namespace {

const QString kMalformed = QStringLiteral("database disk image is malformed");

QString DamageText(const QString &file, const QString &reason)
{
    return QStringLiteral("The database file '%1' is damaged (%2).\n"
                          "The program writes nothing more to it. Restore the file from a backup copy, or "
                          "choose another database file with \"Load Database File\" in the \"DataBase\" menu.")
        .arg(QFileInfo(file).absoluteFilePath(), reason);
}

// What the file holds on disk, its journal included (made empty by the first read when missing).
QByteArray OnDisk(const QString &file)
{
    QByteArray bytes;
    for (const QString &path : {file, file + QStringLiteral("-wal")}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll();
    }
    return bytes;
}

// The window repaints (as after a box closed, or on the operator's scrolling) without any input.
void Repaints()
{
    for (int i = 0; i < 5; ++i) {
        for (const char *grid : {"EventDBGrid", "UnitRegisterSG"})
            Child<QTableView>(grid)->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}

QToolButton *UnitButton(const char *name)
{
    return MainFrm->findChild<QToolButton *>(QStringLiteral("UnitRegisterNavigator") + QLatin1String(name));
}

// "+" on the unit register, the serial number typed and "Add" clicked.
void AddUnit(const QString &serial)
{
    QTimer::singleShot(0, SerialNumberFRM, [serial] {
        auto *edit = SerialNumberFRM->findChild<QLineEdit *>(QStringLiteral("SerialNumEDT"));
        edit->selectAll();
        QTest::keyClicks(edit, serial);
        QTest::mouseClick(SerialNumberFRM->findChild<QPushButton *>(QStringLiteral("AddTestGB")), Qt::LeftButton);
    });
    QTest::mouseClick(UnitButton("Insert"), Qt::LeftButton);
}

} // namespace

class TestDamagedDatabase : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;
    QString m_file;

    // The program started on file, as its entry starts it.
    void Start(const QString &file)
    {
        Info->SetVariable(ivDATABASEPATH, QFileInfo(file).absolutePath());
        Info->SetVariable(ivDATABASENAME, QFileInfo(file).fileName());
        CreateForms();
        ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        Repaints();
    }

private slots:
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        UseMountTable(QString());
    }
    void init()
    {
        m_file = DatabaseFixture::MakeProgramDatabase();
        DatabaseFixture::Fill(m_file, 20, 400);
        DatabaseFixture::Exec(m_file, QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) "
                                                     "VALUES ('1000', 'Loader One')"));
        m_dialogs = std::make_unique<ScriptedResponder>();
    }
    void cleanup()
    {
        DestroyForms();
        m_dialogs.reset();
    }

    void damagedFileIsToldOnceAtStart_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("after");   // the boxes that follow the one about the damage
        QTest::newRow("header: no connection")
            << "header" << "file is not a database" << QStringList{QStringLiteral("Connection to DataBase Failed")};
        QTest::newRow("download table") << "DownloadReqTable" << kMalformed << QStringList();
        QTest::newRow("batch table") << "EventTable" << kMalformed << QStringList();
        QTest::newRow("unit table") << "EquipmentTable" << kMalformed << QStringList();
    }
    void damagedFileIsToldOnceAtStart()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, reason);
        QFETCH(QStringList, after);
        if (damaged == QLatin1String("header"))
            DatabaseFixture::DamageHeader(m_file);
        else
            DatabaseFixture::DamageTable(m_file, damaged);

        Start(m_file);

        QCOMPARE(m_dialogs->Texts(), QStringList{DamageText(m_file, reason)} + after);
        QCOMPARE(m_dialogs->Records()[0].type, MsgDlgType::Error);
        QCOMPARE(m_dialogs->Records()[0].buttons, MsgDlgButtons(mbOK));
    }

    // Each later action that meets the damage gets its box once, however often it meets it, with
    // what was not stored; the file is not written.
    void laterActionsAreToldOnceEach()
    {
        DatabaseFixture::DamageTable(m_file, QStringLiteral("EventTable"));
        Start(m_file);
        QCOMPARE(m_dialogs->Texts(), QStringList{DamageText(m_file, kMalformed)});
        m_dialogs->Clear();
        const QByteArray before = OnDisk(m_file);
        QTest::mouseClick(Pages()->tabBar(), Qt::LeftButton, {},
                          Pages()->tabBar()->tabRect(Pages()->indexOf(Child("UnitRegisterSHT"))).center());

        for (int attempt = 0; attempt < 2; ++attempt) {
            AddUnit(QStringLiteral("0044"));
            Repaints();
            QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("Unit Serial Number \"0044\" was not stored:\n")
                                                     + DamageText(m_file, kMalformed)});
            QCOMPARE(m_dialogs->Records()[0].type, MsgDlgType::Error);
            m_dialogs->Clear();
        }
        QCOMPARE(OnDisk(m_file), before);
        QCOMPARE(dmDataBase->L3EquipmentTbl->RecordCount(), 1);
    }

    // The rule itself: a damage met again and again in one action (each repaint of a grid that
    // shows damaged rows) is told once; the operator's next key or click is a new action, but not
    // one in a dialog that the action opened; a box that the handler showed with the same text
    // counts as the telling.
    void oneBoxPerAction()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DamagedDatabaseNotice notice;
        const EDatabaseDamaged damage(QStringLiteral("/data/Site.mdb"), kMalformed, 11);
        const auto meet = [&](int times) {
            for (int i = 0; i < times; ++i)
                notice.Tell(damage);
            QCoreApplication::processEvents();
        };

        const QString other = QStringLiteral("Connection to DataBase Failed");
        meet(3);
        Dialogs::MessageDlg(other, MsgDlgType::Warning, mbOK);
        meet(2);
        QCOMPARE(m_dialogs->Texts(), (QStringList{damage.Message(), other}));

        QTest::keyClick(&window, Qt::Key_Down);
        meet(3);
        QCOMPARE(m_dialogs->Texts(), (QStringList{damage.Message(), other, damage.Message()}));

        m_dialogs->Clear();
        QTest::mouseClick(&window, Qt::LeftButton);
        const QString printing = QStringLiteral("Printing failed:\n") + damage.Message();
        Dialogs::MessageDlg(printing, MsgDlgType::Error, mbOK);
        meet(2);
        QCOMPARE(m_dialogs->Texts(), QStringList{printing});

        // Keys in a dialog that the action opened belong to that action.
        QDialog dialog(&window);
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClick(&dialog, Qt::Key_Tab);
            meet(2);
            dialog.accept();
        });
        dialog.exec();
        QCOMPARE(m_dialogs->Texts(), QStringList{printing});
    }

    // "Load Database File" on a file whose damage shows at its open: the handler's own box names
    // it, and the exception event does not say it again.
    void loadingADamagedFileNamesItOnce()
    {
        Start(m_file);
        QVERIFY(m_dialogs->Records().isEmpty());
        const QString damaged = DatabaseFixture::TempDir() + QStringLiteral("/Damaged.mdb");
        QVERIFY(QFile::copy(m_file, damaged));
        DatabaseFixture::DamageHeader(damaged);

        QTimer::singleShot(0, MainFrm, [damaged] {
            MainFrm->RegistryBrowse->selectFile(damaged);
            static_cast<QDialog *>(MainFrm->RegistryBrowse)->accept();
        });
        Child<QTableView>("EventDBGrid")->setFocus();
        QTest::keyClick(Child<QTableView>("EventDBGrid"), Qt::Key_F10);
        auto *menu = Child<QMenu>("DataBase1");
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_L);
        Repaints();

        QCOMPARE(m_dialogs->Records().size(), 1);
        QVERIFY2(m_dialogs->Texts()[0].contains(DamageText(damaged, QStringLiteral("file is not a database"))),
                 qPrintable(m_dialogs->Texts()[0]));
        QCOMPARE(Info->ReturnVariable(ivDATABASENAME).toString(), QFileInfo(m_file).fileName());
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestDamagedDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_damageddatabase.moc"
