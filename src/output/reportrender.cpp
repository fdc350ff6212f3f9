/*
 * Turns a report template and a table of data into a PreparedReport, pages of items positioned in
 * millimetres, and draws, saves, loads and exports those pages. ReportData holds field names and
 * rows taken from a query or a grid model, and expandText fills the bracketed keys in texts from
 * it. prepare runs the Pass layout twice: the first pass counts pages so the second can print the
 * total. Each pass lays out bands row by row, grows stretching texts, splits tall bands across
 * pages and adds the title, headers and footers. paintPage draws items for screen, printer and PDF
 * at any pixel density, and renderPdf then patches the PDF's ToUnicode maps for glyphs that
 * several characters share.
 */
#include "output/reportrender.h"
#include "data/clock.h"
#include "grid/dbgrid.h"
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRawFont>
#include <QSet>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <numeric>

// Matching ignores case; the first matching field wins, and -1 means absent.
int ReportData::fieldIndex(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportData::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    // An out-of-range row, an unknown field or a row shorter than the field list all give an
    // invalid QVariant, which formatValue turns into an empty string.
    if (row < 0 || row >= rows.size() || f < 0 || f >= rows[row].size())
        return {};
    return rows[row][f];
}

ReportData ReportData::fromQuery(QSqlQuery &q)
{
    ReportData d;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        d.fields << rec.fieldName(i);
    // Reads rows from the query's current position until next() fails, so rows already passed are
    // not included; values follow the record's column order.
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        d.rows << row;
    }
    return d;
}

ReportData ReportData::fromModel(const GridModel *model, const QList<int> &rows)
{
    ReportData d;
    if (!model)
        return d;
    d.fields = model->fieldNames();
    // An empty row list means every model row; otherwise only the listed rows, in the order given,
    // with values fetched by field name.
    QList<int> which = rows;
    if (which.isEmpty())
        for (int r = 0; r < model->rowCount(); ++r)
            which << r;
    for (int r : which) {
        QVariantList row;
        for (const QString &f : d.fields)
            row << model->value(r, f);
        d.rows << row;
    }
    return d;
}

namespace Report {

namespace {
// Layout and painting work in hundredths of a millimetre, so font pixel sizes keep their
// precision; paintPage scales the painter by pxPerMm / K.
constexpr double K = 100.0;      // painter units per mm
constexpr double kHPad = 0.8;    // mm inside a text's frame
constexpr double kVPad = 0.4;
constexpr double kMinFontSize = 4;  // points; the smallest a text is shrunk to

QFont makeFont(const QString &family, double pt, bool bold)
{
    QFont f(family.isEmpty() ? QString::fromLatin1(kDefaultFont) : family);
    // Points become painter units as pt * 25.4 / 72 mm times K; for example, 10 pt is about 3.53
    // mm, or 353 units. The qMax keeps the size at least 1 unit.
    f.setPixelSize(qMax(1, qRound(pt * 25.4 / 72.0 * K)));
    f.setBold(bold);
    // Without hinting, text is measured the same at layout time and at any output resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without OpenType substitution: the PDF text layer names each glyph
    // through the font's character map only, so a substituted glyph (Noto
    // CJK's digits in a Latin run, a "fi" ligature) printed but read back
    // as nothing. Each glyph is now the mapped glyph of its character.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferNoShaping));
    return f;
}

int textFlags(int hAlign, int vAlign)
{
    // hAlign 1 centers and 2 aligns right, and any other value aligns left; vAlign 0 is top and 2
    // is bottom, and any other value centers.
    int flags = hAlign == 1 ? Qt::AlignHCenter : hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
    flags |= vAlign == 0 ? Qt::AlignTop : vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
    return flags;
}

// Wrapping texts break between words, and inside a word (an e-mail address,
// a long number) only when it is wider than the cell.
QTextOption textOption(int hAlign, int vAlign, bool wrap)
{
    QTextOption o(Qt::Alignment(textFlags(hAlign, vAlign)));
    o.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return o;
}

// Lines of a text laid out as QPainter::drawText lays them out; width and
// heights in painter units.
struct TextLines {
    QList<double> bottoms;  // bottom of each line
    QList<int> starts;      // first character of each line
    double width = 0;

