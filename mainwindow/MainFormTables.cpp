// The table check at start-up, and the field and table checks kept beside it.
#include "mainwindow/MainForm.h"

#include "platform/Dialogs.h"
#include "store/DB_Func.h"
#include "store/L3Data.h"
#include "ui_MainForm.h"

#include <QStatusBar>
#include <QTextEdit>

void TMainFrm::ListTableNames()
{
    QStringList names;
    dmDataBase->L3ADOConnection->GetTableNames(names);
    ui->reTableNames->setPlainText(names.join(QLatin1Char('\n')));
}

// Whole names over the whole list: a name found only inside a longer one, or only far down a
// long list, would otherwise count wrongly and its creation clash with the table that exists.
bool TMainFrm::TableListed(const QString &name) const
{
    const QStringList names = ui->reTableNames->toPlainText().split(QLatin1Char('\n'));
    for (const QString &listed : names)
        if (listed.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TMainFrm::AllTablesFound()
{
    bool result = false;
    UnfoundTable.clear();
    // Anything failing here ends the check quietly; the red status below is the report.
    try {
        ui->reTableNames->clear();
        if (DataBaseConnected()) {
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
                        Dialogs::ShowMessage(QStringLiteral("Created table :-  ") + name);
                    }
                    if (!dmDataBase->L3HalvernEventTbl->Active())
                        dmDataBase->L3HalvernEventTbl->Open();
                } catch (const std::exception &) {
                    Dialogs::ShowMessage(QStringLiteral("Error while trying to create table :- ") + name);
                    UnfoundTable = name;
                    result = false;
                    break;
                }
            }
        }
    } catch (const std::exception &) {
    }
    if (!result) {
        SetStatusPanel(0, QStringLiteral("Not all Tables Found!"));
        SetStatusBarRed(true);
    }
    return result;
}

// No event calls it. True when every column was there or has been added.
bool TMainFrm::AllFieldsFound()
{
    // Type texts by index of EventTableFields; each begins with a blank.
    static const char *const types[11] = {" LONG",    " BYTE",    " DATETIME", " VARCHAR(30)",
                                          " DOUBLE",  " DOUBLE",  " VARCHAR(20)", " INTEGER",
                                          " SINGLE",  " DATETIME", " VARCHAR(50)"};
    UnfoundTable.clear();
    ui->reTableNames->clear();
    try {
        if (!DataBaseConnected())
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
    } catch (const std::exception &) {
        return false;
    }
}

// No event calls it. Declares the columns the table has but the data set does not know yet.
void TMainFrm::AddAllFields(::DataSet *DataSet)
{
    auto *table = qobject_cast<Table *>(DataSet);
    if (!table)
        return;  // a query takes every column of its statement anyway
    const bool wasActive = table->Active();
    table->Close();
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

// No event calls it.
bool TMainFrm::ExtraTablesFound()
{
    if (!dmDataBase || dmDataBase->L3ADOConnection->DataSetCount() < 4)
        return false;
    SetStatusPanel(0, QStringLiteral("Extra Tables Found!"));
    SetStatusBarRed(true);
    return true;
}
