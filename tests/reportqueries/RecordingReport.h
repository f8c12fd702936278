#pragma once
// A report component that records what the print operations hand it and, when the report is
// shown, what each data set holds then (as a template would read it).
#include "reports/ReportComponent.h"
#include "store/L3Data.h"

#include <QMap>
#include <QStringList>
#include <QVariant>
#include <functional>

class RecordingReport : public ReportComponent {
public:
    // A data set as the report saw it when it was shown.
    struct Seen {
        bool active = false;
        qint64 count = 0;
        qint64 recNo = -1;
        bool eof = true;
        QStringList rows;   // the columns of RowColumns joined by "|"
    };

    void LoadFromFile(const QString &Path) override
    {
        calls << QStringLiteral("LoadFromFile ") + Path;
        variables.clear();
        dataSets.clear();
        added.clear();
    }
    void SetVariable(const QString &Name, const QVariant &Value) override
    {
        calls << QStringLiteral("SetVariable ") + Name;
        variables[Name] = Value;
    }
    void AddDataSet(ReportDataSet *DataSet) override
    {
        added << DataSet->objectName();
        dataSets[DataSet->UserName] = DataSet;
    }
    void ShowReport() override
    {
        calls << QStringLiteral("ShowReport");
        if (OnShow)
            OnShow();
        seen.clear();
        for (auto it = dataSets.cbegin(); it != dataSets.cend(); ++it)
            seen[it.key()] = Look(it.value());
    }

    // Columns read from every row of a data set, when it has them.
    QStringList RowColumns{QStringLiteral("EventTable.DownLoad"), QStringLiteral("DateTime"),
                           QStringLiteral("Description")};

    std::function<void()> OnShow;   // runs when the report is shown

    QStringList calls;
    QStringList added;              // object names of the data sets given, in order
    QMap<QString, QVariant> variables;
    QMap<QString, ReportDataSet *> dataSets;
    QMap<QString, Seen> seen;

private:
    static QString Text(const QVariant &v)
    {
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  : v.toString();
    }
    Seen Look(ReportDataSet *rds) const
    {
        Seen s;
        DataAccess::DataSet *ds = rds->GetDataSource() ? rds->GetDataSource()->GetDataSet() : nullptr;
        if (!ds || !ds->Active())
            return s;
        s.active = true;
        s.count = ds->RecordCount();
        s.recNo = ds->RecNo();
        s.eof = ds->Eof();
        for (qint64 row = 0; row < s.count && row < 100; ++row) {
            QStringList values;
            for (const QString &name : RowColumns)
                if (DataAccess::Field *f = ds->FindField(name))
                    values << Text(ds->RowValue(row, f->Index()));
            s.rows << values.join(QLatin1Char('|'));
        }
        return s;
    }
};
