#pragma once
// The texts a page of a prepared report draws, with their places and colours, as a recording
// paint device sees them (1 device unit = 1 mm when the engine draws in millimetres).
#include "reports/engine/ReportEngine.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <climits>

struct DrawnText {
    QString text;
    QPointF pos;     // mm, baseline start
    QColor color;
};

// A paint device that keeps every text drawn on it with its place, in millimetres when the
// painter draws in millimetres (1 device unit = 1 mm).
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        texts.push_back({item.text(), painter()->transform().map(p), painter()->pen().color()});
    }
    void drawPath(const QPainterPath &) override {}
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            this->lines << painter()->transform().map(lines[i]);
    }
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        images << painter()->transform().mapRect(r);
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    Type type() const override { return User; }
    QVector<DrawnText> texts;
    QVector<QLineF> lines;
    QVector<QRectF> images;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    RecordingEngine &Engine() const { return m_engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 210;
        case PdmHeight: return 297;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable RecordingEngine m_engine;
};

inline QVector<DrawnText> DrawPage(Report::Engine &engine, int page, QVector<QLineF> *lines = nullptr, QVector<QRectF> *images = nullptr)
{
    RecordingDevice device;
    {
        QPainter p(&device);
        engine.DrawPage(p, page);
    }
    if (lines)
        *lines = device.Engine().lines;
    if (images)
        *images = device.Engine().images;
    return device.Engine().texts;
}

inline QStringList Texts(const QVector<DrawnText> &drawn)
{
    QStringList out;
    for (const DrawnText &d : drawn)
        out << d.text;
    return out;
}

inline const DrawnText *Find(const QVector<DrawnText> &drawn, const QString &text)
{
    for (const DrawnText &d : drawn)
        if (d.text == text)
            return &d;
    return nullptr;
}

// Every text of every page, page 1 first.
inline QStringList ReportTexts(Report::Engine &engine)
{
    QStringList all;
    for (int page = 0; page < engine.PageCount(); ++page)
        all += Texts(DrawPage(engine, page));
    return all;
}
