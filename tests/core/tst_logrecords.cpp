/*
 * Tests the reader that turns fixed-size log records into batch rows. Files are built record by
 * record with LogFileWriter and fed to LogReader::ReadLogData, and the rows handed to a sink are
 * compared as text. A reader works on the BtchRec_t it is given and needs ResetForFile before each
 * file. ReadLogData counts end records, wraps each store in the sink's BeginStoreStep, StoreBatch
 * and EndStoreStep, and reports progress through RecordsRead. Date and time decoding is checked
 * separately, including its range fixes and its independence from the TZ setting.
 */
#include "core/LogRecords.h"
#include "platform/Exception.h"
#include "store/dataaccess/JetSql.h"
#include "support/LogFileWriter.h"
#include <QtTest>
#include <stdexcept>

namespace JetSql = DataAccess::JetSql;

namespace {

// One row as text, weights to full precision, so a table of cases compares whole rows.
QString Describe(const QDateTime &start, const QDateTime &end, double startWeight, double totalWeight,
                 int buckets, const QString &product, const QString &truck)
{
    const auto dt = [](const QDateTime &d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    // Weights print with 17 significant digits, so a float widened to double, such as
    // double(24.8f), shows in the text as different from 24.8.
    return QStringList{dt(start), dt(end), QString::number(startWeight, 'g', 17),
                       QString::number(totalWeight, 'g', 17), QString::number(buckets), product, truck}
        .join(u'|');
}

QString Describe(const BatchRow &r)
{
    return Describe(r.DateTime, r.EndDateTime, r.StartWeight, r.TotalWeight, r.NoOfBuckets, r.Product,
                    r.TruckID);
}

QDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    // Expected stamps come from JetSql::WallClock. The zone tests below show that the reader's
    // stamps are Qt::UTC values holding the wall-clock fields.
    return JetSql::WallClock(QDate(y, mo, d), QTime(h, mi, s));
}

// The row of LogBatch's defaults, with its end time as given.
QString DefaultRow(const QDateTime &end)
{
    // LogBatch's defaults are a target weight of 2500 and a total of 2480 hundredths, read as the
    // floats 25.0 and 24.8, with 4 buckets.
    return Describe(At(2024, 5, 14, 8, 0, 0), end, double(25.0f), double(24.8f), 4,
                    QStringLiteral("GRAVEL 20MM"), QStringLiteral("TRK-07"));
}

// Records every call of the store step, in order.
struct RecordingSink : LogBatchSink {
    bool connected = true;
    // Compared with rows.size() as each store begins, so a value of 1 throws on the second
    // StoreBatch call after one row is kept; -1 never matches.
    int throwOnBatch = -1;   // index of the stored batch that fails
    QStringList rows;
    QStringList calls;
    // Records the step number and returns connected. Returning false makes the reader store
    // nothing and repeat the step, as noConnectionRepeatsStepAndStoresNothing shows.
    bool BeginStoreStep(std::uint16_t n) override
    {
        calls << QStringLiteral("begin %1").arg(n);
        return connected;
    }
    void StoreBatch(const BatchRow &row) override
    {
        calls << QStringLiteral("store");
        // Throws before the row is recorded, so rows holds only batches whose store returned.
        if (rows.size() == throwOnBatch)
            throw std::runtime_error("post failed");
        rows << Describe(row);
    }
    void EndStoreStep() override { calls << QStringLiteral("end"); }
};

} // namespace

class TestLogRecords : public QObject {
    Q_OBJECT
private slots:
    void readsBatches_data();
    void readsBatches();
    void resetsBatchAfterStoreStep();
    void noConnectionRepeatsStepAndStoresNothing();
    void failingStoreStopsReader();
    void readsFieldsLittleEndian();
    void progressCountsWholeRecords_data();
    void progressCountsWholeRecords();
    void dateTimeStamp_data();
    void dateTimeStamp();
    void dateTimeStampWithoutTimeFixesRaises();
    void skippedLocalTimeKeepsItsFields();
    void stampsKeepFieldsInEveryZone_data();
    void stampsKeepFieldsInEveryZone();
    void everyDateWordGivesItsCalendarDay();
};

