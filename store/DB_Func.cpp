#include "store/DB_Func.h"

#include "platform/Exception.h"
#include "store/dataaccess/Connection.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

using DataAccess::Connection;
using DataAccess::SqlStatement;

const std::array<QString, 3> TableNames = {
    QStringLiteral("DownloadReqTable"), QStringLiteral("EquipmentTable"), QStringLiteral("EventTable")};

const std::array<QString, 11> EventTableFields = {
    QStringLiteral("DownLoad"),    QStringLiteral("DovraType"),   QStringLiteral("DateTime"),
    QStringLiteral("Product"),     QStringLiteral("StartWeight"), QStringLiteral("ResetWeight"),
    QStringLiteral("TruckID"),     QStringLiteral("NoOfBuckets"), QStringLiteral("TotalWeight"),
    QStringLiteral("EndDateTime"), QStringLiteral("ErrorCode")};

const QString EventTableIndexSQL =
    QStringLiteral("CREATE INDEX IF NOT EXISTS EventTableDownLoad ON EventTable (DownLoad);\r\n"
                   "CREATE INDEX IF NOT EXISTS EventTableDateTime ON EventTable (DateTime)");

const QString ImportedFileTableName = QStringLiteral("ImportedFileTable");

const QString ImportedFileTableSQL =
    QStringLiteral("CREATE TABLE IF NOT EXISTS ImportedFileTable (FileName VARCHAR(255) NOT NULL, "
                   "FileSize INTEGER NOT NULL, FileHash VARCHAR(64) NOT NULL, DownLoad LONG INTEGER NOT NULL, "
                   "PRIMARY KEY (FileName, FileSize, FileHash))");

const std::array<QString, 3> PrintOrderIndexSQL = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS DownloadReqTableDovraID ON DownloadReqTable (DovraID COLLATE NOCASE, DownLoad)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS EquipmentTableSerialNumberDescription ON EquipmentTable "
                   "(SerialNumber COLLATE NOCASE, Description)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS EventTableDownLoadDateTime ON EventTable (DownLoad, DateTime)")};

// The statements create every column the data module declares, with its type. The download
// key is INTEGER PRIMARY KEY AUTOINCREMENT so the engine numbers downloads and never reuses a
// number; serial numbers are text, so "0042" stays "0042", and compare without regard to
// letter case (look-ups, joins, the duplicate check), as the original's database did. The older
// extra columns of the equipment and event tables are kept: nothing reads them and they harm
// nothing.
void CreateTableSQL(std::uint8_t TableNo, QStringList *SQL)
{
    if (!SQL)
        return;
    SQL->clear();
    switch (TableNo) {
    case 0:
        *SQL << QStringLiteral("CREATE TABLE DownloadReqTable (")
             << QStringLiteral("DownLoad INTEGER PRIMARY KEY AUTOINCREMENT ")
             << QStringLiteral(",DovraID VARCHAR(30) COLLATE NOCASE ")
             << QStringLiteral(",DateTime DATETIME ")
             << QStringLiteral(",FromDate DATETIME ")
             << QStringLiteral(",ToDate DATETIME")
             << QStringLiteral(" ) ");
        break;
    case 1:
        *SQL << QStringLiteral("CREATE TABLE EquipmentTable (")
             << QStringLiteral("SerialNumber VARCHAR(15) COLLATE NOCASE ")
             << QStringLiteral(",Description VARCHAR(50) ")
             << QStringLiteral(",PlantNum VARCHAR(50) ")
             << QStringLiteral(",RegNum VARCHAR(50) ")
             << QStringLiteral(",Features VARCHAR(50) ")
             << QStringLiteral(",PhoneNum VARCHAR(50)")
             << QStringLiteral(" ) ");
        break;
    case 2:
        *SQL << QStringLiteral("CREATE TABLE EventTable (")
             << QStringLiteral("DownLoad LONG INTEGER ")
             << QStringLiteral(",DovraType BYTE ")
             << QStringLiteral(",DateTime DATETIME ")
             << QStringLiteral(",Product VARCHAR(30) ")
             << QStringLiteral(",StartWeight DOUBLE ")
             << QStringLiteral(",ResetWeight DOUBLE ")
             << QStringLiteral(",NoOfBuckets INTEGER ")
             << QStringLiteral(",TotalWeight DOUBLE ")
             << QStringLiteral(",EndDateTime DATETIME ")
             << QStringLiteral(",TruckID VARCHAR(20) ")
             << QStringLiteral(",ErrorCode VARCHAR(50) ")
             << QStringLiteral(",Customer VARCHAR(30) ")
             << QStringLiteral(",Data VARCHAR(30) ")
             << QStringLiteral(",FlyFitted VARCHAR(4) ")
             << QStringLiteral(",Program INTEGER ")
             << QStringLiteral(",Reeving INTEGER ")
             << QStringLiteral(",ErrorState VARCHAR(4)")
             << QStringLiteral(" ) ");
        break;
    default:
        break;
    }
}

