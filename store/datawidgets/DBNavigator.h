#pragma once
// The data-aware navigator: a row of buttons (a choice of First, Prior, Next, Last, Insert, Delete,
// Post) acting on the data set of a data source. A button with a handler of its own runs that
// handler instead of its action; Delete asks "Delete record?" first; Post is enabled only while
// the data set is being edited. After a button's action the navigator reports Clicked.
//
// The buttons only emit Pressed: the form connects Pressed to Click through the handler boundary,
// since an action raises whatever the data set raises. The navigator's own connections (buttons,
// data source) run inside the boundary too.
#include <QFrame>
#include <QList>
#include <QPointer>
#include <array>
#include <functional>

namespace DataAccess { class DataSet; class DataSource; }
class QToolButton;

class DBNavigator : public QFrame {
    Q_OBJECT
public:
    enum NavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost };
    static constexpr int ButtonCount = nbPost + 1;

    explicit DBNavigator(QWidget *parent = nullptr);

    // Makes the given buttons, in this order; each is named after the navigator plus the
    // button's name ("MainDBNavFirst").
    void SetVisibleButtons(const QList<NavigateBtn> &buttons);
    QToolButton *Button(NavigateBtn button) const { return m_buttons[button]; }

    DataAccess::DataSource *GetDataSource() const;
    void SetDataSource(DataAccess::DataSource *source);
    // The data set the buttons act on: the source's when it is enabled and open, else none.
    DataAccess::DataSet *ActiveDataSet() const;

    // A handler that replaces the button's own action (OnBtnInsert, OnBtnPost); empty restores it.
    void SetButtonHandler(NavigateBtn button, std::function<void()> handler);

    // The button's action, or its handler; then Clicked. Raises what the data set raises.
    void Click(NavigateBtn button);

    static QString ButtonName(NavigateBtn button);

signals:
    void Pressed(DBNavigator::NavigateBtn button);  // a button was pressed
    void Clicked(DBNavigator::NavigateBtn button);  // after the action

private:
    void Rebind();
    void UpdateEnabled();
    void NameButtons();
    void DoAction(NavigateBtn button, DataAccess::DataSet *ds);

    std::array<QToolButton *, ButtonCount> m_buttons{};
    std::array<std::function<void()>, ButtonCount> m_handlers;
    QPointer<DataAccess::DataSource> m_source;
    QPointer<DataAccess::DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_links;
};