void TestLogRecords::readsBatches_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("endCount");
    QTest::addColumn<QStringList>("rows");

    // Date words hold year minus 2000 in bits 9 to 15, the month in bits 5 to 8 and the day in
    // bits 0 to 4, as everyDateWordGivesItsCalendarDay decodes them. For example, 2024-05-14 gives
    // 24*512 + 5*32 + 14 = 12462.
    const std::uint16_t day = LogWords::Date(2024, 5, 14);
    const std::uint32_t t0 = LogWords::Time(8, 0, 0), t1 = LogWords::Time(8, 12, 30);
    const QString full = DefaultRow(At(2024, 5, 14, 8, 12, 30));

    QTest::newRow("empty file") << QByteArray() << 0 << QStringList();
    // LogFileWriter::Batch writes events 6, 5, 0, 1, 2 and 8 with LogBatch's defaults; its single
    // event 8 gives an end count of 1.
    QTest::newRow("events 6,5,0,1,2,8: end time from event 8")
        << LogFileWriter().Batch().Bytes() << 1 << QStringList{full};

    {
        LogFileWriter w;
        w.Event(6, 0, 0, "GRAVEL 20MM", t0, day).Event(5, 0, 0, "TRK-07", t0, day).Event(0, 2500, 0, {}, t0, day);
        w.Event(2, 2480, 4, {}, t1, day).Event(8, 0, 0, {}, t1, day);
        // Events 2 and 8 carry the later time, yet without event 1 the stored end time equals the
        // start time.
        QTest::newRow("no event 1: end equals start")
            << w.Bytes() << 1 << QStringList{DefaultRow(At(2024, 5, 14, 8, 0, 0))};
    }
    {
        LogFileWriter w;
        // This first batch lacks event 5. Its event 8 still raises the end count to 2, but only
        // the full batch that follows reaches the sink.
        w.Event(6, 0, 0, "X", t0, day).Event(0, 100, 0, {}, t0, day).Event(2, 100, 1, {}, t1, day);
        w.Event(8, 0, 0, {}, t1, day).Batch();
        QTest::newRow("batch without event 5 is counted, not stored") << w.Bytes() << 2 << QStringList{full};
    }
    {
        LogFileWriter w;
        w.Event(6, 0, 0, "A", t0, day).Event(5, 0, 0, "B", t0, day).Event(0, 100, 0, {}, t0, day);
        w.Event(1, 0, 0, {}, t1, day).Event(8, 0, 0, {}, t1, day);
        // Events 6, 5, 0, 1 and 8 without event 2: the end record counts, but nothing is stored.
        QTest::newRow("batch without event 2 is counted, not stored") << w.Bytes() << 1 << QStringList();
    }
    {
        // Every word carries the state flag and the end record bits 10-8.
        LogFileWriter w;
        for (int n : {6, 5, 0, 1, 2}) {
            const LogBatch b;
            const QByteArray text = n == 6 ? b.Product : n == 5 ? b.Truck : QByteArray();
            const std::uint16_t d1 = n == 0 ? b.TargetWeight : n == 2 ? b.TotalWeight : 0;
            // Events 1 and 2 are stamped t1 and the others t0, so the expected row is the same as
            // full.
            w.Record({LogWords::Event(2, n, true), d1, std::uint16_t(n == 2 ? b.Buckets : 0), 0, text,
                      n < 5 && n != 0 ? t1 : t0, day});
        }
        // Adding 256 sets bit 8 of the event field, which the reader must ignore to still see
        // event 8.
        w.Record({LogWords::Event(2, 8 + 256, true), 0, 0, 0, {}, t1, day});
        QTest::newRow("state flag and bits 10-8 ignored") << w.Bytes() << 1 << QStringList{full};
    }
    {
        LogFileWriter w;
        w.Event(6, 0, 0, "GRAVEL 20MM", t0, day).Event(5, 0, 0, "TRK-07", t0, day).Event(0, 2500, 0, {}, t0, day);
        // Events 3, 4 and 7 carry values, a text and a far date, none of which may reach the row.
        w.Event(3, 9999, 9, "NOISE", t0, LogWords::Date(2030, 1, 1)).Event(4, 9999).Event(7, 9999, 9);
        // Records of other types with event numbers 0 and 8 must neither set the target weight nor
        // end a batch, so the end count stays 1.
        w.Record({LogWords::Event(3, 0), 7777, 0, 0, {}, 0, 0});   // other type, event 0
        w.Record({LogWords::Event(1, 8), 0, 0, 0, {}, 0, 0});      // other type, event 8
        w.Event(9, 1).Event(255, 1);
        w.Event(1, 0, 0, {}, t1, day).Event(2, 2480, 4, {}, t1, day).Event(8, 0, 0, {}, t1, day);
        QTest::newRow("events 3,4,7,9,255 and other types change nothing") << w.Bytes() << 1 << QStringList{full};
    }
    {
        LogFileWriter w;
        // The batch events arrive in reverse order, and the row still equals full.
        w.Event(2, 2480, 4, {}, t1, day).Event(1, 0, 0, {}, t1, day).Event(0, 2500, 0, {}, t0, day);
        w.Event(5, 0, 0, "TRK-07", t0, day).Event(6, 0, 0, "GRAVEL 20MM", t0, day).Event(8, 0, 0, {}, t1, day);
        QTest::newRow("order of the batch events does not matter") << w.Bytes() << 1 << QStringList{full};
    }
    {
        LogFileWriter w;
        // An earlier event 0 and event 5 with other values come before a full batch. The later
        // values win, and only Batch's event 8 is counted.
        w.Event(0, 1, 0, {}, t0, day).Event(5, 0, 0, "OLD", t0, day);
        w.Batch();
        QTest::newRow("a second event overwrites the first") << w.Bytes() << 1 << QStringList{full};
    }
    {
        LogBatch b;
        // Texts are cut to fixed widths: the product keeps 15 bytes and the truck 9. A NUL ends a
        // text sooner, so A, B, NUL, C, D gives AB.
        b.Product = "ABCDEFGHIJKLMNOP";   // 16 bytes, no NUL
        b.Truck = "0123456789ABCDEF";
        LogFileWriter w;
        w.Batch(b);
        b.Product = QByteArray("AB\0CD", 5);
        b.Truck = QByteArray("T1\0XYZ", 6);
        w.Batch(b);
        QTest::newRow("16-byte texts are cut, a NUL ends a text")
            << w.Bytes() << 2
            << QStringList{Describe(At(2024, 5, 14, 8, 0, 0), At(2024, 5, 14, 8, 12, 30), double(25.0f),
                                    double(24.8f), 4, "ABCDEFGHIJKLMNO", "012345678"),
                           Describe(At(2024, 5, 14, 8, 0, 0), At(2024, 5, 14, 8, 12, 30), double(25.0f),
                                    double(24.8f), 4, "AB", "T1")};
    }
    {
        LogBatch b;
        // Bytes are decoded through code page 1252, where 0x80 to 0x9F are not the Latin-1 code
        // points; 0x81, unassigned there, comes out as U+0081.
        b.Product = "\x80 \xE9\x9F\x81";
        b.Truck = "\xC4\x8A";
        QTest::newRow("texts decoded from code page 1252")
            << LogFileWriter().Batch(b).Bytes() << 1
            << QStringList{Describe(At(2024, 5, 14, 8, 0, 0), At(2024, 5, 14, 8, 12, 30), double(25.0f),
                                    double(24.8f), 4, QString::fromUtf16(u"\u20AC \u00E9\u0178\u0081"),
                                    QString::fromUtf16(u"\u00C4\u0160"))};
    }
    {
        LogBatch b;
        // Read as signed 16-bit values, 65535 is -1, giving a start weight of -0.01, and 40000
        // buckets become 40000 - 65536 = -25536. A total of 1234 hundredths reads as the float
        // 12.34.
        b.TargetWeight = 65535;
        b.TotalWeight = 1234;
        b.Buckets = 40000;
        QTest::newRow("16-bit values are signed, weights single precision")
            << LogFileWriter().Batch(b).Bytes() << 1
            << QStringList{Describe(At(2024, 5, 14, 8, 0, 0), At(2024, 5, 14, 8, 12, 30), double(-0.01f),
                                    double(12.34f), -25536, "GRAVEL 20MM", "TRK-07")};
    }
    {
        LogBatch b;
        // Date word 0 decodes as 2000-01-01. The start time 24:60:75 becomes midnight, while the
        // end time 23:59:59 is kept.
        b.Date = 0;
        b.StartTime = LogWords::Time(24, 60, 75);
        b.EndTime = LogWords::Time(23, 59, 59);
        LogFileWriter w;
        w.Batch(b);
        // Year bits 127, month 13 and day 0 decode as 2011-01-01, and 255:255:255 becomes
        // midnight.
        b.Date = LogWords::Date(2000 + 127, 13, 0);
        b.StartTime = LogWords::Time(255, 255, 255);
        w.Batch(b);
        QTest::newRow("date and time range fixes")
            << w.Bytes() << 2
            << QStringList{Describe(At(2000, 1, 1, 0, 0, 0), At(2000, 1, 1, 23, 59, 59), double(25.0f),
                                    double(24.8f), 4, "GRAVEL 20MM", "TRK-07"),
                           Describe(At(2011, 1, 1, 0, 0, 0), At(2011, 1, 1, 23, 59, 59), double(25.0f),
                                    double(24.8f), 4, "GRAVEL 20MM", "TRK-07")};
    }
    {
        LogBatch b;
        // Days past a month's end are clamped: 31 April gives 30 April, 29 February 2023 gives 28
        // February, and 31 February 2024 gives 29 February. No batch is dropped.
        b.Date = LogWords::Date(2024, 4, 31);
        LogFileWriter w;
        w.Batch(b);
        b.Date = LogWords::Date(2023, 2, 29);
        w.Batch(b);
        b.Date = LogWords::Date(2024, 2, 31);
        w.Batch(b);
        QTest::newRow("a day the month lacks becomes its last day; later batches still read")
            << w.Bytes() << 3
            << QStringList{Describe(At(2024, 4, 30, 8, 0, 0), At(2024, 4, 30, 8, 12, 30), double(25.0f),
                                    double(24.8f), 4, "GRAVEL 20MM", "TRK-07"),
                           Describe(At(2023, 2, 28, 8, 0, 0), At(2023, 2, 28, 8, 12, 30), double(25.0f),
                                    double(24.8f), 4, "GRAVEL 20MM", "TRK-07"),
                           Describe(At(2024, 2, 29, 8, 0, 0), At(2024, 2, 29, 8, 12, 30), double(25.0f),
                                    double(24.8f), 4, "GRAVEL 20MM", "TRK-07")};
    }
    {
        // The fragment holds a whole event word 8; decoding it would store the batch.
        LogFileWriter w;
        w.Event(6, 0, 0, "P", t0, day).Event(5, 0, 0, "T", t0, day).Event(0, 1, 0, {}, t0, day);
        w.Event(2, 1, 1, {}, t0, day);
        // Only 29 bytes of this record are written, which is less than a whole record, so no batch
        // is stored and the end count stays 0.
        w.Raw(LogFileWriter::Encode({LogWords::Event(2, 8), 0, 0, 0, {}, t1, day}).left(29));
        QTest::newRow("trailing fragment is not decoded") << w.Bytes() << 0 << QStringList();
    }
    {
        LogFileWriter w;
        // A single stray byte after the last whole record is ignored.
        w.Batch().Raw(QByteArray(1, '\x40'));
        QTest::newRow("one stray byte after a batch") << w.Bytes() << 1 << QStringList{full};
    }
}

