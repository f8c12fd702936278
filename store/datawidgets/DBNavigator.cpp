/*
 * Builds the navigator's tool buttons and runs their actions on the active data set of the
 * attached data source. SetVisibleButtons makes the chosen buttons from the Looks table and stores
 * each in m_buttons at its enum slot, leaving the slots of unchosen buttons null. A press only
 * emits Pressed; the form's connection to Click then runs the button's handler or DoAction, and
 * after that emits Clicked. SetDataSource and Rebind keep signal links to the current source and
 * data set, so UpdateEnabled can re-enable Post whenever the state changes.
 */
#include "store/datawidgets/DBNavigator.h"

#include "platform/Dialogs.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/dataaccess/DataSet.h"
#include "store/dataaccess/DataSource.h"

#include <QHBoxLayout>
#include <QToolButton>

using DataAccess::DataSet;
using DataAccess::DataSource;

namespace {

struct ButtonLook {
    const char *name;
    const char *text;
    const char *toolTip;
};

// Indexed by NavigateBtn, so the entries must stay in the enum's order; ButtonName and
// SetVisibleButtons both read the table by enum value.
constexpr ButtonLook Looks[DBNavigator::ButtonCount] = {
    {"First", "|<", "First record"},   {"Prior", "<", "Prior record"},   {"Next", ">", "Next record"},
    {"Last", ">|", "Last record"},     {"Insert", "+", "Insert record"}, {"Delete", "-", "Delete record"},
    {"Post", "\u2713", "Post edit"},
};

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The form's layout loader names the navigator after constructing it.
    connect(this, &QObject::objectNameChanged, this, &DBNavigator::NameButtons);
}

QString DBNavigator::ButtonName(NavigateBtn button)
{
    return QLatin1String(Looks[button].name);
}

void DBNavigator::SetVisibleButtons(const QList<NavigateBtn> &buttons)
{
    // Every earlier button is deleted and its slot cleared, so a second call replaces the set of
    // buttons instead of adding to it.
    for (QToolButton *&button : m_buttons) {
        delete button;
        button = nullptr;
    }
    for (NavigateBtn kind : buttons) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromUtf8(Looks[kind].text));
        button->setToolTip(QLatin1String(Looks[kind].toolTip));
        button->setMinimumSize(44, 24);
        ConnectHandler(button, &QToolButton::clicked, this, [this, kind] { emit Pressed(kind); });
        layout()->addWidget(button);
        m_buttons[kind] = button;
    }
    NameButtons();
    UpdateEnabled();
}

void DBNavigator::NameButtons()
{
    // Names follow the navigator's current name, so this runs again on objectNameChanged; while
    // the navigator is unnamed, the buttons get bare names such as "First".
    for (int i = 0; i < ButtonCount; ++i)
        if (m_buttons[i])
            m_buttons[i]->setObjectName(objectName() + ButtonName(NavigateBtn(i)));
}

DataSource *DBNavigator::GetDataSource() const
{
    return m_source;
}

void DBNavigator::SetDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        ConnectHandler(source, &DataSource::DataSetChanged, this, &DBNavigator::Rebind);
        ConnectHandler(source, &DataSource::EnabledChanged, this, &DBNavigator::UpdateEnabled);
    }
    Rebind();
}

void DBNavigator::Rebind()
{
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_dataSet = m_source ? m_source->GetDataSet() : nullptr;
    if (m_dataSet)
        m_links << ConnectHandler(m_dataSet.data(), &DataSet::StateChanged, this, &DBNavigator::UpdateEnabled);
    UpdateEnabled();
}

DataSet *DBNavigator::ActiveDataSet() const
{
    DataSet *ds = m_source && m_source->Enabled() ? m_source->GetDataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

// Moving stays possible at either end (a press there only reports the click); Post needs an edit.
void DBNavigator::UpdateEnabled()
{
    // Post is the only button whose enabled state changes here; a navigator without a Post button
    // skips the update.
    if (QToolButton *post = m_buttons[nbPost]) {
        const DataSet *ds = ActiveDataSet();
        post->setEnabled(ds && (ds->GetState() == DataSet::dsEdit || ds->GetState() == DataSet::dsInsert));
    }
}

void DBNavigator::SetButtonHandler(NavigateBtn button, std::function<void()> handler)
{
    m_handlers[button] = std::move(handler);
}

void DBNavigator::Click(NavigateBtn button)
{
    // A handler replaces the action even when no data set is open. Without a handler, a closed or
    // disabled source makes the press do nothing, and Clicked is not emitted.
    if (m_handlers[button]) {
        m_handlers[button]();
    } else {
        DataSet *ds = ActiveDataSet();
        if (!ds)
            return;
        DoAction(button, ds);
    }
    emit Clicked(button);
}

void DBNavigator::DoAction(NavigateBtn button, DataSet *ds)
{
    switch (button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbDelete:
        // Delete asks only when the data set has rows; an empty set or a Cancel answer leaves it
        // untouched.
        if (!ds->IsEmpty()
            && Dialogs::MessageDlg(QStringLiteral("Delete record?"), MsgDlgType::Confirmation, mbOKCancel) == mrOk)
            ds->Delete();
        break;
    case nbPost: ds->Post(); break;
    }
}
