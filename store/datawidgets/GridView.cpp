/*
 * Attaches a grid model to an item view. For table views it also applies the model's column
 * widths, both now and after each model reset, and selection then follows the data set.
 */
#include "store/datawidgets/GridView.h"

#include "store/dataaccess/DataSet.h"
#include "store/dataaccess/DataSetModel.h"
#include "store/dataaccess/DataSource.h"

#include <QTableView>

using DataAccess::DataSetModel;

void AttachView(DataSetModel *model, QAbstractItemView *view)
{
    view->setModel(model);
    if (auto *table = qobject_cast<QTableView *>(view)) {
        const auto applyWidths = [model, table] {
            const QVector<DataSetModel::Column> columns = model->Columns();
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i].width >= 0)
                    table->setColumnWidth(i, columns[i].width);
        };
        QObject::connect(model, &QAbstractItemModel::modelReset, table, applyWidths);
        applyWidths();
    }
    model->FollowSelection(view->selectionModel());
}