void TestLogRecords::readsBatches()
{
    QFETCH(QByteArray, file);
    QFETCH(int, endCount);
    QFETCH(QStringList, rows);

    BtchRec_t btchRec;
    LogReader reader(btchRec);
    // ResetForFile must precede ReadLogData for each new file; resetsBatchAfterStoreStep checks
    // what it clears.
    reader.ResetForFile();
    RecordingSink sink;
    const LogReadResult result = reader.ReadLogData(file, sink);

    QCOMPARE(result.EndCount, endCount);
    QVERIFY(result.Result);
    QCOMPARE(sink.rows, rows);
    // DwnldRecrd mirrors the end count, and LogToDataBase is false once every store step has
    // finished.
    QCOMPARE(reader.DwnldRecrd, std::uint16_t(endCount));
    QVERIFY(!reader.LogToDataBase);
    // The message reports the end count, which can exceed the number of rows stored.
    QCOMPARE(RecordsReadMessage(result.EndCount), QString::number(endCount) + " Records were read into Database");
}

void TestLogRecords::resetsBatchAfterStoreStep()
{
    const std::uint16_t endDate = LogWords::Date(2024, 6, 2);
    const std::uint32_t endTime = LogWords::Time(17, 5, 9);
    LogFileWriter w;
    // The first events carry stamps of 1. After the store, every date and time of the batch holds
    // the end record's stamp instead.
    w.Event(6, 0, 0, "PRODUCT", 1, 1).Event(5, 0, 0, "TRUCK", 1, 1).Event(0, 300, 0, {}, 1, 1);
    w.Event(1).Event(2, 290, 3).Event(8, 0, 0, {}, endTime, endDate);

    BtchRec_t b;
    LogReader reader(b);
    reader.ResetForFile();
    int stored = 0;
    // ReadLogData also accepts a callable in place of a sink; it is called once per stored row.
    const LogReadResult result = reader.ReadLogData(w.Bytes(), [&](const BatchRow &) { ++stored; });

    QCOMPARE(stored, 1);
    QCOMPARE(result.EndCount, 1);
    // The batch is packed: its members are compared as copies, never bound to references.
    QCOMPARE(std::int16_t(b.WeightAtStart), std::int16_t(-1));
    QCOMPARE(b.Customer.Bytes(), QByteArray("-- ** --"));
    QCOMPARE(b.Truck.Bytes(), QByteArray("-- ** --"));
    QCOMPARE(std::uint16_t(b.StrtDate), endDate);
    QCOMPARE(std::uint16_t(b.EndDate), endDate);
    QCOMPARE(std::uint32_t(b.StrtTime), endTime);
    QCOMPARE(std::uint32_t(b.EndTime), endTime);
    QVERIFY(!b.FullLog);
    QCOMPARE(std::int16_t(b.TotalWeight), std::int16_t(290));   // kept
    QCOMPARE(std::int16_t(b.NoOfBuckets), std::int16_t(3));     // kept
    for (std::uint8_t f : reader.FullRecord)
        QCOMPARE(f, std::uint8_t(0));

    // A new file with a batch lacking event 0 must not reuse anything of the previous one.
    LogFileWriter next;
    // Events 6, 5, 2 and 8 without event 0: the event 8 counts, but the row is not stored, so
    // stored stays at 1.
    next.Event(6, 0, 0, "P2", 1, 1).Event(5, 0, 0, "T2", 1, 1).Event(2, 10, 1).Event(8);
    reader.ResetForFile();
    QCOMPARE(reader.ReadLogData(next.Bytes(), [&](const BatchRow &) { ++stored; }).EndCount, 1);
    QCOMPARE(stored, 1);
}

