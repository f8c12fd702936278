// Draws the program's own logo, icon and splash picture: a wheel loader lifting a bucket over a scale.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

static void DrawLoader(QPainter &p, const QRectF &r)
{
    // Works in a 100 x 100 box.
    p.save();
    p.translate(r.topLeft());
    // Scaling by width/100 and height/100 maps the 100 x 100 drawing box onto r, so a non-square r
    // stretches the loader: the 240 x 224 logo box squeezes it vertically to 224/240.
    p.scale(r.width() / 100.0, r.height() / 100.0);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor yellow(240, 176, 32), dark(50, 50, 56), steel(120, 128, 140);
    // scale platform
    p.setPen(Qt::NoPen);
    p.setBrush(steel);
    p.drawRoundedRect(QRectF(4, 86, 92, 8), 2, 2);
    p.setBrush(dark);
    p.drawRect(QRectF(10, 94, 6, 4));
    p.drawRect(QRectF(84, 94, 6, 4));
    // body
    p.setBrush(yellow);
    QPainterPath body;
    body.moveTo(30, 70); body.lineTo(30, 50); body.lineTo(58, 50); body.lineTo(64, 58);
    body.lineTo(88, 58); body.lineTo(88, 70); body.closeSubpath();
    p.drawPath(body);
    // cab
    p.drawRect(QRectF(44, 30, 16, 20));
    p.setBrush(QColor(170, 210, 235));
    p.drawRect(QRectF(47, 33, 10, 12));
    // arm and bucket
    p.setPen(QPen(yellow.darker(120), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(44, 54), QPointF(18, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(steel.darker(110));
    QPainterPath bucket;
    bucket.moveTo(6, 30); bucket.lineTo(24, 30); bucket.lineTo(22, 46); bucket.lineTo(10, 46); bucket.closeSubpath();
    p.drawPath(bucket);
    // wheels
    p.setBrush(dark);
    // Wheels come after the body so they cover its bottom edge: the body ends at y 70, and the
    // wheels reach from 63 to 85.
    p.drawEllipse(QPointF(40, 74), 11, 11);
    p.drawEllipse(QPointF(78, 74), 11, 11);
    p.setBrush(steel);
    p.drawEllipse(QPointF(40, 74), 4, 4);
    p.drawEllipse(QPointF(78, 74), 4, 4);
    // Restoring drops the translate and scale, so they do not carry over into the caller's
    // painter, which the splash goes on using for its rule line.
    p.restore();
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The output folder is the first argument, or the working folder when none is given.
    const QString out = argc > 1 ? argv[1] : ".";

    QImage logo(274, 258, QImage::Format_ARGB32);
    logo.fill(QColor(250, 246, 232));
    {
        QPainter p(&logo);
        // A 17-pixel border on every side: 274 - 17 - 240 = 17 on the right and 258 - 17 - 224 =
        // 17 at the bottom.
        DrawLoader(p, QRectF(17, 17, 240, 224));
    }
    logo.save(out + "/Halverin.png");

    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        DrawLoader(p, QRectF(0, 0, 64, 64));
    }
    icon.save(out + "/AppIcon.png");

    QImage splash(357, 264, QImage::Format_ARGB32);
    {
        QPainter p(&splash);
        QLinearGradient g(0, 0, 0, 264);
        g.setColorAt(0, QColor(252, 248, 236));
        g.setColorAt(1, QColor(232, 222, 196));
        p.fillRect(splash.rect(), g);
        DrawLoader(p, QRectF(14, 60, 170, 170));
        p.setPen(QPen(QColor(200, 150, 30), 3));
        p.drawLine(14, 40, 343, 40);
    }
    splash.save(out + "/Splash.png");
    return 0;
}
