#pragma once
// Deletes batch rows in a range of days and the downloads left without batches.
#include <QDialog>
#include <memory>

namespace Ui {
class TClearRecrds;
}

class TClearRecrds : public QDialog {
    Q_OBJECT
public:
    explicit TClearRecrds(QWidget *parent = nullptr);
    ~TClearRecrds() override;
    std::unique_ptr<Ui::TClearRecrds> ui;
};

extern TClearRecrds *ClearRecrds;