void TestLogRecords::noConnectionRepeatsStepAndStoresNothing()
{
    // 40 records, end-of-batch records at 10, 20 and 30.
    LogFileWriter file;
    for (int i = 1; i <= 40; ++i) {
        // Record i is event 6, 5, 0 or 2 when i mod 10 is 1 to 4. Records 10, 20 and 30 are event
        // 8, and all others are event 3, record 40 included.
        const int n = i % 10 == 0 && i < 40 ? 8 : (i % 10 == 1 ? 6 : i % 10 == 2 ? 5 : i % 10 == 3 ? 0 : i % 10 == 4 ? 2 : 3);
        file.Event(n, 1, 1, "X");
    }
    QCOMPARE(file.RecordCount(), 40);

    BtchRec_t b;
    LogReader reader(b);
    reader.ResetForFile();
    RecordingSink sink;
    sink.connected = false;
    const LogReadResult result = reader.ReadLogData(file.Bytes(), sink);

    // With no connection, the three end records still count, but Result is false and no row is
    // stored.
    QCOMPARE(result.EndCount, 3);
    QVERIFY(!result.Result);
    QVERIFY(sink.rows.isEmpty());
    // Steps are numbered from 1, and each begin is followed by an end. 31 is the number of records
    // from the first end record, number 10, through record 40.
    QCOMPARE(sink.calls.count(QStringLiteral("end")), 31);
    QCOMPARE(sink.calls.first(), QStringLiteral("begin 1"));
    QCOMPARE(sink.calls.at(sink.calls.size() - 2), QStringLiteral("begin 31"));
    QVERIFY(!sink.calls.contains(QStringLiteral("store")));
    // LogToDataBase stays true because no store step completed.
    QVERIFY(reader.LogToDataBase);
}