void CreateDatabaseFile(const QString &fileName)
{
    // Made under a temporary name and linked into place, which fails when a file of that name
    // exists by then: an operator's database is never replaced.
    const QString temporary = fileName + QStringLiteral(".making");
    if (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink())
        throw EDatabaseError(QStringLiteral("Could not create database '%1': a file of that name exists.").arg(fileName));
    QFile::remove(temporary);
    QStringList statements;
    for (std::uint8_t i = 0; i < TableNames.size(); ++i) {
        QStringList lines;
        CreateTableSQL(i, &lines);
        statements << lines.join(QStringLiteral("\r\n"));
    }
    statements << EventTableIndexSQL;
    for (const QString &index : PrintOrderIndexSQL)
        statements << index;
    Connection::CreateFile(temporary, statements, fileName);
    const QByteArray path = QFile::encodeName(temporary);
    if (::link(path.constData(), QFile::encodeName(fileName).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        throw EDatabaseError(QStringLiteral("Could not create database '%1': %2")
                                 .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
    }
    QFile::remove(temporary);
}

namespace {

// Skips a quoted name, string or comment that starts at i; returns the index after it, or i when
// none starts there. An unterminated one runs to the end of the text.
qsizetype SkipQuotedOrComment(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
        const QChar close = c == u'[' ? QChar(u']') : c;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (sql[j] != close)
                continue;
            if (close != u']' && j + 1 < n && sql[j + 1] == close) {
                ++j;  // a doubled quote stands for itself
                continue;
            }
            return j + 1;
        }
        return n;
    }
    if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
        const qsizetype end = sql.indexOf(u'\n', i);
        return end < 0 ? n : end + 1;
    }
    if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
        const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

// The name a column definition starts with, unquoted.
QString LeadingName(const QString &sql, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    for (;;) {
        while (i < to && sql[i].isSpace())
            ++i;
        if (i >= to)
            return {};
        const qsizetype after = SkipQuotedOrComment(sql, i);
        if (after == i)
            break;
        const QChar c = sql[i];
        if (c == u'"' || c == u'`' || c == u'[') {
            QString name = sql.mid(i + 1, std::min(after, to) - i - 2);
            if (c != u'[')
                name.replace(QString(2, c), QString(c));
            return name;
        }
        if (c == u'\'')
            return {};
        i = after;  // a comment
    }
    qsizetype end = i;
    while (end < to && (sql[end].isLetterOrNumber() || sql[end] == u'_' || sql[end] == u'$'))
        ++end;
    return sql.mid(i, end - i);
}

// The real name of a table, found without regard to case; empty when there is none.
QString RealTableName(const Connection &connection, const QString &name, QString *createSql)
{
    SqlStatement st = connection.Prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                        "AND name = ? COLLATE NOCASE"));
    st.Bind(1, name);
    if (!st.Step())
        return {};
    *createSql = st.Column(1).toString();
    return st.Column(0).toString();
}

