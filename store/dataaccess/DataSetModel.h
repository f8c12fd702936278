#pragma once
// Grid model over a data source: one row per row of the bound data set, read as the view asks
// for it. The view's current row and the data set's current row follow each other. Views call the
// model from Qt code and a data set can raise there (a failing read, a refused post), so each
// callback from a view or a data set that touches the data set runs inside the handler boundary.
#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <QVector>

namespace DataAccess {

class DataSet;
class DataSource;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString title;   // empty: the field name
        int width = -1;  // pixels; -1 leaves the view's default
    };

    explicit DataSetModel(DataSource *source, QObject *parent = nullptr);

    // Without columns of its own the model shows every field of the data set.
    void AddColumn(const QString &fieldName, const QString &title = QString(), int width = -1);
    void ClearColumns();
    QVector<Column> Columns() const { return m_columns; }
    DataSource *Source() const { return m_source; }
    // The selection of a view of this model: selecting a row there moves the data set, and
    // moving the data set selects its row there (AttachView in store/datawidgets/ sets it).
    void FollowSelection(QItemSelectionModel *selection);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    DataSet *Shown() const;             // the bound data set when enabled and open
    int FieldOf(int column) const;      // field index of a column, -1 when absent
    void Rebind();
    void BeginReset();
    void EndReset();
    void FollowCurrent(qint64 row);

    QPointer<DataSource> m_source;
    QPointer<DataSet> m_dataSet;
    QVector<Column> m_columns;
    QList<QMetaObject::Connection> m_links;
    QPointer<QItemSelectionModel> m_selection;
    bool m_resetting = false;
    bool m_inserting = false;
    bool m_removing = false;
    bool m_syncing = false;
};

}  // namespace DataAccess