void TestLogRecords::failingStoreStopsReader()
{
    LogFileWriter w;
    w.Batch().Batch().Batch();
    BtchRec_t b;
    LogReader reader(b);
    reader.ResetForFile();
    RecordingSink sink;
    // The first batch stores, the second throws, and the third is never read.
    sink.throwOnBatch = 1;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, reader.ReadLogData(w.Bytes(), sink));

    QCOMPARE(sink.rows.size(), 1);   // the batch stored before stays
    // EndStoreStep still runs for the step whose store threw, and the exception still leaves
    // ReadLogData.
    QCOMPARE(sink.calls, (QStringList{"begin 1", "store", "end", "begin 2", "store", "end"}));
    QVERIFY(reader.LogToDataBase);    // the failed step did not finish
    // The batch is not reset after the failed store, so it keeps its product text.
    QCOMPARE(b.Customer.Bytes(), QByteArray("GRAVEL 20MM"));
}

void TestLogRecords::progressCountsWholeRecords_data()
{
    QTest::addColumn<int>("batches");
    QTest::addColumn<QByteArray>("fragment");
    QTest::addColumn<QString>("reports");   // "read/total" of every report, in order
    QTest::newRow("empty file") << 0 << QByteArray() << "0/0";
    // Each Batch writes six records, so two batches give 12 records and a single report at the
    // end.
    QTest::newRow("small file") << 2 << QByteArray() << "12/12";
    // Two stray bytes add to neither the read count nor the total.
    QTest::newRow("fragment not counted") << 2 << QByteArray("\x01\x02") << "12/12";
    // 1200 records report after 512 and 1024 records and once more at the end; an empty file still
    // reports 0/0.
    QTest::newRow("large file") << 200 << QByteArray() << "512/1200 1024/1200 1200/1200";
}

