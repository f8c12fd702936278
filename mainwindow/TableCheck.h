#pragma once
// The table check at start-up, and the field and table checks kept beside it.
#include <QString>

namespace DataAccess { class DataSet; }
class TMainFrm;
namespace Ui {
class TMainFrm;
}

class TableCheck {
public:
    explicit TableCheck(TMainFrm &form);

    // True when every table is there or has been created; the first creation that failed is
    // left in the form's UnfoundTable. Created is set when a table was created.
    bool AllTablesFound(bool *created = nullptr);
    bool AllFieldsFound();
    static void AddAllFields(DataAccess::DataSet *dataSet);
    bool ExtraTablesFound();

private:
    void ListTableNames();
    bool TableListed(const QString &name) const;
    void ReportMissing();

    TMainFrm &m_form;
    Ui::TMainFrm *ui;
};