    // The last line's bottom: it includes the leading between lines but none after the last one.
    double height() const { return bottoms.isEmpty() ? 0 : bottoms.last(); }
};

TextLines layoutText(const QFont &font, const QString &text, double width, bool wrap)
{
    TextLines out;
    QString t = text;
    // Newlines become line separators, so the whole text is one paragraph that breaks the way
    // drawText breaks it; the length stays the same, so the indices in starts also index the
    // original text.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(t, font);
    // Measures only, so left and top alignment is enough.
    layout.setTextOption(textOption(0, 0, wrap));
    const double leading = QFontMetricsF(font).leading();
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Without wrapping, a line is effectively unbounded and ends only at a line separator.
        line.setLineWidth(wrap ? width : 1e9);
        // Leading goes only between lines.
        if (!out.bottoms.isEmpty())
            y += leading;
        y += line.height();
        out.bottoms << y;
        out.starts << line.textStart();
        out.width = qMax(out.width, line.naturalTextWidth());
    }
    layout.endLayout();
    return out;
}

// Height in mm a text needs at the given width in mm.
double neededHeight(const QString &family, double size, bool bold, bool wrap, double width, const QString &text)
{
    // Empty text needs no height, not even padding, so it never makes its object grow.
    if (text.isEmpty())
        return 0;
    // Width inside the horizontal padding, in units and at least 1; for a 30 mm cell that is (30 -
    // 1.6) * 100 = 2840 units. The result is converted back to mm, and the vertical padding is
    // added.
    const double w = qMax(1.0, (width - 2 * kHPad) * K);
    return layoutText(makeFont(family, size, bold), text, w, wrap).height() / K + 2 * kVPad;
}

double neededHeight(const ReportObject &o, const QString &text)
{
    return neededHeight(o.fontFamily, o.fontSize, o.bold, o.wordWrap, o.rect.width(), text);
}

// Splits a band's items (positions from the band's top) at a height: what lies
// above goes to head, the rest moves up to start at 0. A row is never cut
// when the band can be cut between rows; otherwise texts crossing the cut
// continue below it line by line, and pictures and lines move below it.
// Returns the height of the rest.
double splitBand(const QList<PreparedItem> &items, double height, double room, double fullRoom,
                 QList<PreparedItem> *head, QList<PreparedItem> *rest)
{
    // Tolerance in mm, so edges that only touch do not count as overlapping.
    constexpr double eps = 0.05;
    // True when some item spans c with more than eps on both sides.
    auto crosses = [&](double c) {
        for (const PreparedItem &it : items)
            if (it.rect.top() < c - eps && it.rect.bottom() > c + eps)
                return true;
        return false;
    };
    // Picks the lowest item edge within room that no item crosses, that is, a boundary between
    // rows. With rows at 0–8 and 8–16 and a room of 12, the cut is 8, because 16 lies beyond the
    // room.
    double cut = 0;
    for (const PreparedItem &it : items)
        for (double c : {it.rect.top(), it.rect.bottom()})
            if (c > cut && c <= room + eps && !crosses(c))
                cut = c;
    // A row taller than a whole page is cut where the room ends anyway.
    bool tallRow = false;
    // An item crossing the room's end that is taller than a page's whole data area would not fit
    // on the next page either.
    for (const PreparedItem &it : items)
        if (it.rect.top() < room - eps && it.rect.bottom() > room + eps && it.rect.height() > fullRoom)
            tallRow = true;
    // When no clean cut exists (cut stays 0) or a row is too tall, the cut goes exactly at room,
    // and crossing texts are split line by line.
    if (cut <= eps || tallRow)
        cut = room;
    // What remains below the cut; it grows when moved items reach further down.
    double restHeight = height - cut;
    for (const PreparedItem &it : items) {
        if (it.rect.bottom() <= cut + eps) {
            *head << it;
            continue;
        }
        PreparedItem below = it;
        below.rect.translate(0, -cut);
        // Items starting at or below the cut, and crossing pictures, lines and rects, move down
        // whole. A crossing item lands at the top of the rest: a picture from 10 to 20 with a cut
        // at 12 becomes -2 to 8 and is then moved to 0 to 10, keeping its height.
        if (it.rect.top() >= cut - eps || it.kind != ObjectKind::Text) {
            if (below.rect.top() < 0)
                below.rect.moveTop(0);
            *rest << below;
            restHeight = qMax(restHeight, below.rect.bottom());
            continue;
        }
        PreparedItem above = it;
        above.rect.setBottom(cut);
        below.rect.setTop(0);
        const TextLines lines = layoutText(makeFont(it.fontFamily, it.fontSize, it.bold), QString(it.text),
                                           qMax(1.0, (it.rect.width() - 2 * kHPad) * K), it.wordWrap);
        // Line space left in the part above the cut, in units, inside the vertical padding; n
        // counts the lines that fit completely there.
        const double fit = (above.rect.height() - 2 * kVPad) * K;
        int n = 0;
        while (n < lines.bottoms.size() && lines.bottoms[n] <= fit)
            ++n;
        if (n < lines.bottoms.size()) {
            // With no line fitting, everything continues below and the part above keeps only its
            // frame; otherwise the text splits at the first character of the first line that does
            // not fit.
            const int at = n == 0 ? 0 : lines.starts[n];
            above.text = it.text.left(at);
            while (above.text.endsWith(QLatin1Char('\n')))
                above.text.chop(1);
            below.text = it.text.mid(at);
            // Both parts are top-aligned, so the continuation reads as one text across the page
            // break.
            above.vAlign = 0;
            below.vAlign = 0;
            // The part below grows when its remaining text needs more than what was left of the
            // rectangle.
            const double need = neededHeight(it.fontFamily, it.fontSize, it.bold, it.wordWrap, it.rect.width(), below.text);
            if (need > below.rect.height())
                below.rect.setHeight(need);
        } else {
            // Every line fits above the cut, so the part below keeps only its frame and shape.
            below.text.clear();
        }
        *head << above;
        *rest << below;
        restHeight = qMax(restHeight, below.rect.bottom());
    }
    return restHeight;
}

bool textFits(const PreparedItem &it, double size)
{
    const double w = (it.rect.width() - 2 * kHPad) * K;
    const double h = (it.rect.height() - 2 * kVPad) * K;
    const TextLines l = layoutText(makeFont(it.fontFamily, size, it.bold), it.text, qMax(1.0, w), it.wordWrap);
    // A 2% tolerance on both dimensions absorbs rounding; the width check matters for text that
    // does not wrap.
    return l.height() <= h * 1.02 && l.width <= w * 1.02;
}

// A text that does not fit its cell is printed smaller rather than cut.
void shrinkToFit(PreparedItem &it)
{
    if (it.kind != ObjectKind::Text || it.text.isEmpty() || textFits(it, it.fontSize))
        return;
    // Shrinks in 10% steps (10, 9, 8.1, 7.29 …) until the text fits or 4 pt is reached; at 4 pt
    // the text is used even if it still does not fit.
    double size = it.fontSize;
    while (size > kMinFontSize) {
        size = qMax(kMinFontSize, size * 0.9);
        if (textFits(it, size))
            break;
    }
    it.fontSize = size;
}

QRectF toUnits(const QRectF &mm) { return QRectF(mm.x() * K, mm.y() * K, mm.width() * K, mm.height() * K); }

// One pagination pass; a totalPages of 0 marks the counting pass, in which [TOTALPAGES] expands to
// 0 and nothing is shrunk.
struct Pass {
    const ReportTemplate &t;
    const ReportData &d;
    int totalPages;
    PreparedReport out;
    // y is where the next band goes on the current page, dataTop is where the data area starts
    // below the title and header, and lastRowOnPage is the row the page footer shows.
    double y = 0;
    double dataTop = 0;
    int lastRowOnPage = -1;