void TestLogRecords::progressCountsWholeRecords()
{
    QFETCH(int, batches);
    QFETCH(QByteArray, fragment);
    QFETCH(QString, reports);
    LogFileWriter w;
    for (int i = 0; i < batches; ++i)
        w.Batch();
    w.Raw(fragment);
    struct ProgressSink : LogBatchSink {
        QStringList reports;
        void StoreBatch(const BatchRow &) override {}
        void RecordsRead(qsizetype read, qsizetype total) override { reports << QStringLiteral("%1/%2").arg(read).arg(total); }
    } sink;
    BtchRec_t b;
    LogReader reader(b);
    reader.ResetForFile();
    reader.ReadLogData(w.Bytes(), sink);
    QCOMPARE(sink.reports.join(u' '), reports);
}

void TestLogRecords::readsFieldsLittleEndian()
{
    // Fields in file order: data type, three data words, 16 text bytes, the time word and the date
    // word.
    const QByteArray bytes = LogFileWriter::Encode(
        {0x9108, 0x1234, 0xFEDC, 0xA55A, "0123456789abcdef", 0x11223344, 0xBEEF});
    QCOMPARE(bytes.size(), LogRecordSize);
    // Little-endian: 0x9108 is stored as byte 08, then byte 91.
    QCOMPARE(bytes.left(2), QByteArray("\x08\x91", 2));
    HalverinRec_t r;
    ReadHalverinRec(bytes.constData(), r);
    QCOMPARE(r.DataType, std::uint16_t(0x9108));
    QCOMPARE(r.Data1, std::uint16_t(0x1234));
    QCOMPARE(r.Data2, std::uint16_t(0xFEDC));
    QCOMPARE(r.Data3, std::uint16_t(0xA55A));
    QCOMPARE(StrDataText(r), QByteArray("0123456789abcdef"));
    QCOMPARE(r.Time.TimeStamp, std::uint32_t(0x11223344));
    // The time and date are also viewed as bytes. Secs is the low byte of the time word and Hours
    // its third byte; Day and Month are the low and high bytes of the date word.
    QCOMPARE(r.Time.Secs, std::uint8_t(0x44));
    QCOMPARE(r.Time.Hours, std::uint8_t(0x22));
    QCOMPARE(r.Date.DateStamp, std::uint16_t(0xBEEF));
    QCOMPARE(r.Date.Day, std::uint8_t(0xEF));
    QCOMPARE(r.Date.Month, std::uint8_t(0xBE));
}

