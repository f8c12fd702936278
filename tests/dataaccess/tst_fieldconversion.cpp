// Values a database file holds that do not fit their field: an integer field on whatever a file
// made elsewhere stored, and stored dates of any shape. Read from real SQLite files.
#include "platform/Exception.h"
#include "store/dataaccess/JetSql.h"
#include "store/dataaccess/Table.h"
#include "support/DatabaseFixture.h"

#include <QtTest>
#include <limits>

namespace JetSql = DataAccess::JetSql;
using DataAccess::Connection;
using DataAccess::Field;
using DataAccess::Table;
using enum DataAccess::FieldType;

namespace {

QString ConnectionStringFor(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file + u';';
}

} // namespace

class TestFieldConversion : public QObject {
    Q_OBJECT
private slots:
    // The column has no type, so each literal keeps its storage class (INTEGER, REAL or TEXT), as
    // in a file made elsewhere; a value with no 64-bit integer raises as text that is no number does.
    void integerFieldReadsOrRaises_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<bool>("raises");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << "42" << false << qint64(42);
        QTest::newRow("text of an integer") << "'42'" << false << qint64(42);
        QTest::newRow("smallest integer") << "-9223372036854775808" << false << qint64(std::numeric_limits<qint64>::min());
        QTest::newRow("real with a fraction is rounded") << "12.6" << false << qint64(13);
        QTest::newRow("largest real below 2^63") << "9223372036854774784.0" << false << qint64(9223372036854774784LL);
        QTest::newRow("real 2^63") << "9223372036854775808.0" << true << qint64(0);
        QTest::newRow("real 1e300") << "1e300" << true << qint64(0);
        QTest::newRow("real -1e300") << "-1e300" << true << qint64(0);
        QTest::newRow("text 1e300") << "'1e300'" << true << qint64(0);
        QTest::newRow("text past 64 bits") << "'12345678901234567890'" << true << qint64(0);
        QTest::newRow("text nan") << "'nan'" << true << qint64(0);
        QTest::newRow("text inf") << "'inf'" << true << qint64(0);
        QTest::newRow("text abc") << "'abc'" << true << qint64(0);
    }
    void integerFieldReadsOrRaises()
    {
        QFETCH(QString, literal);
        QFETCH(bool, raises);
        QFETCH(qint64, expected);
        const QString file = DatabaseFixture::TempDir() + QStringLiteral("/conv.mdb");
        QFile::remove(file);
        DatabaseFixture::Exec(file, QStringLiteral("create table T (Id integer primary key autoincrement, N)"));
        DatabaseFixture::Exec(file, QStringLiteral("insert into T (N) values (%1)").arg(literal));
        Connection connection;
        connection.SetConnectionString(ConnectionStringFor(file));
        Table t(&connection);
        t.SetTableName(QStringLiteral("T"));
        t.AddField(QStringLiteral("Id"), ftAutoInc);
        t.AddField(QStringLiteral("N"), ftInteger);
        t.Open();
        QVERIFY(!t.Eof());
        Field *n = t.FieldByName(QStringLiteral("N"));
        if (!raises) {
            QCOMPARE(n->AsInteger(), expected);
        } else {
            QVERIFY_THROWS_EXCEPTION(EConvertError, n->AsInteger());
            // The stored value is still shown as it is.
            QVERIFY(!n->AsString().isEmpty());
        }

        // The same text assigned to the field converts or raises alike, and nothing is stored.
        const QString assigned = literal.startsWith(u'\'') ? literal.mid(1).chopped(1) : literal;
        t.Append();
        if (!raises) {
            n->SetValue(assigned);
            t.Post();
            QCOMPARE(n->AsInteger(), expected);
        } else {
            QVERIFY_THROWS_EXCEPTION(EConvertError, n->SetValue(assigned));
            t.Cancel();
            QCOMPARE(t.RecordCount(), 1);
        }
    }

    void storedDateFractions_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("readable");
        QTest::newRow("no fraction") << QByteArray("2021-03-04 05:06:07") << true;
        QTest::newRow("milliseconds") << QByteArray("2021-03-04T05:06:07.123") << true;
        QTest::newRow("nine digits") << QByteArray("2021-03-04T05:06:07.123456789") << true;
        QTest::newRow("ten digits") << QByteArray("2021-03-04T05:06:07.9999999999") << true;
        QTest::newRow("forty digits") << QByteArray("2021-03-04T05:06:07.") + QByteArray(40, '9') << true;
        QTest::newRow("letter after many digits") << QByteArray("2021-03-04T05:06:07.") + QByteArray(30, '9') + 'x' << false;
        QTest::newRow("dot without digits") << QByteArray("2021-03-04T05:06:07.") << false;
    }
    void storedDateFractions()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, readable);
        JetSql::DateFields fields;
        QCOMPARE(JetSql::ParseStorage(stored.constData(), stored.size(), fields), readable);
        const QDateTime d = JetSql::DateTimeFromStorage(QString::fromLatin1(stored));
        QCOMPARE(d.isValid(), readable);
        if (readable) {
            QCOMPARE(d.date(), QDate(2021, 3, 4));
            QCOMPARE(d.time(), QTime(5, 6, 7));
        }
    }
};

QTEST_GUILESS_MAIN(TestFieldConversion)
#include "tst_fieldconversion.moc"
