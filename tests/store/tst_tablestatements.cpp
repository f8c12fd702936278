// The table statements: their lines, and that the tables they make (and the shipped empty
// database) are the ones the data module opens.
#include "store/DB_Func.h"
#include "store/L3Data.h"
#include "support/DatabaseFixture.h"

#include <QFile>
#include <QtTest>

using DataAccess::Query;

class TestTableStatements : public QObject {
    Q_OBJECT
private slots:
    void namesAndFields();
    void statementLines_data();
    void statementLines();
    void nullListIsLeftAlone();
    void createdTablesHoldTheDataModulesColumns_data();
    void createdTablesHoldTheDataModulesColumns();
    void columnDefinitionFound_data();
    void columnDefinitionFound();
};

void TestTableStatements::namesAndFields()
{
    // Indexes 0, 1 and 2 are also the table numbers that CreateTableSQL and PrintOrderIndexSQL
    // take.
    QCOMPARE(TableNames[0], QStringLiteral("DownloadReqTable"));
    QCOMPARE(TableNames[1], QStringLiteral("EquipmentTable"));
    QCOMPARE(TableNames[2], QStringLiteral("EventTable"));
    const QStringList fields(EventTableFields.begin(), EventTableFields.end());
    // The eleven event columns in their declared order.
    QCOMPARE(fields, (QStringList{"DownLoad", "DovraType", "DateTime", "Product", "StartWeight", "ResetWeight",
                                  "TruckID", "NoOfBuckets", "TotalWeight", "EndDateTime", "ErrorCode"}));
}

void TestTableStatements::statementLines_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("lines");
    // A count is the opening line, one line per column and the closing " ) "; for units that is 1
    // + 6 + 1 = 8.
    QTest::newRow("downloads") << 0 << "CREATE TABLE DownloadReqTable (" << 7;
    QTest::newRow("units") << 1 << "CREATE TABLE EquipmentTable (" << 8;
    QTest::newRow("batches") << 2 << "CREATE TABLE EventTable (" << 19;
    // A number past the last table yields no lines at all.
    QTest::newRow("no such table") << 3 << "" << 0;
}

void TestTableStatements::statementLines()
{
    QFETCH(int, table);
    QFETCH(QString, first);
    QFETCH(int, lines);
    // Pre-filled so the size check proves CreateTableSQL clears the list before filling it,
    // including for table 3, which leaves it empty.
    QStringList sql{QStringLiteral("left over"), QStringLiteral("lines")};
    CreateTableSQL(std::uint8_t(table), &sql);
    QCOMPARE(sql.size(), lines);
    if (!lines)
        return;
    QCOMPARE(sql.first(), first);
    QCOMPARE(sql.last(), QStringLiteral(" ) "));
    // Column lines lead with their comma: the first has none and every later one starts with one,
    // so the pieces join with no trailing comma.
    QVERIFY(!sql[1].startsWith(u','));
    for (int i = 2; i < sql.size() - 1; ++i)
        QVERIFY2(sql[i].startsWith(u','), qPrintable(sql[i]));
}

void TestTableStatements::nullListIsLeftAlone()
{
    // A null list is allowed and ignored.
    CreateTableSQL(0, nullptr);  // no crash, nothing to fill
    QStringList units;
    CreateTableSQL(1, &units);
    // Joined with nothing between them, the eight units lines form one statement; SerialNumber
    // alone compares without regard to case.
    QCOMPARE(units.join(QString()), QStringLiteral(
        "CREATE TABLE EquipmentTable (SerialNumber VARCHAR(15) COLLATE NOCASE ,Description VARCHAR(50) ,PlantNum VARCHAR(50) "
        ",RegNum VARCHAR(50) ,Features VARCHAR(50) ,PhoneNum VARCHAR(50) ) "));
}

void TestTableStatements::createdTablesHoldTheDataModulesColumns_data()
{
    QTest::addColumn<bool>("shipped");
    QTest::newRow("made by the table check's statements") << false;
    QTest::newRow("the empty database beside the program") << true;
}

