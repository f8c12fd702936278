#pragma once
// What the report dialog needs of a report component (the main window's frxReport1): load a
// template, set variables, show the data module's report data sets to it, prepare and preview.
// The print operations call nothing else, so tests hand them a recording stand-in.
#include <QString>
#include <QVariant>

class ReportDataSet;

class ReportComponent {
public:
    virtual ~ReportComponent() = default;

    // Drops the report definition held so far (variables included) and reads the template file
    // at Path. A file that cannot be read as a template raises an Exception; callers test that
    // the file exists first.
    virtual void LoadFromFile(const QString &Path) = 0;
    // Assignment by name: a variable the template does not declare is added.
    virtual void SetVariable(const QString &Name, const QVariant &Value) = 0;
    // Makes DataSet known to templates under DataSet->UserName; a data set given later under a
    // user name already known takes the name over. The report never closes its data source.
    virtual void AddDataSet(ReportDataSet *DataSet) = 0;
    // Prepares the report afresh (the last prepared one is cleared) from the loaded template and
    // the data sets' current rows, and shows it in the preview, from which the operator prints.
    virtual void ShowReport() = 0;
};