    Pass(const ReportTemplate &tt, const ReportData &dd, int total) : t(tt), d(dd), totalPages(total) {}

    double left() const { return t.marginLeft; }
    double bottomLimit() const { return t.pageSize().height() - t.marginBottom; }
    double footerHeight() const
    {
        const ReportBand *f = t.band(BandKind::PageFooter);
        return f ? f->height : 0;
    }
    // The data area ends where the page footer band begins.
    double dataBottom() const { return bottomLimit() - footerHeight(); }
    // The current page's 1-based number, because newPage appends the page before any band is
    // placed on it.
    int pageNo() const { return int(out.pages.size()); }

    // Items of a band for one row, positioned at band top 0; returns the band's height.
    QList<PreparedItem> layout(const ReportBand &b, int row, double *height) const
    {
        const int n = int(b.objects.size());
        QList<PreparedItem> items;
        QVector<double> growth(n, 0.0);
        QStringList texts;
        // Texts are expanded once per row; non-text objects get an empty string.
        for (const ReportObject &o : b.objects)
            texts << (o.kind == ObjectKind::Text ? expandText(o.text, d, row, pageNo(), totalPages) : QString());
        // Only stretching texts in a stretching band grow, by how much taller their expanded text
        // is than the designed height.
        if (b.stretch) {
            for (int i = 0; i < n; ++i) {
                const ReportObject &o = b.objects[i];
                if (o.kind == ObjectKind::Text && o.stretch)
                    growth[i] = qMax(0.0, neededHeight(o, texts[i]) - o.rect.height());
            }
            // Cells of the same row as a growing text grow with it, so frames line up.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (growth[j] > growth[i] && qAbs(b.objects[i].rect.top() - b.objects[j].rect.top()) < 0.05
                        && qAbs(b.objects[i].rect.bottom() - b.objects[j].rect.bottom()) < 0.05)
                        growth[i] = growth[j];
        }
        // Objects below a grown object move down by its growth.
        QVector<int> order(n);
        // Objects sorted by top; the sort is stable, so ties keep their band order.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return b.objects[a].rect.top() < b.objects[c].rect.top(); });
        QVector<double> shift(n, 0.0);
        // Each object moves down by the largest shift plus growth of the objects wholly above it.
        // If A at 0–5 grows by 3, B at 5–10 shifts by 3, and C at 10–15 also shifts by 3, taking
        // max(0 + 3, 3 + 0).
        for (int oi = 0; oi < n; ++oi) {
            const int i = order[oi];
            for (int pj = 0; pj < oi; ++pj) {
                const int j = order[pj];
                if (b.objects[j].rect.bottom() <= b.objects[i].rect.top() + 0.05)
                    shift[i] = qMax(shift[i], shift[j] + growth[j]);
            }
        }
        // A stretching band is at least as tall as its lowest item and its designed height plus
        // the largest shift; any other band keeps its designed height.
        double bottom = b.height;
        double maxShift = 0;
        for (int i = 0; i < n; ++i) {
            const ReportObject &o = b.objects[i];
            PreparedItem it;
            it.kind = o.kind;
            it.name = o.name;
            it.rect = QRectF(o.rect.x(), o.rect.y() + shift[i], o.rect.width(), o.rect.height() + growth[i]);
            it.text = texts[i];
            it.fontFamily = o.fontFamily;
            it.fontSize = o.fontSize;
            it.bold = o.bold;
            it.hAlign = o.hAlign;
            it.vAlign = o.vAlign;
            it.frame = o.frame;
            it.lineWidth = o.lineWidth;
            it.wordWrap = o.wordWrap;
            // Pictures take their bytes from the row's field; only QByteArray values give an
            // image.
            if (o.kind == ObjectKind::Picture) {
                const QVariant v = d.value(row, o.field);
                if (v.metaType().id() == QMetaType::QByteArray)
                    it.image = v.toByteArray();
            }
            items << it;
            maxShift = qMax(maxShift, shift[i] + growth[i]);
            if (b.stretch)
                bottom = qMax(bottom, it.rect.bottom());
        }
        if (b.stretch)
            bottom = qMax(bottom, b.height + maxShift);
        *height = bottom;
        return items;
    }

