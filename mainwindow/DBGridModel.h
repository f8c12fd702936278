#pragma once
// The forms' grid model over a data source. The views call it from Qt code, so the cells that
// subclasses shape (CellData, SetCell) run inside the handler boundary; the data set's own reads
// run inside the boundary the main window sets on DataSetModel. A column without a field stands
// for the grid's fixed column and is drawn like one.
#include "store/dataaccess/DataSet.h"
#include "store/dataaccess/DataSetModel.h"
#include "store/dataaccess/DataSource.h"

class QWidget;

class DBGridModel : public DataAccess::DataSetModel {
    Q_OBJECT
public:
    // form gives the palette of the fixed column and owns the model.
    DBGridModel(DataAccess::DataSource *source, QWidget *form);

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

protected:
    virtual QVariant CellData(const QModelIndex &index, int role) const;
    virtual bool SetCell(const QModelIndex &index, const QVariant &value, int role)
    {
        return DataAccess::DataSetModel::setData(index, value, role);
    }
    QWidget *Form() const { return m_form; }

private:
    QWidget *m_form;
};
