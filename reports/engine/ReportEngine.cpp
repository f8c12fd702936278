/*
 * Lays out and draws report pages from a Definition and row sources registered by user name.
 * BuildPageInfo sorts each template page's bands into title, summary, page header and footer, and
 * sections: a master data band with the group headers before it and the footers after it. NextItem
 * walks a Cursor through that order, queueing group breaks and rows, and LayoutPage fills one
 * paper page from a cursor until a band would pass the page footer. BeginPrepare then LayOutMore
 * (or Prepare) store the cursor at each page start; PagePlacements and DrawPage lay a page out
 * again from its saved cursor, reading rows forward.
 */
#include "reports/engine/ReportEngine.h"

#include "platform/Clock.h"
#include "platform/DatePattern.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTime>

namespace Report {

namespace {
// Used as the tolerance both for a line's zero width and for a band touching the bottom.
constexpr double kEpsilon = 0.01;   // mm: file units round sizes a little
// Text is laid out in tenths of a millimetre, so font sizes need no whole-unit rounding.
constexpr double kTextScale = 10.0;

// A page without a title has title -1, so a band index must not be matched against it.
bool IsTitleItem(int band, int title) { return band == title && title >= 0; }

// Applies the memo's highlights whose condition holds; false when one of them hides it.
bool ApplyHighlights(const Memo &m, const Expression::Scope &scope, QColor &fontColor, QColor &fill)
{
    // Highlights run in order, so a later matching one overrides an earlier one's colours; the
    // first matching one that hides the memo stops the loop.
    for (const Highlight &h : m.highlights) {
        if (h.condition.isEmpty() || !Expression::IsTrue(h.condition, scope))
            continue;
        if (!h.visible)
            return false;
        if (h.fontColor.isValid())
            fontColor = h.fontColor;
        if (h.fill.isValid())
            fill = h.fill;
    }
    return true;
}

void DrawLine(QPainter &p, const Object &o, const Line &line, const QRectF &r)
{
    QPen pen(o.frame.color, o.frame.width, o.frame.style);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // A straight line follows one edge: near-zero width draws down the left edge, any other width
    // along the top edge, whatever the height.
    if (line.diagonal)
        p.drawLine(r.topLeft(), r.bottomRight());
    else if (r.width() <= kEpsilon)
        p.drawLine(r.topLeft(), r.bottomLeft());
    else
        p.drawLine(r.topLeft(), r.topRight());
}

void DrawShape(QPainter &p, const Object &o, const Shape &shape, const QRectF &r)
{
    p.setPen(QPen(o.frame.color, o.frame.width, o.frame.style));
    p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
    // Round rectangles use a quarter of the shorter side as radius: a 40 by 20 mm rectangle gets 5
    // mm corners.
    if (shape.kind == ShapeKind::Ellipse)
        p.drawEllipse(r);
    else if (shape.kind == ShapeKind::RoundRectangle)
        p.drawRoundedRect(r, qMin(r.width(), r.height()) / 4, qMin(r.width(), r.height()) / 4);
    else
        p.drawRect(r);
    // Reset so objects drawn after the shape are not filled with its brush.
    p.setBrush(Qt::NoBrush);
}

void DrawGradient(QPainter &p, const Gradient &gradient, const QRectF &r)
{
    // Horizontal runs from the left edge to the right, otherwise from the top edge to the bottom.
    QLinearGradient g(r.topLeft(), gradient.horizontal ? r.topRight() : r.bottomLeft());
    g.setColorAt(0, gradient.beginColor);
    g.setColorAt(1, gradient.endColor);
    p.fillRect(r, g);
}

void DrawPicture(QPainter &p, const Picture &picture, const QRectF &r)
{
    if (picture.image.isNull())
        return;
    QRectF target = r;
    // Unstretched images keep their pixel size converted to mm at the top-left; stretched with
    // aspect kept, a 200 by 100 pixel image in a 50 by 50 mm box becomes 50 by 25 mm; stretched
    // without it fills the box.
    if (!picture.stretched) {
        target.setSize(QSizeF(PixelsToMm(picture.image.width()), PixelsToMm(picture.image.height())));
    } else if (picture.keepAspect) {
        const QSizeF s = QSizeF(picture.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target.setSize(s);
    }
    if (picture.center)
        target.moveCenter(r.center());
    p.drawImage(target, picture.image);
}
} // namespace

Engine::Engine() : m_def(std::make_unique<Definition>())
{
    // Group conditions use a scope with page -1, so "page" reads as 0 in them.
    m_conditionScope = MakeScope(-1);
}

Engine::~Engine() = default;

void Engine::SetDefinition(Definition definition)
{
    // Prepared page starts refer to the old bands and are dropped first.
    ClearPrepared();
    m_memoFonts.clear();   // keyed by the old definition's memos
    m_def = std::make_unique<Definition>(std::move(definition));
    // Variables start from the definition's own, so SetVariable values are lost on the next
    // SetDefinition.
    m_variables = m_def->variables;
    m_logged.clear();
    // Rebuilt so sections point at the data sets named by the new bands.
    BuildPageInfo();
}

void Engine::Clear()
{
    SetDefinition(Definition());
}

void Engine::AddDataSet(RowSource *dataSet)
{
    // Names are keyed in lower case, making FindDataSet case-insensitive; page info is rebuilt
    // because master bands resolve their data set only then.
    m_dataSets.insert(dataSet->UserName().toLower(), dataSet);
    BuildPageInfo();
}

void Engine::RemoveDataSet(RowSource *dataSet)
{
    m_dataSets.remove(dataSet->UserName().toLower());
    BuildPageInfo();
}

RowSource *Engine::FindDataSet(const QString &userName) const
{
    return m_dataSets.value(userName.toLower(), nullptr);
}

void Engine::SetVariable(const QString &name, const QVariant &value)
{
    // Names match case-insensitively; an unknown name is appended.
    for (Variable &v : m_variables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.value = value;
            return;
        }
    }
    m_variables.push_back({name, value});
}

QVariant Engine::VariableValue(const QString &name) const
{
    for (const Variable &v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.value;
    return QVariant();
}

void Engine::SetPaper(double widthMm, double heightMm, bool landscape, const QMarginsF &m)
{
    // The same paper and margins go to every template page, and the old layout no longer fits, so
    // it is dropped.
    ClearPrepared();
    for (Page &p : m_def->pages) {
        p.paperWidth = widthMm;
        p.paperHeight = heightMm;
        p.landscape = landscape;
        p.leftMargin = m.left();
        p.topMargin = m.top();
        p.rightMargin = m.right();
        p.bottomMargin = m.bottom();
    }
}

void Engine::LogOnce(const QString &line)
{
    // Each distinct line is passed on once; m_logged is cleared by SetDefinition and BeginPrepare,
    // so a message repeats once per preparation at most.
    if (m_log && !m_logged.contains(line)) {
        m_logged.insert(line);
        m_log(line);
    }
}

void Engine::BuildPageInfo()
{
    m_info.clear();
    for (const Page &page : m_def->pages) {
        PageInfo info;
        QVector<int> headers;
        Section *last = nullptr;
        // Group headers gather in order until a master data band claims them as its levels,
        // outermost first.
        for (int i = 0; i < page.bands.size(); ++i) {
            const Band &b = page.bands[i];
            switch (b.kind) {
            case BandKind::ReportTitle: info.title = i; break;
            case BandKind::ReportSummary: info.summary = i; break;
            case BandKind::PageHeader: info.pageHeader = i; break;
            case BandKind::PageFooter: info.pageFooter = i; break;
            case BandKind::GroupHeader: headers << i; break;
            case BandKind::MasterData: {
                Section s;
                s.master = i;
                s.dataSet = FindDataSet(b.dataSet);
                s.headers = headers;
                // -1 marks a level whose footer has not been seen yet.
                s.footers = QVector<int>(headers.size(), -1);
                headers.clear();
                info.sections << s;
                // Taken again after each append, since the vector may move its elements.
                last = &info.sections.last();
                break;
            }
            case BandKind::GroupFooter: {
                // The footer nearest the master closes the innermost group still without one.
                bool placed = false;
                // With headers H1, H2 before master M and footers F2, F1 after it, the first
                // footer fills level 1 and the second level 0; a third finds no free level and is
                // logged.
                if (last)
                    for (int level = last->footers.size() - 1; level >= 0 && !placed; --level)
                        if (last->footers[level] < 0) {
                            last->footers[level] = i;
                            placed = true;
                        }
                if (!placed && m_log)
                    LogOnce(QStringLiteral("Report: group footer \"%1\" has no group header and is not printed").arg(b.name));
                break;
            }
            }
        }
        // Headers left over after the page's last master band belong to no section and are
        // dropped.
        if (!headers.isEmpty())
            LogOnce(QStringLiteral("Report: group header \"%1\" has no master data band and is not printed")
                        .arg(page.bands[headers.first()].name));
        m_info.push_back(info);
    }
}

void Engine::ClearPrepared()
{
    m_pageStarts.clear();
    m_counter = Cursor{};
    m_countKnown = false;
}

QSizeF Engine::PaperSize(int page) const
{
    // Out-of-range pages report A4 portrait, 210 by 297 mm.
    if (page < 0 || page >= PageCount() || m_def->pages.isEmpty())
        return QSizeF(210, 297);
    // Clamped so a cursor already past the last template page still names a page.
    const Page &p = m_def->pages[qMin(m_pageStarts[size_t(page)].templatePage, int(m_def->pages.size()) - 1)];
    return QSizeF(p.paperWidth, p.paperHeight);
}

Expression::Scope Engine::MakeScope(int page)
{
    Expression::Scope s;
    s.field = [this](const QString &dataSet, const QString &field) -> QVariant {
        RowSource *ds = FindDataSet(dataSet);
        if (!ds) {
            LogOnce(QStringLiteral("Report: unknown data set \"%1\"").arg(dataSet));
            return QVariant();
        }
        // A data set with no current row and no such field, e.g. a closed one, reads as null
        // without a log line.
        if (ds->Eof() && !ds->HasField(field))
            return QVariant();
        if (!ds->HasField(field)) {
            LogOnce(QStringLiteral("Report: data set \"%1\" has no field \"%2\"").arg(dataSet, field));
            return QVariant();
        }
        return ds->Value(field);
    };
    s.variable = [this, page](const QString &name) -> QVariant {
        const QString n = name.toLower();
        // Date and time come from the moment BeginPrepare took, so every page shows the same
        // value.
        if (n == QLatin1String("date"))
            return m_printMoment.date();
        if (n == QLatin1String("time"))
            return m_printMoment.time();
        if (n == QLatin1String("page"))
            return page + 1;
        if (n == QLatin1String("totalpages"))
            return m_countKnown ? QVariant(PageCount()) : QVariant(QStringLiteral("..."));
        // Built-in names are tried first, so a report variable called "page" is never reached.
        for (const Variable &v : m_variables)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return v.value;
        LogOnce(QStringLiteral("Report: unknown name \"%1\"").arg(name));
        return QVariant();
    };
    return s;
}

// Queued items are always returned before the stages advance, so the data set stays on a row while
// that row's bands are placed. One PageEnd is returned per template page, after its summary.
Engine::Step Engine::NextItem(Cursor &c, Item &out)
{
    for (;;) {
        if (!c.queue.isEmpty()) {
            out = c.queue.takeFirst();
            return Step::Item;
        }
        if (c.templatePage >= int(m_info.size()))
            return Step::Done;
        const PageInfo &info = m_info[size_t(c.templatePage)];
        const Page &page = m_def->pages[c.templatePage];
        switch (c.stage) {
        case Cursor::Begin:
            if (info.title >= 0)
                c.queue << Item{info.title, -1};
            c.stage = Cursor::Rows;
            c.section = 0;
            c.started = false;
            break;
        case Cursor::Rows: {
            if (c.section >= info.sections.size()) {
                c.stage = Cursor::Summary;
                break;
            }
            const Section &s = info.sections[c.section];
            RowSource *ds = s.dataSet;
            if (!ds) {
                LogOnce(QStringLiteral("Report: master data band \"%1\" names no known data set (\"%2\")")
                            .arg(page.bands[s.master].name, page.bands[s.master].dataSet));
                ++c.section;
                break;
            }
            const int levels = s.headers.size();
            // The first visit of a section rewinds the data set; later visits step on only once
            // the previous row's master band is queued, so resuming from a page break does not
            // skip a row.
            if (!c.started) {
                ds->First();
                c.started = true;
                c.advance = false;
                c.groupOpen = QVector<bool>(levels, false);
                c.groupValues = QVector<QVariant>(levels);
            } else if (c.advance) {
                ds->Next();
                c.advance = false;
            }
            // At the end, open groups are closed innermost first, and their footers carry the last
            // row so they show its values.
            if (ds->Eof()) {
                for (int g = levels - 1; g >= 0; --g)
                    if (c.groupOpen[g] && s.footers[g] >= 0)
                        c.queue << Item{s.footers[g], c.lastRow};
                ++c.section;
                c.started = false;
                break;
            }
            // Group conditions read the current row through m_conditionScope.
            c.row = ds->Position();
            for (int g = 0; g < levels; ++g) {
                const QVariant v = Expression::Evaluate(page.bands[s.headers[g]].condition, m_conditionScope);
                // With two levels going from (A, x) to (A, y), level 0 matches; level 1 differs,
                // so footer 1 is queued with the last row and header 1 with the current row.
                if (c.groupOpen[g] && v == c.groupValues[g])
                    continue;
                // A new group at level g ends the groups inside it as well.
                for (int inner = levels - 1; inner >= g; --inner)
                    if (c.groupOpen[inner] && s.footers[inner] >= 0)
                        c.queue << Item{s.footers[inner], c.lastRow};
                // Every level inside the changed one is reopened and its header queued, even when
                // its own value did not change.
                for (int inner = g; inner < levels; ++inner) {
                    c.groupValues[inner] = inner == g ? v
                        : Expression::Evaluate(page.bands[s.headers[inner]].condition, m_conditionScope);
                    c.groupOpen[inner] = true;
                    c.queue << Item{s.headers[inner], c.row};
                }
                // The first changed level already reopened all the inner ones.
                break;
            }
            // The master band follows any headers queued for the same row.
            c.queue << Item{s.master, c.row};
            c.lastRow = c.row;
            c.advance = true;
            break;
        }
        case Cursor::Summary:
            if (info.summary >= 0)
                c.queue << Item{info.summary, -1};
            c.stage = Cursor::EndPage;
            break;
        case Cursor::EndPage:
            ++c.templatePage;
            c.stage = Cursor::Begin;
            // Each template page ends its paper page, so the next template page starts on a fresh
            // one.
            return Step::PageEnd;
        }
    }
}

// A saved page-start cursor may lie in the middle of a section; the data set is moved back to that
// cursor's row before layout resumes.
void Engine::SeekCursor(const Cursor &c)
{
    if (c.stage != Cursor::Rows || !c.started || c.templatePage >= int(m_info.size()))
        return;
    const PageInfo &info = m_info[size_t(c.templatePage)];
    if (c.section < info.sections.size() && info.sections[c.section].dataSet)
        info.sections[c.section].dataSet->Seek(c.row);
}

bool Engine::LayoutPage(Cursor &c, QVector<Placement> *out, const std::function<void(const Placement &)> &onPlace)
{
    if (c.templatePage >= int(m_info.size()))
        return false;
    SeekCursor(c);
    const int tp = c.templatePage;
    const Page &page = m_def->pages[tp];
    const PageInfo &info = m_info[size_t(tp)];
    const auto band = [&page](int i) -> const Band & { return page.bands[i]; };
    const auto dataSetOf = [&info](int bandIndex) -> RowSource * {
        for (const Section &s : info.sections)
            if (s.master == bandIndex || s.headers.contains(bandIndex) || s.footers.contains(bandIndex))
                return s.dataSet;
        return nullptr;
    };
    // A visible page footer's height is kept free at the bottom of every page.
    const double footerHeight = info.pageFooter >= 0 && band(info.pageFooter).visible ? band(info.pageFooter).height : 0;
    const double bottom = page.PrintableHeight() - footerHeight;
    double y = 0;
    const auto place = [&](int b, qint64 row) {
        // y counts from the printable area, so the top margin is added; page-level bands have row
        // -1 and no data set.
        const Placement pl{&band(b), row >= 0 ? dataSetOf(b) : nullptr, page.topMargin + y, page.leftMargin, row};
        if (out)
            out->push_back(pl);
        if (onPlace)
            onPlace(pl);
        y += band(b).height;
    };
    const auto finish = [&] {
        if (footerHeight > 0) {
            // On the page even when a smaller paper was chosen after the template was read.
            y = qMax(0.0, page.PrintableHeight() - footerHeight);
            place(info.pageFooter, -1);
        }
    };

    // The title comes before the page header on the first page. A page with nothing to print
    // ends at this first step: the cursor then stands on the next page, whose bands are not ours.
    bool nothingToPrint = false;
    // From Begin the first item is the title if the page has one; any other item is put back so it
    // is placed after the page header.
    if (c.stage == Cursor::Begin) {
        Item title{};
        if (NextItem(c, title) != Step::Item)
            nothingToPrint = true;
        else if (IsTitleItem(title.band, info.title) && band(title.band).visible)
            place(title.band, -1);
        else if (!IsTitleItem(title.band, info.title))
            c.queue.prepend(title);
    }
    if (info.pageHeader >= 0 && band(info.pageHeader).visible)
        place(info.pageHeader, -1);
    if (nothingToPrint) {
        finish();
        // True while template pages remain, so the caller records another page start.
        return c.templatePage < int(m_info.size());
    }
    // Open groups that want it are repeated at the top of a continued page, unless a group band
    // of that level is already due.
    if (c.stage == Cursor::Rows && c.started && c.section < info.sections.size()) {
        const Section &s = info.sections[c.section];
        // firstDue becomes the outermost level with a header or footer already queued; if level 1
        // is due, only level 0 is repeated, placed with the current row.
        int firstDue = s.headers.size();
        for (const Item &due : std::as_const(c.queue))
            for (int g = 0; g < s.headers.size(); ++g)
                if (due.band == s.headers[g] || due.band == s.footers[g])
                    firstDue = qMin(firstDue, g);
        for (int g = 0; g < firstDue; ++g)
            if (c.groupOpen.value(g) && band(s.headers[g]).reprintOnNewPage && band(s.headers[g]).visible)
                place(s.headers[g], c.row);
    }
    // Bands are only moved to the next page once something beyond the headers is placed, so a band
    // taller than the page still prints rather than giving endless empty pages.
    const double contentStart = y;

    for (;;) {
        Item it{};
        const Step st = NextItem(c, it);
        if (st == Step::Done) {
            finish();
            return false;
        }
        if (st == Step::PageEnd) {
            finish();
            return c.templatePage < int(m_info.size());
        }
        const Band &b = band(it.band);
        if (!b.visible)
            continue;
        // Only group headers and master data bands may force a new page.
        const bool wantsNewPage = b.startNewPage && (b.kind == BandKind::GroupHeader || b.kind == BandKind::MasterData);
        // With bottom at 250 mm, y at 240 and a band of 15 mm, 255 passes 250.01, so the band is
        // queued again and the cursor, now the next page's start, begins with it.
        if (y > contentStart + kEpsilon && (wantsNewPage || y + b.height > bottom + kEpsilon)) {
            c.queue.prepend(it);
            finish();
            return true;
        }
        place(it.band, it.row);
    }
}

bool Engine::Prepare(const Progress &progress)
{
    BeginPrepare();
    // An endless deadline lays out every page; a progress callback returning false cancels and
    // leaves nothing prepared.
    if (!LayOutMore(QDeadlineTimer(QDeadlineTimer::Forever), progress)) {
        ClearPrepared();
        return false;
    }
    return true;
}

void Engine::BeginPrepare()
{
    ClearPrepared();
    m_logged.clear();
    BuildPageInfo();
    m_printMoment = Clock::Now();
    // Page 1 starts at the beginning; an empty report still has its one page.
    m_pageStarts.push_back(Cursor{});
    m_counter = Cursor{};
    // A definition without template pages needs no counting.
    m_countKnown = m_info.empty();
}

bool Engine::LayOutMore(const QDeadlineTimer &deadline, const Progress &progress)
{
    RowSource *main = nullptr;
    // Progress follows the first section that has a data set.
    for (const PageInfo &info : m_info)
        for (const Section &s : info.sections)
            if (!main && s.dataSet)
                main = s.dataSet;
    const qint64 total = progress && main ? main->RowCountHint() : -1;
    while (!m_countKnown) {
        // LayoutPage moves m_counter on to the next page's start, which is stored only when a page
        // follows.
        if (LayoutPage(m_counter, nullptr))
            m_pageStarts.push_back(m_counter);
        else
            m_countKnown = true;
        // While counting, the last stored start belongs to a page not yet laid out, so it is not
        // counted.
        const int laidOut = m_countKnown ? PageCount() : PageCount() - 1;
        if (progress && !progress(main && !main->Eof() ? main->Position() : total, total, laidOut))
            return false;
        // The deadline is checked after each page, so each call lays out at least one; the caller
        // calls again while the count is still unknown.
        if (deadline.hasExpired())
            break;
    }
    return true;
}

void Engine::ReleaseData()
{
    // Each registered row source lets go of what it holds beside its data set.
    for (RowSource *ds : std::as_const(m_dataSets))
        ds->Release();
}

QVector<Placement> Engine::PagePlacements(int page)
{
    QVector<Placement> out;
    if (page < 0 || page >= PageCount() || m_info.empty())
        return out;
    // A copy, so the stored page start is not moved by the layout.
    Cursor c = m_pageStarts[size_t(page)];
    LayoutPage(c, &out);
    return out;
}

QString Engine::ShowValue(const Memo &memo, const QVariant &value) const
{
    // A format string applies only to non-text format kinds; other values get the default display
    // by type.
    if (memo.formatKind != Format::Kind::Text && !memo.formatString.isEmpty())
        return Format::FormatValue(memo.formatKind, memo.formatString, value);
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        // The four-digit short date the date pickers show, not the locale's two-digit year.
        return QLocale().toString(value.toDate(), DatePattern::ShortDateFormat(QLocale()));
    case QMetaType::QTime:
        // A fixed date carries the time through the date-time formatter.
        return Format::FormatDateTime(QDateTime(QDate(2000, 1, 1), value.toTime()), QStringLiteral("hh:nn:ss"));
    default:
        return Format::PlainText(value);
    }
}

void Engine::DrawPage(QPainter &painter, int page)
{
    if (page < 0 || page >= PageCount() || m_info.empty())
        return;
    const Expression::Scope scope = MakeScope(page);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Bands are drawn as they are placed, so the rows are read once, forwards; a data set only
    // steps back for a group footer (the row before), which it still holds.
    Cursor c = m_pageStarts[size_t(page)];
    LayoutPage(c, nullptr, [&](const Placement &pl) { DrawBand(painter, pl, scope); });
    painter.restore();
}

void Engine::DrawBand(QPainter &painter, const Placement &pl, const Expression::Scope &scope)
{
    RowSource *ds = pl.row >= 0 ? pl.dataSet : nullptr;
    // A footer is placed with the row before the layout's current one; the data set is moved there
    // to draw it and afterwards back to the row the layout reads on.
    const bool moved = ds && !ds->Eof() && ds->Position() != pl.row;
    const qint64 layoutRow = ds && !ds->Eof() ? ds->Position() : -1;
    if (ds)
        ds->Seek(pl.row);
    const QPointF origin(pl.left, pl.top);
    for (const Object &o : pl.band->objects)
        DrawObject(painter, o, origin, scope);
    if (moved)
        ds->Seek(layoutRow);   // back where the layout reads on
}

void Engine::DrawObject(QPainter &p, const Object &o, const QPointF &origin, const Expression::Scope &scope)
{
    if (!o.visible)
        return;
    const QRectF r = o.rect.translated(origin);
    // Lines and shapes are their own outline; the other kinds get the frame's lines over them.
    const bool framed = std::visit(Overloaded{
        [&](const Memo &m) {
            QColor fontColor = m.font.color;
            QColor fill = o.fill;
            // A memo hidden by a highlight draws no fill, no text and no frame.
            if (!ApplyHighlights(m, scope, fontColor, fill))
                return false;
            if (fill.isValid())
                p.fillRect(r, fill);
            DrawMemo(p, m, r, scope, fontColor);
            return true;
        },
        [&](const Line &line) {
            DrawLine(p, o, line, r);
            return false;
        },
        [&](const Shape &shape) {
            DrawShape(p, o, shape, r);
            return false;
        },
        [&](const Gradient &gradient) {
            DrawGradient(p, gradient, r);
            return true;
        },
        [&](const Picture &picture) {
            DrawPicture(p, picture, r);
            return true;
        },
    }, o.view);
    // Frame lines are bit flags, each drawing one edge of the object's rectangle.
    if (framed && o.frame.lines) {
        p.setPen(QPen(o.frame.color, o.frame.width, o.frame.style));
        if (o.frame.lines & Frame::Left) p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame.lines & Frame::Right) p.drawLine(r.topRight(), r.bottomRight());
        if (o.frame.lines & Frame::Top) p.drawLine(r.topLeft(), r.topRight());
        if (o.frame.lines & Frame::Bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

const QFont &Engine::MemoFont(const Memo &m, const QPaintDevice *device)
{
    // Cached fonts are keyed by memo address and resolved for one device, so a change of DPI
    // empties the cache; a null device counts as DPI 0.
    const int dpi = device ? device->logicalDpiY() : 0;
    if (dpi != m_memoFontDpi) {
        m_memoFonts.clear();
        m_memoFontDpi = dpi;
    }
    auto it = m_memoFonts.find(&m);
    if (it != m_memoFonts.end())
        return *it;
    QFont f(m.font.family);
    // Bounded before the conversion: a size no int holds would be undefined.
    f.setPixelSize(qRound(qBound(1.0, m.font.pointSize * 25.4 / 72.0 * kTextScale, 1e6)));
    f.setBold(m.font.bold);
    f.setItalic(m.font.italic);
    f.setUnderline(m.font.underline);
    f.setStrikeOut(m.font.strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Resolved for the device once, so each memo drawn keeps the font engine found the first time.
    return *m_memoFonts.insert(&m, device ? QFont(f, device) : f);
}

void Engine::DrawMemo(QPainter &p, const Memo &m, const QRectF &r, const Expression::Scope &scope, QColor fontColor)
{
    const QString text = Expression::Expand(m.text, scope, [this, &m](const QVariant &v) { return ShowValue(m, v); });
    // Nothing is drawn for empty text; any fill was already painted by DrawObject.
    if (text.isEmpty())
        return;
    const QFont &font = MemoFont(m, p.device());
    // The painter's whole state is saved only for a clip; a memo otherwise changes only the
    // transform (put back below), the font and the pen, which every object sets for itself.
    const QTransform band = p.transform();
    p.translate(r.topLeft());
    // After the scale one painter unit is a tenth of a millimetre, matching the font's pixel size.
    p.scale(1 / kTextScale, 1 / kTextScale);
    const QRectF box(0, 0, r.width() * kTextScale, r.height() * kTextScale);
    // The usual gaps between a memo's frame and its text: 2 and 1 screen pixels.
    const QRectF inner = box.adjusted(PixelsToMm(2) * kTextScale, PixelsToMm(1) * kTextScale, -PixelsToMm(2) * kTextScale, -PixelsToMm(1) * kTextScale);
    int flags = int(m.align);
    if (m.wordWrap)
        flags |= Qt::TextWordWrap;
    // Text that stays inside its memo needs no clip; a clip per memo doubles a PDF's size. Text
    // running out of the inner rectangle is clipped to it by drawText itself, which lies inside the
    // memo, so only a memo too small for its gaps is measured (a second layout of the text).
    const bool clip = (!inner.isValid() || !box.contains(inner)) &&
                      !box.contains(QFontMetricsF(font).boundingRect(inner, flags, text));
    // The clip rectangle is the whole memo box, not the inner one.
    if (clip) {
        p.save();
        p.setClipRect(box);
    }
    p.setFont(font);
    p.setPen(fontColor);
    p.drawText(inner, flags, text);
    if (clip)
        p.restore();
    // The saved transform puts the painter back for the band's next object.
    p.setTransform(band);
}

} // namespace Report
