#pragma once
// The report component of the main window: holds one report definition (the built-in one until a
// template is loaded), the report data sets by user name and the report variables; prepares the
// report and shows it in the preview, from which the operator prints. It is the report component
// the print operations of the report dialog use; the data module's report data sets reach the
// engine through a DataSetReportSource each.
#include "reports/DataSetReportSource.h"
#include "reports/ReportComponent.h"
#include "reports/engine/ReportEngine.h"

#include <QHash>
#include <QObject>
#include <memory>

class QWidget;

class TfrxReport : public QObject, public ReportComponent {
    Q_OBJECT
public:
    // The definition the component carries from its creation.
    static constexpr const char *BuiltInTemplate = ":/reports/frxReport1.fr3";

    // log receives the lines about skipped template content, from the built-in definition on.
    explicit TfrxReport(QObject *parent = nullptr, Report::LogSink log = {});

    // Assignment by name: Variables()["FromDate"] = 0; a name the template lacks is added.
    class VariableRef {
    public:
        VariableRef(Report::Engine &engine, QString name) : m_engine(engine), m_name(std::move(name)) {}
        VariableRef &operator=(const QVariant &value) { m_engine.SetVariable(m_name, value); return *this; }
        operator QVariant() const { return m_engine.VariableValue(m_name); }
    private:
        Report::Engine &m_engine;
        QString m_name;
    };
    class VariableList {
    public:
        explicit VariableList(Report::Engine &engine) : m_engine(engine) {}
        VariableRef operator[](const QString &name) { return VariableRef(m_engine, name); }
        int Count() const { return int(m_engine.Variables().size()); }
    private:
        Report::Engine &m_engine;
    };
    VariableList Variables() { return VariableList(m_engine); }

    // Drops the definition held before and reads the file. A missing file raises EReportError
    // when raiseWhenMissing, else returns false with an empty definition; a file that is no
    // report template raises EReportError naming it.
    bool LoadFromFile(const QString &fileName, bool raiseWhenMissing);
    void LoadFromFile(const QString &Path) override { LoadFromFile(Path, true); }
    // The built-in definition again.
    void LoadBuiltIn();

    void SetVariable(const QString &Name, const QVariant &Value) override { m_engine.SetVariable(Name, Value); }

    // Report data sets, by their user names; the component does not own them.
    void AddDataSet(Report::RowSource *dataSet) { m_engine.AddDataSet(dataSet); }
    // A data module's report data set: its data source's data set as it is now, under its user name.
    void AddDataSet(ReportDataSet *DataSet) override;
    void RemoveDataSet(Report::RowSource *dataSet) { m_engine.RemoveDataSet(dataSet); }

    // Where the lines about skipped template content go (the error log).
    void SetLogSink(Report::LogSink sink) { m_engine.SetLogSink(std::move(sink)); }

    // Lays the report out (both passes); false when the operator cancelled.
    bool PrepareReport(bool clearLastReport = true);
    // Prepares with a progress dialog, then shows the preview (modal).
    void ShowReport(bool clearLastReport);
    void ShowReport() override { ShowReport(true); }
    // The preview of the prepared report, for callers that show it themselves.
    QDialog *CreatePreview(QWidget *parent);

    Report::Engine &Engine() { return m_engine; }

private:
    Report::Engine m_engine;
    // The sources made for the data module's report data sets, by lower-cased user name.
    QHash<QString, std::shared_ptr<DataSetReportSource>> m_moduleSources;
};