    // Appends items positioned from a band's top to the current page at top.
    void put(const QList<PreparedItem> &items, double top)
    {
        // Each item is a copy, moved right by the left margin and down to the band's top.
        for (PreparedItem it : items) {
            it.rect.translate(left(), top);
            if (totalPages > 0)  // the counting pass draws nothing
                shrinkToFit(it);
            out.pages.last().items << it;
        }
    }

    // Places a band whole, whatever its height; used for the title, headers and footers.
    void place(const ReportBand &b, int row, double top)
    {
        double h = 0;
        put(layout(b, row, &h), top);
    }

    // Places a data or summary band at y; a band taller than the room left on
    // an empty page continues on the following pages.
    void flow(const ReportBand &b, int row)
    {
        double h = 0;
        QList<PreparedItem> items = layout(b, row, &h);
        // A band that does not fit starts a new page only when the page already holds data, so a
        // band at the top of an empty page is never pushed on.
        if (y + h > dataBottom() + 0.01 && y > dataTop + 0.01)
            newPage(row);
        // While the band is taller than the room left, the part above the cut goes on this page
        // and the rest goes on the next; the guard caps this at 500 pages per band. With less than
        // 5 mm of room the band is placed whole and overflows.
        for (int guard = 0; guard < 500; ++guard) {
            const double room = dataBottom() - y;
            if (h <= room + 0.01 || room < 5)
                break;
            QList<PreparedItem> head, rest;
            h = splitBand(items, h, room, dataBottom() - dataTop, &head, &rest);
            put(head, y);
            // The footer of the page being finished shows this row.
            lastRowOnPage = row;
            newPage(row);
            items = rest;
        }
        put(items, y);
        // y advances by the height of what remains on the last page.
        y += h;
    }

    // Runs layout again only for its height.
    double heightOf(const ReportBand &b, int row) const
    {
        double h = 0;
        layout(b, row, &h);
        return h;
    }

    void finishPage()
    {
        // The footer sits at the bottom of the data area, so it ends at the bottom margin.
        if (const ReportBand *f = t.band(BandKind::PageFooter))
            place(*f, lastRowOnPage, dataBottom());
    }

    // Finishes the previous page's footer, then opens a page with the title on the first page only
    // and the page header filled from the next row; dataTop marks where data starts below them.
    void newPage(int nextRow)
    {
        if (!out.pages.isEmpty())
            finishPage();
        out.pages.append(PreparedPage());
        y = t.marginTop;
        if (out.pages.size() == 1)
            if (const ReportBand *title = t.band(BandKind::ReportTitle)) {
                place(*title, 0, y);
                y += heightOf(*title, 0);
            }
        if (const ReportBand *h = t.band(BandKind::PageHeader)) {
            place(*h, nextRow, y);
            y += heightOf(*h, nextRow);
        }
        dataTop = y;
    }