QString QuotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// Rebuilds table (its real name) with column case-blind, keeping every row with its rowid, the
// other columns and constraints as its own statement has them, its indexes and triggers and its
// AUTOINCREMENT sequence. Runs inside the caller's transaction.
void RebuildWithCaseBlindColumn(Connection &connection, const QString &table, const QString &createSql,
                                const ColumnDefinitionSpan &span)
{
    const QString rebuilt = table + QStringLiteral("_CaseBlind");
    const QString create = QStringLiteral("CREATE TABLE ") + QuotedName(rebuilt) + u' ' +
                           createSql.mid(span.BodyStart, span.End - span.BodyStart) +
                           QStringLiteral(" COLLATE NOCASE") + createSql.mid(span.End);
    QStringList columns;
    {
        SqlStatement st = connection.Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(QuotedName(table)));
        while (st.Step())
            columns << QuotedName(st.Column(1).toString());
    }
    QStringList dependents;
    {
        SqlStatement st = connection.Prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', "
                                                            "'trigger') AND tbl_name = ? AND sql IS NOT NULL "
                                                            "ORDER BY type, name"));
        st.Bind(1, table);
        while (st.Step())
            dependents << st.Column(0).toString();
    }
    QVariant sequence;
    QString unused;
    if (!RealTableName(connection, QStringLiteral("sqlite_sequence"), &unused).isEmpty()) {
        SqlStatement st = connection.Prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
        st.Bind(1, table);
        if (st.Step())
            sequence = st.Column(0);
    }
    const QString list = columns.join(u',');
    connection.Execute(create);
    connection.Execute(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3")
                           .arg(QuotedName(rebuilt), list, QuotedName(table)));
    connection.Execute(QStringLiteral("DROP TABLE ") + QuotedName(table));
    connection.Execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuotedName(rebuilt), QuotedName(table)));
    for (const QString &sql : std::as_const(dependents))
        connection.Execute(sql);
    // The copy numbered the sequence after the highest key kept; a download deleted from the end
    // must still never have its number given again.
    if (sequence.isValid()) {
        connection.Execute(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"),
                           [&](SqlStatement &st) { st.Bind(1, table); });
        connection.Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                           [&](SqlStatement &st) {
                               st.Bind(1, table);
                               st.Bind(2, sequence);
                           });
    }
}

} // namespace

ColumnDefinitionSpan FindColumnDefinition(const QString &createSql, const QString &column)
{
    const qsizetype n = createSql.size();
    ColumnDefinitionSpan span;
    int depth = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i < n;) {
        const qsizetype after = SkipQuotedOrComment(createSql, i);
        if (after != i) {
            i = after;
            continue;
        }
        const QChar c = createSql[i];
        if (c == u'(') {
            if (depth == 0 && span.BodyStart < 0) {
                span.BodyStart = i;
                start = i + 1;
            }
            ++depth;
        } else if (c == u')' || (c == u',' && depth == 1)) {
            if (depth == 1 && start >= 0) {
                if (LeadingName(createSql, start, i).compare(column, Qt::CaseInsensitive) == 0) {
                    span.End = i;
                    return span;
                }
                start = i + 1;
            }
            if (c == u')' && --depth <= 0)
                break;
        }
        ++i;
    }
    return {};
}

int MakeSerialNumbersCaseBlind(Connection &connection)
{
    static const std::array<std::pair<QString, QString>, 2> serialColumns = {
        std::pair(TableNames[0], QStringLiteral("DovraID")), std::pair(TableNames[1], QStringLiteral("SerialNumber"))};
    struct Rebuild {
        QString Table, CreateSql;
        ColumnDefinitionSpan Span;
    };
    std::vector<Rebuild> rebuilds;
    for (const auto &[name, column] : serialColumns) {
        Rebuild r;
        r.Table = RealTableName(connection, name, &r.CreateSql);
        if (r.Table.isEmpty())
            continue;
        const std::optional<QString> collation = connection.ColumnCollation(r.Table, column);
        if (!collation)
            continue;  // a table without the column: the data module reports it when it opens the table
        if (collation->compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
            continue;
        r.Span = FindColumnDefinition(r.CreateSql, column);
        if (r.Span.End < 0)
            throw EDatabaseError(QStringLiteral("%1.%2: the column's definition was not found in the table's statement")
                                     .arg(r.Table, column));
        rebuilds.push_back(std::move(r));
    }
    if (rebuilds.empty())
        return 0;
    // One transaction: the file holds either the old tables or the rebuilt ones, never half.
    connection.BeginTransaction();
    try {
        for (const Rebuild &r : rebuilds)
            RebuildWithCaseBlindColumn(connection, r.Table, r.CreateSql, r.Span);
        connection.CommitTransaction();
    } catch (...) {
        connection.RollbackTransaction();
        throw;
    }
    return int(rebuilds.size());
}
