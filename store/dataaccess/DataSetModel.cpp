/*
 * Presents the data set bound to a DataSource as a Qt table model, reading each cell on demand
 * through RowValue and formatting it with DisplayText. Rebind subscribes to the data set's reset,
 * row and current-row signals and turns them into model resets, row insertions and removals, and
 * dataChanged. The m_resetting flag keeps begin and end reset calls paired one to one.
 * FollowSelection links a view's selection so its current row and the data set's RecNo track each
 * other, and m_syncing stops the two directions from feeding back. Columns come from AddColumn,
 * resolved by field name on each read, or else default to every field in order.
 */
#include "store/dataaccess/DataSetModel.h"

#include "platform/boundary/HandlerBoundary.h"
#include "store/dataaccess/DataSet.h"
#include "store/dataaccess/DataSource.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <utility>

namespace DataAccess {

DataSetModel::DataSetModel(DataSource *source, QObject *parent) : QAbstractTableModel(parent), m_source(source)
{
    if (source) {
        // Another data set on the source needs new connections and a fresh reset, so Rebind runs;
        // it is wrapped in RunHandler because it is reached from a signal.
        connect(source, &DataSource::DataSetChanged, this, [this] { RunHandler([this] { Rebind(); }); });
        // Enabling or disabling changes what Shown returns, so an empty reset pair tells the view
        // that every row may differ.
        connect(source, &DataSource::EnabledChanged, this, [this] {
            RunHandler([this] {
                BeginReset();
                EndReset();
            });
        });
    }
    // With a null source, m_dataSet stays null and the model stays empty.
    Rebind();
}

void DataSetModel::AddColumn(const QString &fieldName, const QString &title, int width)
{
    // A new column changes columnCount and the field behind every cell, so it is announced as a
    // whole reset.
    BeginReset();
    m_columns.append({fieldName, title, width});
    EndReset();
}

void DataSetModel::ClearColumns()
{
    BeginReset();
    m_columns.clear();
    EndReset();
}

DataSet *DataSetModel::Shown() const
{
    // Any failing condition yields nullptr, and callers then answer as an empty model would.
    if (!m_source || !m_source->Enabled() || !m_dataSet || !m_dataSet->Active())
        return nullptr;
    return m_dataSet;
}

int DataSetModel::FieldOf(int column) const
{
    DataSet *ds = m_dataSet;
    if (!ds)
        return -1;
    // Without declared columns, column i is field i: in a 5-field data set column 2 is field 2 and
    // column 5 is -1. With declared columns the name is looked up on each call, so a field the
    // current data set lacks gives -1.
    if (m_columns.isEmpty())
        return column < ds->FieldCount() ? column : -1;
    if (column < 0 || column >= m_columns.size())
        return -1;
    const Field *f = ds->FindField(m_columns[column].fieldName);
    return f ? f->Index() : -1;
}

void DataSetModel::BeginReset()
{
    // A BeginReset while a reset is already open is ignored, so Qt sees exactly one
    // beginResetModel for each endResetModel.
    if (!m_resetting) {
        m_resetting = true;
        beginResetModel();
    }
}

void DataSetModel::EndReset()
{
    if (m_resetting) {
        m_resetting = false;
        endResetModel();
        // A reset drops the view's selection, so the current row is selected again; the flag is
        // cleared first because FollowCurrent returns early while it is set.
        if (DataSet *ds = Shown())
            FollowCurrent(ds->RecNo());
    }
}

void DataSetModel::Rebind()
{
    BeginReset();
    // Links to the previous data set are cut first, so its signals no longer reach this model.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_dataSet = m_source ? m_source->GetDataSet() : nullptr;
    if (DataSet *ds = m_dataSet) {
        m_links << connect(ds, &DataSet::AboutToReset, this, [this] { RunHandler([this] { BeginReset(); }); });
        m_links << connect(ds, &DataSet::ResetDone, this, [this] { RunHandler([this] { EndReset(); }); });
        // Rows come and go one at a time: begin when the data set is about to, end after.
        const auto linkRows = [&](auto aboutTo, auto done, bool &pending, auto begin, auto end) {
            // pending records that a begin was issued; rows announced while the data set is hidden
            // or during a reset are left to the reset.
            m_links << connect(ds, aboutTo, this, [this, &pending, begin](qint64 row) {
                RunHandler([&] {
                    if (Shown() && !m_resetting) {
                        pending = true;
                        (this->*begin)(QModelIndex(), int(row), int(row));
                    }
                });
            });
            m_links << connect(ds, done, this, [this, &pending, end](qint64) {
                RunHandler([&] {
                    // std::exchange clears pending as it tests it, so one done signal ends at most
                    // one begun change.
                    if (std::exchange(pending, false))
                        (this->*end)();
                });
            });
        };
        // m_inserting and m_removing are members, so the references captured by the lambdas
        // outlive this call.
        linkRows(&DataSet::AboutToInsertRow, &DataSet::RowInserted, m_inserting, &DataSetModel::beginInsertRows,
                 &DataSetModel::endInsertRows);
        linkRows(&DataSet::AboutToRemoveRow, &DataSet::RowRemoved, m_removing, &DataSetModel::beginRemoveRows,
                 &DataSetModel::endRemoveRows);
        m_links << connect(ds, &DataSet::RowChanged, this, [this](qint64 row) {
            RunHandler([&] {
                // A changed row repaints all its columns; a negative row is ignored.
                if (Shown() && row >= 0)
                    emit dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
            });
        });
        m_links << connect(ds, &DataSet::CurrentChanged, this,
                           [this](qint64 row) { RunHandler([&] { FollowCurrent(row); }); });
    }
    EndReset();
}

void DataSetModel::FollowCurrent(qint64 row)
{
    // m_syncing stops the selection change made here from coming back as a MoveTo; during a reset
    // the view has no rows yet, and EndReset calls again once it has.
    if (!m_selection || m_syncing || m_resetting)
        return;
    QScopedValueRollback syncing(m_syncing, true);
    if (row >= 0 && row < rowCount()) {
        // The column the user had stays current, or column 0 when there is none; a row outside the
        // model, such as -1 on an empty data set, clears the current index.
        const int col = qMax(0, m_selection->currentIndex().column());
        const QModelIndex idx = index(int(row), col);
        m_selection->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        m_selection->clearCurrentIndex();
    }
}

void DataSetModel::FollowSelection(QItemSelectionModel *selection)
{
    m_selection = selection;
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        RunHandler([&] {
            DataSet *ds = Shown();
            // Skipped while FollowCurrent moves the selection, and when the row is already
            // current, so a move made by the data set is not echoed back.
            if (m_syncing || !ds || !current.isValid() || current.row() == ds->RecNo())
                return;
            // MoveTo can emit CurrentChanged; m_syncing keeps that from rewriting the selection
            // the user is making.
            QScopedValueRollback syncing(m_syncing, true);
            ds->MoveTo(current.row());
        });
    });
    // Selects the current row at once, so a view attached to an open data set starts in step.
    if (DataSet *ds = Shown())
        FollowCurrent(ds->RecNo());
}

