#pragma once
// Data-aware edits. DBEdit binds a line edit to one field of a data source's current row: it
// shows the value, follows moves, re-opens and a change of data set (reading the field inside the
// handler boundary), and takes the field's length as its own limit. Write (connected by the form
// through the boundary) puts the typed text into the row's edit buffer, so the navigator's Post or
// leaving the row posts it.
// FieldLengthDelegate gives a grid's cell editors the length of their column.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>

namespace DataAccess { class DataSet; class DataSource; class Field; }
class QLineEdit;

class DBEdit : public QObject {
    Q_OBJECT
public:
    // Owned by the edit.
    DBEdit(QLineEdit *edit, DataAccess::DataSource *source, QString fieldName);

    // The field of the current row, none while the source is disabled or its data set closed.
    DataAccess::Field *CurrentField() const;
    // The typed text into the current row; raises what the data set raises.
    void Write(const QString &text);

private:
    void Bind();
    void Show();

    QLineEdit *m_edit;
    QPointer<DataAccess::DataSource> m_source;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_links;
};

// Cell editors of a grid over a DataSetModel limited to the declared length of their text column.
class FieldLengthDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};

// The declared length of a text field; 0 when it has none.
int TextLength(const DataAccess::Field *field);
// The field a column of a DataSetModel shows; none when the column has no field or nothing is open.
DataAccess::Field *ColumnField(const QAbstractItemModel *model, int column);
