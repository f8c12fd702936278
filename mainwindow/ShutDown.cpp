/*
 * A fixed-size tool window with only a title bar, built from its designer form, that centres
 * itself on the main window each time it is shown.
 */
#include "mainwindow/ShutDown.h"

#include "mainwindow/MainForm.h"
#include "ui_ShutDown.h"

TfShutDown *fShutDown = nullptr;

TfShutDown::TfShutDown(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(std::make_unique<Ui::TfShutDown>())
{
    ui->setupUi(this);
    setFixedSize(184, 37);
}

TfShutDown::~TfShutDown() = default;

void TfShutDown::showEvent(QShowEvent *event)
{
    // Centred on the main window, wherever that is now.
    if (MainFrm) {
        QRect r = rect();
        // The frame centre includes the title bar, so the notice sits over the whole window.
        r.moveCenter(MainFrm->frameGeometry().center());
        move(r.topLeft());
    }
    QWidget::showEvent(event);
}
