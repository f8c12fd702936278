// A damaged database file (pages overwritten as a failing disk leaves them): whichever statement
// meets the damage names the file and says so, and from then on nothing is written to the file
// until it is opened again; a statement that rewrites the file's structure checks it whole first.
#include "platform/Exception.h"
#include "store/dataaccess/Connection.h"
#include "store/dataaccess/Query.h"
#include "store/dataaccess/Table.h"
#include "support/DatabaseFixture.h"
#include "support/DownloadTable.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <optional>

using DataAccess::Connection;
using DataAccess::DataSet;
using DataAccess::Query;

namespace {

const QString kMalformed = QStringLiteral("database disk image is malformed");

// The operator's text for a damaged file.
QString DamageText(const QString &file, const QString &reason)
{
    return QStringLiteral("The database file '%1' is damaged (%2).\n"
                          "The program writes nothing more to it. Restore the file from a backup copy, or "
                          "choose another database file with \"Load Database File\" in the \"DataBase\" menu.")
        .arg(QFileInfo(file).absoluteFilePath(), reason);
}

// A database of 40 downloads with 200 batch rows (the batch table over several pages).
QString FilledDatabase()
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/site.mdb"));
    DatabaseFixture::Fill(file, 40, 200);
    return file;
}

// Runs work; true when it failed as a damaged file, whose failure is then left in damage.
template <typename Work>
bool Damages(Work work, std::optional<EDatabaseDamaged> *damage = nullptr)
{
    try {
        work();
    } catch (const EDatabaseDamaged &e) {
        if (damage)
            damage->emplace(e);
        return true;
    } catch (const std::exception &e) {
        qWarning("not a damaged file: %s", e.what());
    }
    return false;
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

qint64 IndexCount(Connection &c, const QString &name)
{
    DataAccess::SqlStatement st = c.Prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"));
    st.Bind(1, name);
    return st.Step() ? st.ColumnInt64(0) : -1;
}

} // namespace

