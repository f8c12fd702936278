/*
 * A frameless splash window built from its designer form that shows the splash image and the
 * version comments and is centred once, at construction, on the primary screen's free area.
 */
#include "mainwindow/SplashScr.h"

#include "platform/VersionInfo.h"
#include "ui_SplashScr.h"

#include <QGuiApplication>
#include <QScreen>

TfSplashScreen *fSplashScreen = nullptr;

TfSplashScreen::TfSplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TfSplashScreen>())
{
    ui->setupUi(this);
    // 357 by 264 plus 4 pixels on each side gives 365 by 272.
    setFixedSize(357 + 2 * 4, 264 + 2 * 4);
    ui->SplashImage->setPixmap(QPixmap(QStringLiteral(":/images/Splash.png")));
    ui->DateLbl->setText(VersionInfo::Comments());
    // With no primary screen the window keeps its default place.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

TfSplashScreen::~TfSplashScreen() = default;

void TfSplashScreen::FormCreate()
{
    ui->Line1Lbl->setText(QStringLiteral("Halverin Logger - USB Stick"));
}