void TestTableStatements::createdTablesHoldTheDataModulesColumns()
{
    QFETCH(bool, shipped);
    const QString dir = DatabaseFixture::TempDir();
    QString file = dir + QStringLiteral("/HVLLoggerDB.mdb");
    TdmDataBase dm;
    if (shipped) {
        // The shipped file comes from the build's bin folder and is copied first, so the test
        // never opens the built file itself.
        const QString built = qEnvironmentVariable("HV_BUILD_DIR") + QStringLiteral("/bin/HVLLoggerDB.mdb");
        QVERIFY2(QFile::exists(built), qPrintable(built));
        QVERIFY(QFile::copy(built, file));
        dm.OpenDBConnection(file);
    } else {
        // A database without tables; the table check runs each statement through TablesQuery.
        DatabaseFixture::MakeDatabase(file);
        // Every table is dropped, so only the statements below can make them.
        for (const QString &t : TableNames)
            DatabaseFixture::Exec(file, QStringLiteral("DROP TABLE ") + t);
        dm.OpenDBConnection(file);
        // For each table the create statement runs, then its print-order index, each as its own
        // statement because the list is cleared before the index line goes in.
        for (std::uint8_t i = 0; i < 3; ++i) {
            QStringList lines;
            CreateTableSQL(i, &lines);
            dm.TablesQuery->SQL().Clear();
            dm.TablesQuery->SQL().Assign(lines);
            dm.TablesQuery->ExecSQL();
            dm.TablesQuery->SQL().Clear();
            dm.TablesQuery->SQL().Add(PrintOrderIndexSQL[i]);
            dm.TablesQuery->ExecSQL();
        }
        dm.TablesQuery->SQL().Clear();
        // The event table's extra index comes from a separate statement after the loop.
        dm.TablesQuery->SQL().Add(EventTableIndexSQL);
        dm.TablesQuery->ExecSQL();
    }
    QStringList names;
    dm.L3ADOConnection->GetTableNames(names);
    // Only the three tables are reported, not SQLite's own sqlite_sequence.
    QCOMPARE(names, (QStringList{"DownloadReqTable", "EquipmentTable", "EventTable"}));
    dm.L3HalvernEventTbl->Open();
    dm.L3EquipmentTbl->Open();
    dm.L3EventTbl->Close();
    // Serial numbers stay text, leading zeros and all.
    dm.L3EquipmentTbl->Insert();
    dm.L3EquipmentTbl->FieldByName(QStringLiteral("SerialNumber"))->SetValue(QStringLiteral("0042"));
    dm.L3EquipmentTbl->Post();
    dm.L3EquipmentTbl->Close();
    dm.L3EquipmentTbl->Open();
    // Locate finds "0042" after the reopen, so the leading zeros survived the round trip.
    QVERIFY(dm.L3EquipmentTbl->Locate(QStringLiteral("SerialNumber"), QStringLiteral("0042")));
    // Downloads are numbered by the engine.
    dm.DownloadTableUpdateFileSerialNum(QStringLiteral("0042"));
    QVERIFY(dm.L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger() > 0);
    Query index(dm.L3ADOConnection);
    // Joins the event table's index definitions in name order, with carriage returns and line
    // feeds trimmed from each end, so both ways of building the file give the same text.
    index.SQL().Add(QStringLiteral("select group_concat(trim(sql, char(13, 10)), ';') from (select sql from sqlite_master "
                                   "where type = 'index' and tbl_name = 'EventTable' order by name)"));
    index.Open();
    // Three indexes: one on DateTime, one on DownLoad, and one on DownLoad with DateTime.
    QCOMPARE(index.Fields(0)->AsString(),
             QStringLiteral("CREATE INDEX EventTableDateTime ON EventTable (DateTime);"
                            "CREATE INDEX EventTableDownLoad ON EventTable (DownLoad);"
                            "CREATE INDEX EventTableDownLoadDateTime ON EventTable (DownLoad, DateTime)"));
}

