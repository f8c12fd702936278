#pragma once
// A report definition as read from a template file in the common ".fr3" band layout: a report
// with its data sets, variables and pages; pages with paper and margins; bands with their memo
// views, lines, rectangles, gradient bars and pictures. Sizes are kept in millimetres; the file
// gives object positions in screen pixels (96 per inch) and paper sizes in millimetres.
#include "platform/Exception.h"
#include "reports/engine/ReportFormat.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <variant>

HV_DECLARE_EXCEPTION(EReportError)   // a template that cannot be read, named with its file

namespace Report {

// One line per thing the engine reads past (an unknown object or band kind, an unknown name).
using LogSink = std::function<void(const QString &line)>;

struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

struct Frame {
    enum Line { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int lines = 0;
    double width = 0.26;            // mm
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
};

// A conditional style: where the condition holds, the font colour and fill change, or the
// object is hidden.
struct Highlight {
    QString condition;
    QColor fontColor;               // invalid: unchanged
    QColor fill;                    // invalid: unchanged
    bool visible = true;
};

enum class ShapeKind { Rectangle, RoundRectangle, Ellipse };

// A memo view: text with "[...]" expressions, shown in its font under its display format.
struct Memo {
    QString text;
    Font font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    Format::Kind formatKind = Format::Kind::Text;
    QString formatString;
    QVector<Highlight> highlights;
};

// From the top-left to the bottom-right corner of the object's rect (a diagonal) or along one edge.
struct Line {
    bool diagonal = false;
};

struct Shape {
    ShapeKind kind = ShapeKind::Rectangle;
};

struct Gradient {
    QColor beginColor = Qt::white;
    QColor endColor = Qt::black;
    bool horizontal = true;
};

struct Picture {
    QImage image;
    bool keepAspect = true;
    bool stretched = true;
    bool center = false;
};

using ObjectView = std::variant<Memo, Line, Shape, Gradient, Picture>;

// What every object kind has; view holds the kind with its own fields.
struct Object {
    QString name;
    QRectF rect;                    // mm, relative to the band's top-left corner
    bool visible = true;
    Frame frame;
    QColor fill;                    // invalid: transparent
    ObjectView view;
};

// One lambda per kind for std::visit over a view.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

enum class BandKind { ReportTitle, ReportSummary, PageHeader, PageFooter, GroupHeader, GroupFooter, MasterData };

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;
    double top = 0;                 // designer position: orders the bands of a page
    double height = 0;              // mm
    bool visible = true;
    QString dataSet;                // master data: the user name of its data set
    QString condition;              // group header: the expression whose change starts a group
    bool reprintOnNewPage = false;
    bool printIfDetailEmpty = false;
    bool startNewPage = false;
    QVector<Object> objects;
};

struct Page {
    QString name;
    double paperWidth = 210;        // mm
    double paperHeight = 297;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    bool landscape = false;
    QVector<Band> bands;            // in designer order (by top)

    double PrintableWidth() const { return paperWidth - leftMargin - rightMargin; }
    double PrintableHeight() const { return paperHeight - topMargin - bottomMargin; }
};

struct Variable {
    QString name;
    QVariant value;
};

struct Definition {
    QString name;
    bool doublePass = true;
    QStringList dataSets;           // user names the report uses
    QVector<Variable> variables;
    QVector<Page> pages;
};

// File units: 96 per inch.
inline double PixelsToMm(double px) { return px * 25.4 / 96.0; }

// Reads a template; raises EReportError naming sourceName when the text is no such XML.
Definition ReadTemplate(const QByteArray &xml, const QString &sourceName, const LogSink &log);
// Reads the file at path (a resource path works too); raises EReportError naming it.
Definition ReadTemplateFile(const QString &path, const LogSink &log);

// A Delphi colour: a name ("clMaroon"), a decimal or "$"-hex number in blue-green-red order, or
// a system colour; invalid for "clNone".
QColor ParseColor(const QString &text);

} // namespace Report
