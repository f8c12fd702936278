#pragma once
// The notice shown while the windows are created at start-up.
#include <QWidget>
#include <memory>

namespace Ui {
class TfSplashScreen;
}

class TfSplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit TfSplashScreen(QWidget *parent = nullptr);
    ~TfSplashScreen() override;
    std::unique_ptr<Ui::TfSplashScreen> ui;

public slots:
    void FormCreate();
};

// Exists only between the splash's creation and the start of the message loop.
extern TfSplashScreen *fSplashScreen;