// Where a column's definition ends in a table's own statement (a rebuild adds its collation there):
// "|" marks the expected end in the statement, which is written without it.
void TestTableStatements::columnDefinitionFound_data()
{
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("column");
    QTest::newRow("first column") << "CREATE TABLE T (SerialNumber VARCHAR(15) |,Description VARCHAR(50))"
                                  << "SerialNumber";
    QTest::newRow("last column") << "CREATE TABLE T (a, DovraID VARCHAR(30)|)" << "DovraID";
    QTest::newRow("other letter case") << "CREATE TABLE T (a, dovraid TEXT|, b)" << "DovraID";
    // Doubled quotes stand for one quote inside a quoted name, so column Dovra"ID matches the
    // second definition; the comma in "a,b" and the parenthesis in the table name separate
    // nothing.
    QTest::newRow("quoted names") << "CREATE TABLE \"T (x\" (\"a,b\" INT, \"Dovra\"\"ID\" TEXT|, [DovraID] TEXT)"
                                  << "Dovra\"ID";
    QTest::newRow("bracketed name") << "CREATE TABLE T ([DovraID] TEXT NOT NULL|)" << "DovraID";
    QTest::newRow("backquoted name") << "CREATE TABLE T (`DovraID` TEXT|, b)" << "DovraID";
    // The comma and parenthesis inside the string and the CHECK's own parentheses do not end the
    // definition.
    QTest::newRow("a default holding a comma and a parenthesis")
        << "CREATE TABLE T (DovraID TEXT DEFAULT 'x,)' CHECK (length(DovraID) < 31)|, b)" << "DovraID";
    QTest::newRow("comments") << "CREATE TABLE T ( -- a, (\n DovraID TEXT /* b, ) */ |, c)" << "DovraID";
    // DovraIDOld does not match, since the whole name must match.
    QTest::newRow("a name inside a longer one") << "CREATE TABLE T (DovraIDOld TEXT, DovraID TEXT|)" << "DovraID";
    // A table constraint that mentions the column is not its definition; the span is the later
    // column line.
    QTest::newRow("a table constraint naming it") << "CREATE TABLE T (a, UNIQUE (DovraID), DovraID TEXT|)"
                                                  << "DovraID";
    QTest::newRow("no such column") << "CREATE TABLE T (a, b)" << "DovraID";
    // A name seen only inside a string, one after an unterminated string, or a table with no
    // column list is not found.
    QTest::newRow("only in a default") << "CREATE TABLE T (a DEFAULT 'DovraID')" << "DovraID";
    QTest::newRow("unterminated string") << "CREATE TABLE T (a DEFAULT 'x, DovraID TEXT)" << "DovraID";
    QTest::newRow("no column list") << "CREATE TABLE T AS SELECT 1 AS DovraID" << "DovraID";
    QTest::newRow("empty") << "" << "DovraID";
}

void TestTableStatements::columnDefinitionFound()
{
    QFETCH(QString, marked);
    QFETCH(QString, column);
    // The mark's index, or -1 when a row has none, is the expected End; the rows without a mark
    // are the not-found cases.
    const qsizetype mark = marked.indexOf(u'|');
    // Removing the mark shifts nothing before it, so its index is a position in the statement; in
    // "(a, DovraID VARCHAR(30)|)" End is the index of the closing parenthesis.
    const QString sql = QString(marked).remove(u'|');
    const ColumnDefinitionSpan span = FindColumnDefinition(sql, column);
    QCOMPARE(span.End, mark);
    // When found, BodyStart is the parenthesis that opens the column list, not one inside a quoted
    // table name such as "T (x".
    if (mark >= 0)
        QCOMPARE(sql.at(span.BodyStart), u'(');
    else
        QCOMPARE(span.BodyStart, qsizetype(-1));
}

QTEST_MAIN(TestTableStatements)
#include "tst_tablestatements.moc"