    void run()
    {
        out.title = t.title;
        out.pageSize = t.pageSize();
        // Opens the first page before any row, so put always has a page to append to.
        newPage(0);
        if (const ReportBand *data = t.band(BandKind::MasterData)) {
            for (int r = 0; r < d.count(); ++r) {
                flow(*data, r);
                // Set after flow, so the footer of the page where a row ends shows that row.
                lastRowOnPage = r;
                ++out.dataBands;
            }
        }
        if (const ReportBand *s = t.band(BandKind::ReportSummary)) {
            // The summary is filled from the last row; with no data the row is -1, so its fields
            // and [LINE] expand to empty.
            flow(*s, d.count() - 1);
        }
        // Gives the last page its footer.
        finishPage();
    }
};

// Geometry is in mm; the text attributes are written only for Text items, and the image only when
// present, as base64.
QJsonObject itemToJson(const PreparedItem &it)
{
    QJsonObject j{{"kind", objectKindName(it.kind)},
                  {"name", it.name},
                  {"x", it.rect.x()},
                  {"y", it.rect.y()},
                  {"w", it.rect.width()},
                  {"h", it.rect.height()},
                  {"frame", it.frame},
                  {"lineWidth", it.lineWidth}};
    if (it.kind == ObjectKind::Text) {
        j["text"] = it.text;
        j["font"] = it.fontFamily;
        j["size"] = it.fontSize;
        j["bold"] = it.bold;
        j["align"] = it.hAlign;
        j["valign"] = it.vAlign;
        j["wrap"] = it.wordWrap;
    }
    if (!it.image.isEmpty())
        j["image"] = QString::fromLatin1(it.image.toBase64());
    return j;
}

PreparedItem itemFromJson(const QJsonObject &j)
{
    PreparedItem it;
    const QString kind = j.value("kind").toString();
    // The name is matched against the four kinds 0–3; an unknown name leaves the item's default
    // kind.
    for (int k = 0; k < 4; ++k)
        if (objectKindName(ObjectKind(k)) == kind)
            it.kind = ObjectKind(k);
    it.name = j.value("name").toString();
    it.rect = QRectF(j.value("x").toDouble(), j.value("y").toDouble(), j.value("w").toDouble(), j.value("h").toDouble());
    it.frame = j.value("frame").toInt();
    // Values read back are clamped: line width 0–5 (default 0.2), font size 4–96 (default 10),
    // alignments 0–2, with vertical alignment defaulting to 1, centered.
    it.lineWidth = qBound(0.0, j.value("lineWidth").toDouble(0.2), 5.0);
    it.text = j.value("text").toString();
    it.fontFamily = j.value("font").toString();
    it.fontSize = qBound(4.0, j.value("size").toDouble(10), 96.0);
    it.bold = j.value("bold").toBool();
    it.hAlign = qBound(0, j.value("align").toInt(), 2);
    it.vAlign = qBound(0, j.value("valign").toInt(1), 2);
    it.wordWrap = j.value("wrap").toBool();
    it.image = QByteArray::fromBase64(j.value("image").toString().toLatin1());
    return it;
}
// Qt's PDF text layer names each glyph by the lowest code point the font
// maps to it, so a glyph that Noto CJK shares between 工 and the Kangxi
// radical ⼯ (or 门 and ⻔) reads back as the radical. The characters that
// were printed say which one was meant: returns lowest code point -> printed one.
QHash<ushort, ushort> sharedGlyphNames(const PreparedReport &r)
{
    // Collects the printed characters above space, leaving out surrogates, for each font family
    // and bold pair, since each pair resolves to its own font.
    QHash<QPair<QString, bool>, QSet<ushort>> printed;
    for (const PreparedPage &page : r.pages)
        for (const PreparedItem &it : page.items)
            if (it.kind == ObjectKind::Text)
                for (QChar c : it.text)
                    if (!c.isSurrogate() && c.unicode() > 0x20)
                        printed[{it.fontFamily, it.bold}].insert(c.unicode());
    // A lowest code point that was itself printed somewhere is never renamed, because renaming it
    // would misname that character.
    QSet<ushort> all;
    for (const QSet<ushort> &chars : std::as_const(printed))
        all.unite(chars);
    // Every non-surrogate code unit of the BMP, so each font's whole mapping comes from one call.
    QVector<QChar> bmp;
    for (uint u = 0; u < 0x10000; ++u)
        if (!QChar::isSurrogate(u))
            bmp << QChar(char16_t(u));
    QHash<ushort, ushort> names;
    for (auto f = printed.cbegin(); f != printed.cend(); ++f) {
        // Glyph indexes do not depend on size, so any size serves.
        const QRawFont raw = QRawFont::fromFont(makeFont(f.key().first, 10, f.key().second));
        if (!raw.isValid())
            continue;
        QVector<quint32> glyphs(bmp.size());
        int n = int(glyphs.size());
        // A font whose mapping fails or comes back short is left out.
        if (!raw.glyphIndexesForChars(bmp.constData(), int(bmp.size()), glyphs.data(), &n) || n != bmp.size())
            continue;
        // For each glyph, the lowest code unit that maps to it; glyph 0, the missing glyph, is
        // ignored.
        QHash<quint32, ushort> lowest;
        for (int i = 0; i < n; ++i)
            if (glyphs[i] != 0 && !lowest.contains(glyphs[i]))
                lowest.insert(glyphs[i], bmp[i].unicode());
        QHash<ushort, int> indexOf;
        for (int i = 0; i < n; ++i)
            indexOf.insert(bmp[i].unicode(), i);
        // A printed character whose glyph's lowest code point is another, unprinted character is
        // recorded as lowest -> printed.
        for (ushort c : f.value()) {
            const quint32 g = glyphs[indexOf.value(c)];
            const ushort low = g ? lowest.value(g, c) : c;
            if (low != c && !all.contains(low))
                names.insert(low, c);
        }
    }
    return names;
}

