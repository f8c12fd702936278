#pragma once
// Asks for the serial number of a unit to add to the unit register.
#include <QDialog>
#include <memory>

namespace Ui {
class TSerialNumberFRM;
}

class TSerialNumberFRM : public QDialog {
    Q_OBJECT
public:
    explicit TSerialNumberFRM(QWidget *parent = nullptr);
    ~TSerialNumberFRM() override;
    std::unique_ptr<Ui::TSerialNumberFRM> ui;
};

extern TSerialNumberFRM *SerialNumberFRM;