class TestDamagedFile : public QObject {
    Q_OBJECT
private slots:
    // Met at the open, by a table's rows or by a query's: the same failure, naming the file.
    void damageIsNamedWhereverItIsMet_data()
    {
        QTest::addColumn<QString>("damaged");  // "header" or a table
        QTest::addColumn<QString>("metBy");
        QTest::addColumn<QString>("reason");
        QTest::newRow("header, at the open") << "header" << "open" << "file is not a database";
        QTest::newRow("download table, its rows") << "DownloadReqTable" << "table" << kMalformed;
        QTest::newRow("batch table, a query") << "EventTable" << "query" << kMalformed;
        QTest::newRow("batch table, a count by its index stays") << "EventTable" << "count" << QString();
    }
    void damageIsNamedWhereverItIsMet()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, metBy);
        QFETCH(QString, reason);
        const QString file = FilledDatabase();
        if (damaged == QLatin1String("header"))
            DatabaseFixture::DamageHeader(file);
        else
            DatabaseFixture::DamageTable(file, damaged);
        Db db(file);
        Query query(&db.connection);
        const auto meet = [&] {
            db.connection.Open();
            if (metBy == QLatin1String("table")) {
                db.downloads.Open();
            } else {
                query.SQL().Add(metBy == QLatin1String("count") ? QStringLiteral("SELECT count(*) FROM EventTable")
                                                                : QStringLiteral("SELECT * FROM EventTable"));
                query.Open();
                while (!query.Eof())
                    query.Next();
            }
        };
        if (reason.isEmpty()) {
            meet();
            QCOMPARE(query.Fields(0)->AsInteger(), 200);
            QVERIFY(!db.connection.Damaged());
            return;
        }
        std::optional<EDatabaseDamaged> e;
        QVERIFY(Damages(meet, &e));
        QCOMPARE(e->Message(), DamageText(file, reason));
        QCOMPARE(e->ClassName(), QStringLiteral("EDatabaseDamaged"));
        QCOMPARE(e->FileName(), QFileInfo(file).absoluteFilePath());
        QCOMPARE(db.connection.Connected(), metBy != QLatin1String("open"));
        QCOMPARE(db.connection.Damaged(), metBy != QLatin1String("open"));
    }

    // Once the damage is known no write reaches the file, by a data set, a statement or a
    // transaction; reads of what is intact go on.
    void nothingIsWrittenOnceDamageIsMet()
    {
        const QString file = FilledDatabase();
        DatabaseFixture::DamageTable(file, QStringLiteral("EventTable"));
        Db db(file);
        db.connection.Open();
        Query batches(&db.connection);
        batches.SQL().Add(QStringLiteral("SELECT * FROM EventTable"));
        QVERIFY(Damages([&] { batches.Open(); }));
        QVERIFY(db.connection.Damaged());
        const QByteArray before = OnDisk(file);

        db.downloads.Open();
        QCOMPARE(db.downloads.RecordCount(), 40);
        db.downloads.Append();
        db.downloads.FieldByName(QStringLiteral("DovraID"))->SetValue(QStringLiteral("0044"));
        std::optional<EDatabaseDamaged> refused;
        QVERIFY(Damages([&] { db.downloads.Post(); }, &refused));
        QCOMPARE(refused->Message(), DamageText(file, kMalformed));
        QCOMPARE(db.downloads.GetState(), DataSet::dsInsert);  // kept for the operator to see
        db.downloads.Cancel();
        db.downloads.First();
        db.downloads.Edit();
        db.downloads.FieldByName(QStringLiteral("DovraID"))->SetValue(QStringLiteral("0045"));
        QVERIFY(Damages([&] { db.downloads.Post(); }));
        db.downloads.Cancel();
        QVERIFY(Damages([&] { db.downloads.Delete(); }));
        QVERIFY(Damages([&] { db.connection.Execute(QStringLiteral("DELETE FROM DownloadReqTable")); }));
        QVERIFY(Damages([&] { db.connection.Execute(QStringLiteral("CREATE TABLE Extra (Name TEXT)")); }));
        QVERIFY(Damages([&] { db.connection.BeginTransaction(); }));
        QVERIFY(!db.connection.InTransaction());

        QCOMPARE(OnDisk(file), before);
        QCOMPARE(db.downloads.RecordCount(), 40);
    }

    // The damage is known for the file as it was opened: a copy restored in its place and opened
    // again is written as usual.
    void restoredFileOpenedAgainIsWritten()
    {
        const QString file = FilledDatabase();
        const QString copy = file + QStringLiteral(".copy");
        QVERIFY(QFile::copy(file, copy));
        DatabaseFixture::DamageTable(file, QStringLiteral("DownloadReqTable"));
        Db db(file);
        db.connection.Open();
        QVERIFY(Damages([&] { db.downloads.Open(); }));
        db.connection.Close();
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(copy, file));

        db.connection.Open();
        QVERIFY(!db.connection.Damaged());
        db.AddDownload(QStringLiteral("0044"));
        QCOMPARE(db.downloads.RecordCount(), 41);
    }

    // A new index (as an older database gets at its open) or a dropped table is written only to a
    // file found whole; an index that is there already costs no check.
    void structureChangesCheckTheWholeFileFirst_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        const QString newIndex = QStringLiteral("CREATE INDEX DownloadReqTableDateTime ON DownloadReqTable (DateTime)");
        QTest::newRow("new index, damaged file") << true << newIndex << true;
        QTest::newRow("new index, whole file") << false << newIndex << false;
        QTest::newRow("dropped table, damaged file") << true << QStringLiteral("DROP TABLE EquipmentTable") << true;
        QTest::newRow("index there already, damaged file")
            << true << QStringLiteral("CREATE INDEX IF NOT EXISTS EventTableDownLoad ON EventTable (DownLoad)") << false;
    }
    void structureChangesCheckTheWholeFileFirst()
    {
        QFETCH(bool, damaged);
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        const QString file = FilledDatabase();
        if (damaged)
            DatabaseFixture::DamageTable(file, QStringLiteral("EventTable"));
        Db db(file);
        db.connection.Open();
        const QByteArray before = OnDisk(file);
        if (refused) {
            std::optional<EDatabaseDamaged> e;
            QVERIFY(Damages([&] { db.connection.Execute(sql); }, &e));
            QCOMPARE(e->Message(), DamageText(file, kMalformed));
            QCOMPARE(OnDisk(file), before);
            QCOMPARE(IndexCount(db.connection, QStringLiteral("EquipmentTable")), 1);
        } else {
            db.connection.Execute(sql);
        }
        QCOMPARE(IndexCount(db.connection, QStringLiteral("DownloadReqTableDateTime")),
                 qint64(sql.contains(QLatin1String("DownloadReqTableDateTime")) && !refused));
        QCOMPARE(db.connection.Damaged(), refused);
    }
};

QTEST_GUILESS_MAIN(TestDamagedFile)
#include "tst_damagedfile.moc"