// Rewrites the destinations of the ToUnicode maps in place; each stays four
// hex digits, so lengths and offsets of the file do not change.
QByteArray renameSharedGlyphs(QByteArray pdf, const QHash<ushort, ushort> &names)
{
    if (names.isEmpty())
        return pdf;
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    qsizetype from = 0;
    for (;;) {
        // Each begincmap…endcmap block is scanned line by line; from moves past the block so the
        // next search finds the following one.
        const qsizetype begin = pdf.indexOf("begincmap", from);
        if (begin < 0)
            break;
        const qsizetype end = pdf.indexOf("endcmap", begin);
        if (end < 0)
            break;
        from = end;
        bool inChar = false, inRange = false;
        qsizetype pos = begin;
        while (pos < end) {
            qsizetype eol = pdf.indexOf('\n', pos);
            if (eol < 0 || eol > end)
                eol = end;
            const QByteArray line = pdf.mid(pos, eol - pos);
            // Tracks whether the line lies inside a bfchar or a bfrange section.
            if (line.contains("beginbfchar"))
                inChar = true;
            else if (line.contains("endbfchar"))
                inChar = false;
            else if (line.contains("beginbfrange"))
                inRange = true;
            else if (line.contains("endbfrange"))
                inRange = false;
            else if (inChar || inRange) {
                const QString text = QString::fromLatin1(line);
                QList<QRegularExpressionMatch> tokens;
                for (auto m = hex.globalMatch(text); m.hasNext();)
                    tokens << m.next();
                // bfchar: <glyph> <unicode>; bfrange: <lo> <hi> <unicode> (one glyph only) or <lo> <hi> [<u> ...]
                int first = inChar ? 1 : 2;
                // A range line without an array whose low and high codes differ maps a run of
                // glyphs to a run of code points, so it is left as it is (first past the last
                // token); a line with fewer than two tokens is skipped the same way.
                if (inRange && !line.contains('[') && (tokens.size() < 2 || tokens[0].captured(1) != tokens[1].captured(1)))
                    first = int(tokens.size());
                for (int i = first; i < tokens.size(); ++i) {
                    // Each destination is replaced in place by four uppercase hex digits, so 0x41
                    // becomes 0041; the length never changes, so the token offsets taken from this
                    // line stay valid.
                    const ushort u = ushort(tokens[i].captured(1).toUShort(nullptr, 16));
                    if (names.contains(u))
                        pdf.replace(pos + tokens[i].capturedStart(1), 4,
                                    QByteArray::number(names.value(u), 16).rightJustified(4, '0').toUpper());
                }
            }
            pos = eol + 1;
        }
    }
    return pdf;
}
}  // namespace

QString formatValue(const QVariant &v)
{
    // Invalid and null values print as empty.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at midnight prints as a date only.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Floating values always print with two decimals: 3.14159 prints as 3.14.
        return QString::number(v.toDouble(), 'f', 2);
    case QMetaType::Bool:
        // Booleans print as one of two fixed words.
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QByteArray:
        // Byte arrays (pictures) print nothing.
        return {};
    default:
        return v.toString();
    }
}

