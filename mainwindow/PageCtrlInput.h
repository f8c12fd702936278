#pragma once
// The operator's page changes on the page control: a click on a tab, the wheel over the tabs, the
// arrow keys on them and Ctrl+Tab or Ctrl+Shift+Tab anywhere in the window step over the shown tabs
// only, and only these changes run the change handler; pages set by the program pass without it.
#include <QObject>
#include <QPointer>
#include <functional>

class QTabBar;
class QTabWidget;

class PageCtrlInput : public QObject {
    Q_OBJECT
public:
    // changed runs (inside the handler boundary) after each change the operator made.
    PageCtrlInput(QTabWidget *pages, QWidget *window, std::function<void()> changed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StepTo(int index);
    bool InWindow(QObject *watched) const;
    QTabWidget *m_pages;
    QTabBar *m_tabs;   // the page control's own, kept so the filter never asks a dying page control
    QPointer<QWidget> m_window;
    std::function<void()> m_changed;
    int m_operatorPageEvent = 0;   // > 0 while the page control handles the operator's input
};
