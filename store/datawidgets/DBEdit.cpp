/*
 * Keeps a line edit in step with one field of a data source's current row, carries typed text back
 * into that row, and limits text editors, whether a single edit or a grid cell, to a string
 * field's declared size. Bind connects to whichever data set the source holds now, and each move,
 * reset, row change or close of that set calls Show. Show reads the field through CurrentField,
 * which gives none unless the source is enabled and its data set active. ColumnField maps a grid
 * column to its field, so FieldLengthDelegate gets its limit from TextLength just as DBEdit does.
 */
#include "store/datawidgets/DBEdit.h"

#include "platform/boundary/HandlerBoundary.h"
#include "store/dataaccess/DataSet.h"
#include "store/dataaccess/DataSetModel.h"
#include "store/dataaccess/DataSource.h"

#include <QLineEdit>

using DataAccess::DataSet;
using DataAccess::DataSetModel;
using DataAccess::DataSource;
using DataAccess::Field;
using enum DataAccess::FieldType;

int TextLength(const Field *field)
{
    // Only ftString fields report a limit; a null field or any other type gives 0, which every
    // caller here takes as no limit and so leaves the editor's length alone.
    return field && field->DataType() == ftString ? field->Size() : 0;
}

Field *ColumnField(const QAbstractItemModel *model, int column)
{
    const auto *grid = qobject_cast<const DataSetModel *>(model);
    const DataSource *source = grid ? grid->Source() : nullptr;
    const DataSet *ds = source && source->Enabled() ? source->GetDataSet() : nullptr;
    if (!ds || !ds->Active() || column < 0)
        return nullptr;
    // A model without explicit columns shows the data set's fields in order, so the column index
    // is the field index; with columns, the field is found by the column's field name. An index
    // past either list gives none.
    const QVector<DataSetModel::Column> columns = grid->Columns();
    if (columns.isEmpty())
        return column < ds->FieldCount() ? ds->Fields(column) : nullptr;
    return column < columns.size() ? ds->FindField(columns[column].fieldName) : nullptr;
}

DBEdit::DBEdit(QLineEdit *edit, DataSource *source, QString fieldName)
    : QObject(edit), m_edit(edit), m_source(source), m_fieldName(std::move(fieldName))
{
    if (source) {
        ConnectHandler(source, &DataSource::DataSetChanged, this, &DBEdit::Bind);
        ConnectHandler(source, &DataSource::EnabledChanged, this, &DBEdit::Show);
    }
    Bind();
}

void DBEdit::Bind()
{
    // Links to the previous data set are cut first, so after a change of data set its signals no
    // longer reach Show.
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    if (DataSet *ds = m_source ? m_source->GetDataSet() : nullptr) {
        m_links << ConnectHandler(ds, &DataSet::CurrentChanged, this, &DBEdit::Show)
                << ConnectHandler(ds, &DataSet::ResetDone, this, &DBEdit::Show)
                << ConnectHandler(ds, &DataSet::RowChanged, this, &DBEdit::Show)
                << ConnectHandler(ds, &DataSet::AfterClose, this, &DBEdit::Show);
    }
    Show();
}

Field *DBEdit::CurrentField() const
{
    DataSet *ds = m_source && m_source->Enabled() ? m_source->GetDataSet() : nullptr;
    return ds && ds->Active() ? ds->FindField(m_fieldName) : nullptr;
}

void DBEdit::Show()
{
    const Field *field = CurrentField();
    const int length = TextLength(field);
    if (length > 0)
        m_edit->setMaxLength(length);
    const QString text = field ? field->AsString() : QString();
    if (m_edit->text() != text)  // an unchanged text keeps the cursor where the operator left it
        m_edit->setText(text);
}

void DBEdit::Write(const QString &text)
{
    Field *field = CurrentField();
    if (!field)
        return;
    // Edit comes before SetAsString so the value lands in the row's edit buffer; a failure raised
    // by either call passes to the caller.
    field->Owner()->Edit();
    field->SetAsString(text);
}

QWidget *FieldLengthDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        if (const int length = TextLength(ColumnField(index.model(), index.column())); length > 0)
            line->setMaxLength(length);
    return editor;
}