// The view's calls that read the data set run inside the boundary; after an exception they answer
// as an empty model would.
int DataSetModel::rowCount(const QModelIndex &parent) const
{
    int rows = 0;
    RunHandler([&] {
        if (DataSet *ds = Shown(); ds && !parent.isValid())
            rows = int(ds->RecordCount());
    });
    return rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (!m_columns.isEmpty())
        return int(m_columns.size());
    // FieldCount is read even while the source is disabled or the data set is closed, so the
    // headers stay while the rows are hidden.
    return m_dataSet ? m_dataSet->FieldCount() : 0;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    QVariant result;
    RunHandler([&] {
        DataSet *ds = Shown();
        if (!ds || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return;
        const int field = FieldOf(index.column());
        if (field < 0)
            return;
        result = ds->RowValue(index.row(), field);
        // Null stays a null QVariant and shows as an empty cell; EditRole keeps the raw value for
        // editors, and DisplayRole turns a double 0.1 into "0.1".
        if (role == Qt::DisplayRole && result.isValid() && !result.isNull())
            result = DisplayText(result);
    });
    return result;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (!m_columns.isEmpty()) {
        if (section < 0 || section >= m_columns.size())
            return QVariant();
        const Column &c = m_columns[section];
        return c.title.isEmpty() ? c.fieldName : c.title;
    }
    QVariant result;
    RunHandler([&] {
        if (m_dataSet && section >= 0 && section < m_dataSet->FieldCount())
            result = m_dataSet->Fields(section)->FieldName();
    });
    return result;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    DataSet *ds = Shown();
    const int field = FieldOf(index.column());
    // A cell is editable only when both the data set and its field accept writes.
    if (ds && field >= 0 && !ds->ReadOnly() && !ds->Fields(field)->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    bool posted = false;
    RunHandler([&] {
        DataSet *ds = Shown();
        const int field = FieldOf(index.column());
        // Each cell edit is a full Edit, SetValue and Post on the row moved to; if any step
        // raises, RunHandler takes the exception and false is returned.
        if (role != Qt::EditRole || !ds || field < 0 || ds->ReadOnly() || !ds->MoveTo(index.row()))
            return;
        ds->Edit();
        ds->Fields(field)->SetValue(value);
        ds->Post();
        posted = true;
    });
    return posted;
}

}  // namespace DataAccess
