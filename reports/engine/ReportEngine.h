#pragma once
// The band report engine: a definition, the data sets it reads by user name and its variables;
// Prepare lays the report out in two passes (so [TotalPages] is known) keeping only where each
// page starts, and DrawPage lays out and draws one page when it is wanted. The first pass may also
// go a slice at a time (BeginPrepare, LayOutMore), so page 1 is drawn while the pages are counted.
#include "reports/engine/ReportData.h"
#include "reports/engine/ReportExpression.h"
#include "reports/engine/ReportTemplate.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QSizeF>
#include <QVector>
#include <memory>

class QPaintDevice;
class QPainter;

namespace Report {

// One band as laid out on a page.
struct Placement {
    const Band *band = nullptr;
    RowSource *dataSet = nullptr;       // the master data set the band belongs to, if any
    double top = 0;                     // mm from the paper's top edge
    double left = 0;                    // mm from the paper's left edge
    qint64 row = -1;                    // the data set's position the band shows
};

class Engine {
public:
    // rowsDone of rowsTotal (-1 when unknown) after each page; false cancels.
    using Progress = std::function<bool(qint64 rowsDone, qint64 rowsTotal, int pages)>;

    Engine();
    ~Engine();

    void SetLogSink(LogSink sink) { m_log = std::move(sink); }
    const LogSink &Log() const { return m_log; }

    // Replaces the definition; declared variables are taken over, the prepared pages dropped.
    void SetDefinition(Definition definition);
    const Definition &GetDefinition() const { return *m_def; }
    void Clear();

    void AddDataSet(RowSource *dataSet);
    void RemoveDataSet(RowSource *dataSet);
    RowSource *FindDataSet(const QString &userName) const;

    // Sets a variable by name; one the definition lacks is added.
    void SetVariable(const QString &name, const QVariant &value);
    QVariant VariableValue(const QString &name) const;
    const QVector<Variable> &Variables() const { return m_variables; }

    // Page size, margins and orientation for every page of the definition (page setup).
    void SetPaper(double widthMm, double heightMm, bool landscape, const QMarginsF &marginsMm);

    bool Prepare(const Progress &progress = {});
    // Starts a layout whose pages are counted by LayOutMore; page 1 can be drawn at once, and
    // [TotalPages] shows "..." until the count is known.
    void BeginPrepare();
    // Counts further pages until all are known or the deadline passes; false when progress stopped
    // it (the pages counted so far stay).
    bool LayOutMore(const QDeadlineTimer &deadline, const Progress &progress = {});
    bool PageCountKnown() const { return m_countKnown; }
    void ClearPrepared();
    bool Prepared() const { return !m_pageStarts.empty(); }
    // The pages counted so far; all of them once PageCountKnown().
    int PageCount() const { return int(m_pageStarts.size()); }
    // The report is done with its rows: each data set lets go of what its reading holds.
    void ReleaseData();
    QSizeF PaperSize(int page) const;   // mm
    QDateTime PrintMoment() const { return m_printMoment; }

    // The bands of a page (0-based) in the order they are drawn.
    QVector<Placement> PagePlacements(int page);
    // Draws a page; painter units are millimetres from the paper's top-left corner.
    void DrawPage(QPainter &painter, int page);

private:
    struct Item { int band; qint64 row; };
    // Group headers above a master data band and group footers below it belong to it.
    struct Section {
        int master = -1;
        RowSource *dataSet = nullptr;
        QVector<int> headers;   // outer to inner
        QVector<int> footers;   // per header level, -1 when that group has none
    };

    struct PageInfo {
        int title = -1;
        int summary = -1;
        int pageHeader = -1;
        int pageFooter = -1;
        QVector<Section> sections;
    };

    // Where the layout stands: enough to lay the next page out again from it.
    struct Cursor {
        enum Stage : quint8 { Begin, Rows, Summary, EndPage };
        int templatePage = 0;
        Stage stage = Begin;
        int section = 0;
        bool started = false;       // the section's data set has been opened at its first row
        bool advance = false;       // the current row is printed; move on before reading
        qint64 row = -1;
        qint64 lastRow = -1;
        QVector<QVariant> groupValues;
        QVector<bool> groupOpen;
        QVector<Item> queue;        // bands due before the layout reads on
    };

    enum class Step { Item, PageEnd, Done };

    // A memo's font, resolved for the device drawn on.
    const QFont &MemoFont(const Memo &m, const QPaintDevice *device);

    void BuildPageInfo();
    Step NextItem(Cursor &c, Item &out);
    // Lays one page out from c; each band placed goes to out and to onPlace, which may read its
    // row while the layout stands there.
    bool LayoutPage(Cursor &c, QVector<Placement> *out, const std::function<void(const Placement &)> &onPlace = {});
    void DrawBand(QPainter &painter, const Placement &pl, const Expression::Scope &scope);
    void SeekCursor(const Cursor &c);
    Expression::Scope MakeScope(int page);
    QString ShowValue(const Memo &memo, const QVariant &value) const;
    void LogOnce(const QString &line);
    void DrawObject(QPainter &p, const Object &o, const QPointF &origin, const Expression::Scope &scope);
    void DrawMemo(QPainter &p, const Memo &m, const QRectF &r, const Expression::Scope &scope, QColor fontColor);

    std::unique_ptr<Definition> m_def;
    std::vector<PageInfo> m_info;
    QHash<QString, RowSource *> m_dataSets;   // lower-cased user names
    QVector<Variable> m_variables;
    LogSink m_log;
    QSet<QString> m_logged;
    std::vector<Cursor> m_pageStarts;
    Cursor m_counter;               // where the count goes on: the start of the page after the last known
    bool m_countKnown = false;
    QDateTime m_printMoment;
    Expression::Scope m_conditionScope;
    QHash<const Memo *, QFont> m_memoFonts;
    int m_memoFontDpi = -1;
};

} // namespace Report