QString expandText(const QString &text, const ReportData &data, int row, int page, int totalPages)
{
    // A key is 1 to 64 characters inside brackets with no brackets inside it, and is trimmed, so
    // "[ name ]" looks up the field "name".
    static const QRegularExpression re(QStringLiteral("\\[([^\\[\\]]{1,64})\\]"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString key = m.captured(1).trimmed();
        const QString up = key.toUpper();
        // Built-in keys are matched case-insensitively and are checked before field names, so a
        // field with one of these names is never reached; a bracket matching no key or field stays
        // as written.
        if (up == QLatin1String("PAGE"))
            out += QString::number(page);
        else if (up == QLatin1String("TOTALPAGES"))
            out += QString::number(totalPages);
        else if (up == QLatin1String("DATE"))
            out += Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
        else if (up == QLatin1String("TIME"))
            out += QTime::currentTime().toString(QStringLiteral("hh:mm"));
        else if (up == QLatin1String("LINE"))
            out += row >= 0 ? QString::number(row + 1) : QString();
        else if (up == QLatin1String("COUNT"))
            out += QString::number(data.count());
        else if (data.fieldIndex(key) >= 0)
            out += formatValue(data.value(row, key));
        else
            out += m.captured(0);
    }
    out += text.mid(last);
    return out;
}

QStringList applyNamedTexts(ReportTemplate &t, const QMap<QString, QString> &texts)
{
    // Returns only the names whose setText succeeded; a QMap iterates in key order, so the list is
    // sorted.
    QStringList set;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        if (t.setText(it.key(), it.value()))
            set << it.key();
    return set;
}

PreparedReport prepare(const ReportTemplate &t, const ReportData &data)
{
    // The first pass only counts pages; the second repeats the layout with that count, so
    // [TOTALPAGES] prints the total.
    Pass first(t, data, 0);
    first.run();
    Pass second(t, data, first.out.pageCount());
    second.run();
    return second.out;
}

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList out;
    // An out-of-range page gives an empty list.
    if (page < 0 || page >= pages.size())
        return out;
    QList<const PreparedItem *> items;
    for (const PreparedItem &it : pages[page].items)
        if (it.kind == ObjectKind::Text)
            items << &it;
    // Reading order: top to bottom, then left to right when tops are equal.
    std::stable_sort(items.begin(), items.end(), [](auto a, auto b) {
        return a->rect.top() < b->rect.top() || (a->rect.top() == b->rect.top() && a->rect.left() < b->rect.left());
    });
    for (auto *it : items)
        out << it->text;
    return out;
}

// Case-insensitive name match across all pages; the pointers stay valid only while the pages are
// unchanged.
QList<const PreparedItem *> PreparedReport::itemsNamed(const QString &name) const
{
    QList<const PreparedItem *> out;
    for (const PreparedPage &p : pages)
        for (const PreparedItem &it : p.items)
            if (it.name.compare(name, Qt::CaseInsensitive) == 0)
                out << &it;
    return out;
}

const PreparedItem *PreparedReport::firstNamed(const QString &name, int page) const
{
    for (int i = 0; i < pages.size(); ++i) {
        // A negative page searches every page.
        if (page >= 0 && i != page)
            continue;
        for (const PreparedItem &it : pages[i].items)
            if (it.name.compare(name, Qt::CaseInsensitive) == 0)
                return &it;
    }
    return nullptr;
}

bool PreparedReport::save(const QString &path, QString *error) const
{
    QJsonArray jp;
    for (const PreparedPage &p : pages) {
        QJsonArray items;
        for (const PreparedItem &it : p.items)
            items.append(itemToJson(it));
        jp.append(items);
    }
    const QJsonObject root{{"format", "hcreport-prepared"},
                           {"version", 1},
                           {"title", title},
                           {"pageWidth", pageSize.width()},
                           {"pageHeight", pageSize.height()},
                           {"dataBands", dataBands},
                           {"pages", jp}};
    // QSaveFile replaces the file only on commit, so a failed write leaves any earlier file in
    // place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("无法保存报表文件：%1").arg(f.errorString());
        return false;
    }
    return true;
}

bool PreparedReport::load(const QString &path, PreparedReport *out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开文件：%1").arg(f.errorString());
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    const QJsonObject root = doc.object();
    // A parse error, another format tag or another version is reported as not a saved report.
    if (pe.error != QJsonParseError::NoError || root.value("format").toString() != QLatin1String("hcreport-prepared")
        || root.value("version").toInt() != 1) {
        if (error)
            *error = QStringLiteral("文件不是本系统保存的报表");
        return false;
    }
    PreparedReport r;
    r.title = root.value("title").toString();
    // Missing dimensions default to 210 × 297 mm, and sizes outside 10–2000 mm are rejected.
    r.pageSize = QSizeF(root.value("pageWidth").toDouble(210), root.value("pageHeight").toDouble(297));
    if (r.pageSize.width() < 10 || r.pageSize.height() < 10 || r.pageSize.width() > 2000 || r.pageSize.height() > 2000) {
        if (error)
            *error = QStringLiteral("报表文件的页面大小无效");
        return false;
    }
    r.dataBands = root.value("dataBands").toInt();
    for (const QJsonValue &pv : root.value("pages").toArray()) {
        PreparedPage p;
        for (const QJsonValue &iv : pv.toArray())
            p.items << itemFromJson(iv.toObject());
        r.pages << p;
    }
    *out = r;
    return true;
}

