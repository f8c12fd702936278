#include "mainwindow/TableCheck.h"

#include "core/ErrorLog.h"
#include "mainwindow/MainForm.h"
#include "platform/Dialogs.h"
#include "store/DB_Func.h"
#include "store/L3Data.h"
#include "ui_MainForm.h"

#include <QTextEdit>

using DataAccess::DataSet;
using DataAccess::Query;
using DataAccess::Table;
using enum DataAccess::FieldType;

TableCheck::TableCheck(TMainFrm &form) : m_form(form), ui(form.ui.get()) {}

void TableCheck::ListTableNames()
{
    QStringList names;
    dmDataBase->L3ADOConnection->GetTableNames(names);
    ui->reTableNames->setPlainText(names.join(QLatin1Char('\n')));
}

// Whole names over the whole list: a name found only inside a longer one, or only far down a
// long list, would otherwise count wrongly and its creation clash with the table that exists.
bool TableCheck::TableListed(const QString &name) const
{
    const QStringList names = ui->reTableNames->toPlainText().split(QLatin1Char('\n'));
    for (const QString &listed : names)
        if (listed.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TableCheck::ReportMissing()
{
    m_form.SetStatusPanel(0, QStringLiteral("Not all Tables Found!"));
    m_form.SetStatusBarRed(true);
}

bool TableCheck::AllTablesFound(bool *created)
{
    bool result = false;
    m_form.UnfoundTable.clear();
    // A failure here ends the check; the red status below is the operator's report, a warning
    // line on stderr the maintainer's.
    try {
        ui->reTableNames->clear();
        if (m_form.DataBaseConnected()) {
            ListTableNames();
            if (TableListed(TableNames[0]) && !dmDataBase->L3DownLoadTbl->Active())
                dmDataBase->L3DownLoadTbl->Open();
            ListTableNames();
            result = true;
            for (std::uint8_t i = 0; i < TableNames.size(); ++i) {
                const QString &name = TableNames[i];
                if (TableListed(name))
                    continue;
                try {
                    Query *query = dmDataBase->TablesQuery;
                    query->SQL().Clear();
                    QStringList lines;
                    CreateTableSQL(i, &lines);
                    query->SQL().Assign(lines);
                    if (!lines.isEmpty()) {
                        query->ExecSQL();
                        // The batch list of a download and the batch count need the index.
                        if (name == QLatin1String("EventTable")) {
                            query->SQL().Clear();
                            query->SQL().Add(EventTableIndexSQL);
                            query->ExecSQL();
                        }
                        query->SQL().Clear();
                        query->SQL().Add(PrintOrderIndexSQL[i]);
                        query->ExecSQL();
                        if (created)
                            *created = true;
                        Dialogs::ShowMessage(QStringLiteral("Created table :-  ") + name);
                    }
                    if (!dmDataBase->L3HalvernEventTbl->Active())
                        dmDataBase->L3HalvernEventTbl->Open();
                } catch (const std::exception &e) {
                    ErrorLog::WarnHandled(QStringLiteral("Table check, creating ") + name, e);
                    Dialogs::ShowMessage(QStringLiteral("Error while trying to create table :- ") + name);
                    m_form.UnfoundTable = name;
                    result = false;
                    break;
                }
            }
        }
    } catch (const std::exception &e) {
        ErrorLog::WarnHandled(QStringLiteral("Table check"), e);
        result = false;
    }
    if (!result)
        ReportMissing();
    return result;
}

// True when every column was there or has been added.
bool TableCheck::AllFieldsFound()
{
    // Type texts by index of EventTableFields; each begins with a blank.
    static const char *const types[11] = {" LONG",    " BYTE",    " DATETIME", " VARCHAR(30)",
                                          " DOUBLE",  " DOUBLE",  " VARCHAR(20)", " INTEGER",
                                          " SINGLE",  " DATETIME", " VARCHAR(50)"};
    m_form.UnfoundTable.clear();
    ui->reTableNames->clear();
    try {
        if (!m_form.DataBaseConnected())
            return false;
        for (Table *table : {dmDataBase->L3DownLoadTbl, dmDataBase->L3EquipmentTbl, dmDataBase->L3HalvernEventTbl})
            if (!table->Active())
                table->Open();
        const QStringList columns = dmDataBase->L3HalvernEventTbl->ColumnNames();
        for (size_t i = 0; i < EventTableFields.size(); ++i) {
            const QString &field = EventTableFields[i];
            if (columns.contains(field, Qt::CaseInsensitive))
                continue;
            Query *query = dmDataBase->TablesQuery;
            query->SQL().Clear();
            query->SQL().Add(QStringLiteral("ALTER TABLE EventTable ADD ") + field + QLatin1Char(' ')
                             + QLatin1String(types[i]));
            query->ExecSQL();
            Dialogs::ShowMessage(QStringLiteral("Field '") + field + QStringLiteral("' Added"));
        }
        return true;
    } catch (const std::exception &e) {
        ErrorLog::WarnHandled(QStringLiteral("Field check"), e);
        return false;
    }
}

// Declares the columns the table has but the data set does not know yet.
void TableCheck::AddAllFields(DataSet *dataSet)
{
    auto *table = qobject_cast<Table *>(dataSet);
    if (!table)
        return;  // a query takes every column of its statement anyway
    const bool wasActive = table->Active();
    table->Close();
    // Reopened by hand rather than by a scope guard: opening can raise, and the guard's
    // destructor must not.
    try {
        QStringList missing;
        for (const QString &column : table->ColumnNames())
            if (!table->FindField(column))
                missing << column;
        for (const QString &column : std::as_const(missing))
            table->AddField(column, ftUnknown);
    } catch (...) {
        if (wasActive)
            table->Open();
        throw;
    }
    if (wasActive)
        table->Open();
}

bool TableCheck::ExtraTablesFound()
{
    if (!dmDataBase || dmDataBase->L3ADOConnection->DataSetCount() < 4)
        return false;
    m_form.SetStatusPanel(0, QStringLiteral("Extra Tables Found!"));
    m_form.SetStatusBarRed(true);
    return true;
}
