/*
 * Routes each read and write of a cell made by a view through RunHandler, so the overridable
 * CellData and SetCell run inside the handler boundary.
 */
#include "mainwindow/DBGridModel.h"

#include "platform/boundary/HandlerBoundary.h"
#include "store/datawidgets/DBEdit.h"

#include <QPalette>
#include <QWidget>

using DataAccess::DataSetModel;
using DataAccess::DataSource;

DBGridModel::DBGridModel(DataSource *source, QWidget *form) : DataSetModel(source, form), m_form(form) {}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    QVariant result;
    RunHandler([&] { result = CellData(index, role); });
    return result;
}

bool DBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    bool done = false;
    RunHandler([&] { done = SetCell(index, value, role); });
    return done;
}

QVariant DBGridModel::CellData(const QModelIndex &index, int role) const
{
    // Column 0 without a field gets the form's button brush as its background; every other role
    // and cell falls through to the data set's own read.
    if (role == Qt::BackgroundRole && index.column() == 0 && !ColumnField(this, 0))
        return m_form->palette().brush(QPalette::Button);
    return DataSetModel::data(index, role);
}
