#pragma once
// Binds a data set to data-aware views; raises OnUpdateData before each post of its data set.
#include <QObject>
#include <QPointer>

namespace DataAccess {

class DataSet;

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    DataSet *GetDataSet() const { return m_dataSet; }
    void SetDataSet(DataSet *dataSet);

signals:
    // A row of the bound data set is about to be posted (only while enabled and open).
    void OnUpdateData(DataSource *sender);
    void DataSetChanged();   // another data set was bound
    void EnabledChanged();

private:
    void BeforePost();
    bool m_enabled = true;
    QPointer<DataSet> m_dataSet;
    QMetaObject::Connection m_postLink;
};

}  // namespace DataAccess
