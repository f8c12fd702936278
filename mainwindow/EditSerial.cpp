/*
 * Builds the serial number dialog from its generated form; the add button accepts and the cancel
 * button rejects, so the caller reads the choice from the dialog's result.
 */
#include "mainwindow/EditSerial.h"

#include "ui_EditSerial.h"

TSerialNumberFRM *SerialNumberFRM = nullptr;

TSerialNumberFRM::TSerialNumberFRM(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TSerialNumberFRM>())
{
    ui->setupUi(this);
    connect(ui->AddTestGB, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelAddGB, &QPushButton::clicked, this, &QDialog::reject);
}

TSerialNumberFRM::~TSerialNumberFRM() = default;