void TestLogRecords::dateTimeStamp_data()
{
    QTest::addColumn<std::uint32_t>("timeWord");
    QTest::addColumn<std::uint16_t>("dateWord");
    QTest::addColumn<QDateTime>("expected");

    QTest::newRow("plain") << LogWords::Time(13, 45, 2) << LogWords::Date(2024, 12, 31) << At(2024, 12, 31, 13, 45, 2);
    // The top byte of the time word plays no part in the stamp.
    QTest::newRow("byte 3 ignored") << (LogWords::Time(1, 2, 3) | 0xFF000000u) << LogWords::Date(2021, 7, 9)
                                    << At(2021, 7, 9, 1, 2, 3);
    QTest::newRow("date word 0") << LogWords::Time(0, 0, 0) << std::uint16_t(0) << At(2000, 1, 1, 0, 0, 0);
    // Year bits of 100 or more become 11, so 2127 gives 2011, while 99 stays 2099.
    QTest::newRow("year bits 127 as 11") << LogWords::Time(6, 0, 0) << LogWords::Date(2127, 3, 4)
                                         << At(2011, 3, 4, 6, 0, 0);
    QTest::newRow("year bits 99 kept") << LogWords::Time(6, 0, 0) << LogWords::Date(2099, 3, 4)
                                       << At(2099, 3, 4, 6, 0, 0);
    // Month 0 and months above 12 become January.
    QTest::newRow("month 13 and 15 as January") << LogWords::Time(6, 0, 0) << LogWords::Date(2020, 15, 4)
                                                << At(2020, 1, 4, 6, 0, 0);
    // Each out-of-range time field becomes 0 on its own, so 24:60:75 gives midnight, while
    // 23:59:59 is kept.
    QTest::newRow("hours 24 minutes 60 seconds 75") << LogWords::Time(24, 60, 75) << LogWords::Date(2020, 5, 5)
                                                    << At(2020, 5, 5, 0, 0, 0);
    QTest::newRow("23:59:59 kept") << LogWords::Time(23, 59, 59) << LogWords::Date(2020, 5, 5)
                                   << At(2020, 5, 5, 23, 59, 59);
    QTest::newRow("31 April") << LogWords::Time(9, 0, 0) << LogWords::Date(2024, 4, 31) << At(2024, 4, 30, 9, 0, 0);
    QTest::newRow("30 February leap year") << LogWords::Time(9, 0, 0) << LogWords::Date(2024, 2, 30)
                                           << At(2024, 2, 29, 9, 0, 0);
    QTest::newRow("29 February common year") << LogWords::Time(9, 0, 0) << LogWords::Date(2023, 2, 29)
                                             << At(2023, 2, 28, 9, 0, 0);
    // Month 0 becomes January, which has 31 days, so day 31 is kept.
    QTest::newRow("31 of month 0") << LogWords::Time(9, 0, 0) << LogWords::Date(2023, 0, 31)
                                   << At(2023, 1, 31, 9, 0, 0);
}

void TestLogRecords::dateTimeStamp()
{
    QFETCH(std::uint32_t, timeWord);
    QFETCH(std::uint16_t, dateWord);
    QFETCH(QDateTime, expected);
    const QDateTime got = GetDateTimeStamp1(timeWord, dateWord);
    QVERIFY(got.isValid());
    QCOMPARE(got, expected);
    // Stamps carry whole seconds only.
    QCOMPARE(got.time().msec(), 0);
}

void TestLogRecords::dateTimeStampWithoutTimeFixesRaises()
{
    HalverinRec_t r;
    r.Date.DateStamp = LogWords::Date(2024, 4, 31);
    r.Time.TimeStamp = LogWords::Time(10, 20, 30);
    // GetDateTimeStamp clamps the day as GetDateTimeStamp1 does, but it raises EConvertError for
    // hour 24 instead of mapping it to 0.
    QCOMPARE(GetDateTimeStamp(r), At(2024, 4, 30, 10, 20, 30));
    r.Time.TimeStamp = LogWords::Time(24, 0, 0);
    QVERIFY_THROWS_EXCEPTION(EConvertError, GetDateTimeStamp(r));
}

void TestLogRecords::skippedLocalTimeKeepsItsFields()
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/London");
    // 01:30 on 26 March 2023 does not exist on a London wall clock.
    const QDateTime got = GetDateTimeStamp1(LogWords::Time(1, 30, 0), LogWords::Date(2023, 3, 26));
    const QDateTime ordinary = GetDateTimeStamp1(LogWords::Time(3, 30, 0), LogWords::Date(2023, 3, 26));
    // TZ is restored before any check, so a failing QVERIFY, which returns at once, cannot leave
    // the zone changed for later tests.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    QVERIFY(got.isValid());
    QCOMPARE(got.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2023-03-26 01:30:00"));
    // No zone is consulted: every stamp holds its wall-clock fields, as the store reads them back.
    QCOMPARE(ordinary.timeSpec(), Qt::UTC);
}

void TestLogRecords::stampsKeepFieldsInEveryZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<std::uint32_t>("timeWord");
    QTest::addColumn<std::uint16_t>("dateWord");
    QTest::addColumn<QString>("stored");

    QTest::newRow("unset, ordinary") << QByteArray() << LogWords::Time(8, 0, 0) << LogWords::Date(2024, 5, 14)
                                     << "2024-05-14 08:00:00";
    QTest::newRow("London, spring gap") << QByteArray("Europe/London") << LogWords::Time(1, 30, 0)
                                        << LogWords::Date(2023, 3, 26) << "2023-03-26 01:30:00";
    QTest::newRow("London, autumn hour twice") << QByteArray("Europe/London") << LogWords::Time(1, 30, 0)
                                               << LogWords::Date(2023, 10, 29) << "2023-10-29 01:30:00";
    QTest::newRow("Lord Howe, half-hour gap") << QByteArray("Australia/Lord_Howe") << LogWords::Time(2, 15, 0)
                                              << LogWords::Date(2023, 10, 1) << "2023-10-01 02:15:00";
    QTest::newRow("Apia, a skipped day") << QByteArray("Pacific/Apia") << LogWords::Time(12, 0, 0)
                                         << LogWords::Date(2011, 12, 30) << "2011-12-30 12:00:00";
    QTest::newRow("fixed offset, fixes applied") << QByteArray("UTC-14") << LogWords::Time(24, 60, 75)
                                                 << LogWords::Date(2023, 2, 29) << "2023-02-28 00:00:00";
}

