#pragma once
// Shows a data set's grid model in an item view.
namespace DataAccess { class DataSetModel; }
class QAbstractItemView;

// Sets model on view with the model's column widths (kept after each reset); selecting a row
// there moves the data set, and moving the data set selects its row there.
void AttachView(DataAccess::DataSetModel *model, QAbstractItemView *view);