void paintPage(QPainter &p, const PreparedPage &page, double pxPerMm)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Item coordinates are in units (mm * K); at 300 dpi pxPerMm is about 11.81, so one unit is
    // about 0.118 device pixels.
    p.scale(pxPerMm / K, pxPerMm / K);
    for (const PreparedItem &it : page.items) {
        const QRectF r = toUnits(it.rect);
        // The pen is at least 1 unit, 0.01 mm, wide.
        QPen pen(Qt::black, qMax(1.0, it.lineWidth * K));
        pen.setCapStyle(Qt::SquareCap);
        switch (it.kind) {
        case ObjectKind::Line:
            p.setPen(pen);
            // A line runs from corner to corner of its rectangle, so a horizontal line has zero
            // height; line and rect items skip the frame drawing below.
            p.drawLine(r.topLeft(), r.bottomRight());
            continue;
        case ObjectKind::Rect:
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            continue;
        case ObjectKind::Picture:
            if (!it.image.isEmpty()) {
                const QImage img = QImage::fromData(it.image);
                if (!img.isNull()) {
                    QSizeF s = img.size();
                    // The image is scaled to the rectangle less 0.3 mm on each side, keeping its
                    // aspect, and centered; bytes that do not decode draw nothing.
                    s.scale(r.size() - QSizeF(2 * K * 0.3, 2 * K * 0.3), Qt::KeepAspectRatio);
                    const QRectF target(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
                    p.drawImage(target, img);
                }
            }
            break;
        case ObjectKind::Text: {
            p.save();
            // Clipping 1 unit beyond the rectangle keeps text out of neighbouring cells; save and
            // restore keep the clip and font away from the frame drawing.
            p.setClipRect(r.adjusted(-1, -1, 1, 1));
            p.setFont(makeFont(it.fontFamily, it.fontSize, it.bold));
            p.setPen(Qt::black);
            p.drawText(r.adjusted(kHPad * K, kVPad * K, -kHPad * K, -kVPad * K), it.text,
                       textOption(it.hAlign, it.vAlign, it.wordWrap));
            p.restore();
            break;
        }
        }
        // Each frame bit draws one side of the item's rectangle, after its content, with the
        // item's pen.
        if (it.frame) {
            p.setPen(pen);
            if (it.frame & FrameLeft)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (it.frame & FrameTop)
                p.drawLine(r.topLeft(), r.topRight());
            if (it.frame & FrameRight)
                p.drawLine(r.topRight(), r.bottomRight());
            if (it.frame & FrameBottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    p.restore();
}

QImage renderPage(const PreparedReport &r, int page, double dpi)
{
    if (page < 0 || page >= r.pages.size())
        return {};
    const double pxPerMm = dpi / 25.4;
    // For example, A4 at 96 dpi is 210 * 3.78 ≈ 794 by 1123 px; each side is at least 1 px.
    QImage img(qMax(1, qRound(r.pageSize.width() * pxPerMm)), qMax(1, qRound(r.pageSize.height() * pxPerMm)),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, r.pages[page], pxPerMm);
    return img;
}

bool renderPdf(const PreparedReport &r, const QString &path, QString *error)
{
    if (r.isEmpty()) {
        if (error)
            *error = QStringLiteral("报表没有页面");
        return false;
    }
    {
        // Opens the path for writing first, so an unwritable path is reported with the file's
        // error text.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error)
                *error = QStringLiteral("无法写入文件：%1").arg(probe.errorString());
            return false;
        }
    }
    QPdfWriter w(path);
    w.setResolution(300);
    w.setCreator(QStringLiteral("hcperson"));
    w.setTitle(r.title);
    const QSizeF s = r.pageSize;
    const bool landscape = s.width() > s.height();
    // As with printing, the page size is given in portrait form, with landscape as the
    // orientation.
    const QPageSize ps(landscape ? s.transposed() : s, QPageSize::Millimeter);
    w.setPageLayout(QPageLayout(ps, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&w)) {
        if (error)
            *error = QStringLiteral("无法创建PDF文件");
        return false;
    }
    // Always 300 / 25.4, about 11.81 pixels per mm.
    const double pxPerMm = w.resolution() / 25.4;
    for (int i = 0; i < r.pageCount(); ++i) {
        if (i > 0)
            w.newPage();
        paintPage(p, r.pages[i], pxPerMm);
    }
    if (!p.end()) {
        if (error)
            *error = QStringLiteral("无法写入PDF文件");
        return false;
    }
    // The file is complete once the painter ends; it is rewritten only when shared glyph names
    // exist.
    const QHash<ushort, ushort> names = sharedGlyphNames(r);
    if (names.isEmpty())
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(f.errorString());
        return false;
    }
    const QByteArray fixed = renameSharedGlyphs(f.readAll(), names);
    // The patched data has the same length as the file, so writing it from offset 0 replaces the
    // content without truncation.
    if (!f.seek(0) || f.write(fixed) != fixed.size()) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(f.errorString());
        return false;
    }
    return true;
}

}  // namespace Report