// The stamps of a whole file, and each stamp alone, are the record's fields in every zone: the
// stored text is the logger's and the value equals the store's reading of that text.
void TestLogRecords::stampsKeepFieldsInEveryZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(std::uint32_t, timeWord);
    QFETCH(std::uint16_t, dateWord);
    QFETCH(QString, stored);

    const QByteArray oldTz = qgetenv("TZ");
    // The guard restores TZ however the function returns, including after a failed QCOMPARE.
    const auto restore = qScopeGuard([&] {
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
    });
    // A null zone unsets TZ, leaving the system's default zone.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);

    const QDateTime one = GetDateTimeStamp1(timeWord, dateWord);
    QVERIFY(one.isValid());
    QCOMPARE(one.timeSpec(), Qt::UTC);
    // The stamp must write to storage as the logger's own text and read back equal, so no zone
    // shift enters in either direction.
    QCOMPARE(JetSql::DateTimeToStorage(one), stored);
    QCOMPARE(one, JetSql::DateTimeFromStorage(stored));

    LogBatch b;
    b.Date = dateWord;
    b.StartTime = timeWord;
    b.EndTime = timeWord;
    QList<BatchRow> rows;
    BtchRec_t btchRec;
    LogReader reader(btchRec);
    reader.ResetForFile();
    // Two identical batches check that stamps are still right for a batch read after a store step
    // has reset the record.
    reader.ReadLogData(LogFileWriter().Batch(b).Batch(b).Bytes(), [&](const BatchRow &r) { rows << r; });
    QCOMPARE(rows.size(), 2);
    for (const BatchRow &r : std::as_const(rows)) {
        QCOMPARE(JetSql::DateTimeToStorage(r.DateTime), stored);
        QCOMPARE(JetSql::DateTimeToStorage(r.EndDateTime), stored);
        QCOMPARE(r.DateTime, JetSql::DateTimeFromStorage(stored));
    }
}

// All 65,536 date words, each with a time word whose fields change with it: the stamp is the
// calendar's own day for the fixed fields (Qt's calendar as the reference), at that time.
void TestLogRecords::everyDateWordGivesItsCalendarDay()
{
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
        // Taken modulo 26, 62 and 61, the time fields run past 23, 59 and 59, so the out-of-range
        // fixes are covered along with every date word.
        const int hours = int(word % 26), minutes = int(word * 7 % 62), seconds = int(word * 13 % 61);
        const std::uint32_t timeWord = LogWords::Time(hours, minutes, seconds);
        int day = int(word & 0x1F), month = int(word >> 5 & 0x0F), year = int(word >> 9 & 0x7F);
        if (month == 0 || month > 12)
            month = 1;
        // Reference decoding: year bits of 100 or more map to 11, month 0 or above 12 maps to
        // January, and the day is clamped to the month's length, so day 0 becomes 1.
        year = 2000 + (year >= 100 ? 11 : year);
        day = qBound(1, day, QDate(year, month, 1).daysInMonth());
        const QDateTime expected(QDate(year, month, day),
                                 QTime(hours > 23 ? 0 : hours, minutes > 59 ? 0 : minutes, seconds > 59 ? 0 : seconds),
                                 Qt::UTC);
        const QDateTime got = GetDateTimeStamp1(timeWord, std::uint16_t(word));
        // QFAIL names the failing word and stops at the first mismatch, instead of running 65,536
        // separate comparisons.
        if (got != expected || got.timeSpec() != Qt::UTC)
            QFAIL(qPrintable(QStringLiteral("date word %1: %2, expected %3")
                                 .arg(word)
                                 .arg(got.toString(Qt::ISODate), expected.toString(Qt::ISODate))));
    }
}

QTEST_GUILESS_MAIN(TestLogRecords)
#include "tst_logrecords.moc"
