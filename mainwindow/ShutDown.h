#pragma once
// The notice shown while the main window closes.
#include <QWidget>
#include <memory>

namespace Ui {
class TfShutDown;
}

class TfShutDown : public QWidget {
    Q_OBJECT
public:
    explicit TfShutDown(QWidget *parent = nullptr);
    ~TfShutDown() override;
    std::unique_ptr<Ui::TfShutDown> ui;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfShutDown *fShutDown;
