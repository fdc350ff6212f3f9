#include "output/reportrender.h"
#include "app/dbgrid.h"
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
#include <algorithm>
#include <numeric>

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
constexpr double K = 100.0;      // painter units per mm
constexpr double kHPad = 0.8;    // mm inside a text's frame
constexpr double kVPad = 0.4;

QFont makeFont(const QString &family, double pt, bool bold)
{
    QFont f(family.isEmpty() ? QString::fromLatin1(kDefaultFont) : family);
    f.setPixelSize(qMax(1, qRound(pt * 25.4 / 72.0 * K)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

int textFlags(int hAlign, int vAlign, bool wrap)
{
    int flags = hAlign == 1 ? Qt::AlignHCenter : hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
    flags |= vAlign == 0 ? Qt::AlignTop : vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
    if (wrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// Height in mm a text needs at the given width.
double neededHeight(const ReportObject &o, const QString &text)
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF fm(makeFont(o.fontFamily, o.fontSize, o.bold));
    const double w = qMax(1.0, (o.rect.width() - 2 * kHPad) * K);
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e9), textFlags(0, 0, o.wordWrap) | Qt::AlignTop, text);
    return r.height() / K + 2 * kVPad;
}

QRectF toUnits(const QRectF &mm) { return QRectF(mm.x() * K, mm.y() * K, mm.width() * K, mm.height() * K); }

struct Pass {
    const ReportTemplate &t;
    const ReportData &d;
    int totalPages;
    PreparedReport out;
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
    double dataBottom() const { return bottomLimit() - footerHeight(); }
    int pageNo() const { return int(out.pages.size()); }

    // Items of a band for one row, positioned at band top 0; returns the band's height.
    QList<PreparedItem> layout(const ReportBand &b, int row, double *height) const
    {
        const int n = int(b.objects.size());
        QList<PreparedItem> items;
        QVector<double> growth(n, 0.0);
        QStringList texts;
        for (const ReportObject &o : b.objects)
            texts << (o.kind == ObjectKind::Text ? expandText(o.text, d, row, pageNo(), totalPages) : QString());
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
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return b.objects[a].rect.top() < b.objects[c].rect.top(); });
        QVector<double> shift(n, 0.0);
        for (int oi = 0; oi < n; ++oi) {
            const int i = order[oi];
            for (int pj = 0; pj < oi; ++pj) {
                const int j = order[pj];
                if (b.objects[j].rect.bottom() <= b.objects[i].rect.top() + 0.05)
                    shift[i] = qMax(shift[i], shift[j] + growth[j]);
            }
        }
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

    void place(const ReportBand &b, int row, double top)
    {
        double h = 0;
        const QList<PreparedItem> items = layout(b, row, &h);
        for (PreparedItem it : items) {
            it.rect.translate(left(), top);
            out.pages.last().items << it;
        }
    }

    double heightOf(const ReportBand &b, int row) const
    {
        double h = 0;
        layout(b, row, &h);
        return h;
    }

    void finishPage()
    {
        if (const ReportBand *f = t.band(BandKind::PageFooter))
            place(*f, lastRowOnPage, dataBottom());
    }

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
        newPage(0);
        if (const ReportBand *data = t.band(BandKind::MasterData)) {
            for (int r = 0; r < d.count(); ++r) {
                const double h = heightOf(*data, r);
                if (y + h > dataBottom() + 0.01 && y > dataTop + 0.01)
                    newPage(r);
                place(*data, r, y);
                y += h;
                lastRowOnPage = r;
                ++out.dataBands;
            }
        }
        if (const ReportBand *s = t.band(BandKind::ReportSummary)) {
            const int last = d.count() - 1;
            const double h = heightOf(*s, last);
            if (y + h > dataBottom() + 0.01 && y > dataTop + 0.01)
                newPage(last);
            place(*s, last, y);
            y += h;
        }
        finishPage();
    }
};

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
    for (int k = 0; k < 4; ++k)
        if (objectKindName(ObjectKind(k)) == kind)
            it.kind = ObjectKind(k);
    it.name = j.value("name").toString();
    it.rect = QRectF(j.value("x").toDouble(), j.value("y").toDouble(), j.value("w").toDouble(), j.value("h").toDouble());
    it.frame = j.value("frame").toInt();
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
}  // namespace

QString formatValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'f', 2);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QByteArray:
        return {};
    default:
        return v.toString();
    }
}

QString expandText(const QString &text, const ReportData &data, int row, int page, int totalPages)
{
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
        if (up == QLatin1String("PAGE"))
            out += QString::number(page);
        else if (up == QLatin1String("TOTALPAGES"))
            out += QString::number(totalPages);
        else if (up == QLatin1String("DATE"))
            out += QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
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
    QStringList set;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        if (t.setText(it.key(), it.value()))
            set << it.key();
    return set;
}

PreparedReport prepare(const ReportTemplate &t, const ReportData &data)
{
    Pass first(t, data, 0);
    first.run();
    Pass second(t, data, first.out.pageCount());
    second.run();
    return second.out;
}

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pages.size())
        return out;
    QList<const PreparedItem *> items;
    for (const PreparedItem &it : pages[page].items)
        if (it.kind == ObjectKind::Text)
            items << &it;
    std::stable_sort(items.begin(), items.end(), [](auto a, auto b) {
        return a->rect.top() < b->rect.top() || (a->rect.top() == b->rect.top() && a->rect.left() < b->rect.left());
    });
    for (auto *it : items)
        out << it->text;
    return out;
}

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
    if (pe.error != QJsonParseError::NoError || root.value("format").toString() != QLatin1String("hcreport-prepared")
        || root.value("version").toInt() != 1) {
        if (error)
            *error = QStringLiteral("文件不是本系统保存的报表");
        return false;
    }
    PreparedReport r;
    r.title = root.value("title").toString();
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
    p.scale(pxPerMm / K, pxPerMm / K);
    for (const PreparedItem &it : page.items) {
        const QRectF r = toUnits(it.rect);
        QPen pen(Qt::black, qMax(1.0, it.lineWidth * K));
        pen.setCapStyle(Qt::SquareCap);
        switch (it.kind) {
        case ObjectKind::Line:
            p.setPen(pen);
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
                    s.scale(r.size() - QSizeF(2 * K * 0.3, 2 * K * 0.3), Qt::KeepAspectRatio);
                    const QRectF target(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
                    p.drawImage(target, img);
                }
            }
            break;
        case ObjectKind::Text: {
            p.save();
            p.setClipRect(r.adjusted(-1, -1, 1, 1));
            p.setFont(makeFont(it.fontFamily, it.fontSize, it.bold));
            p.setPen(Qt::black);
            p.drawText(r.adjusted(kHPad * K, kVPad * K, -kHPad * K, -kVPad * K), textFlags(it.hAlign, it.vAlign, it.wordWrap), it.text);
            p.restore();
            break;
        }
        }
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
    QImage img(qMax(1, qRound(r.pageSize.width() * pxPerMm)), qMax(1, qRound(r.pageSize.height() * pxPerMm)),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, r.pages[page], pxPerMm);
    return img;
}

QList<QImage> renderPages(const PreparedReport &r, double dpi)
{
    QList<QImage> out;
    for (int i = 0; i < r.pageCount(); ++i)
        out << renderPage(r, i, dpi);
    return out;
}

bool renderPdf(const PreparedReport &r, const QString &path, QString *error)
{
    if (r.isEmpty()) {
        if (error)
            *error = QStringLiteral("报表没有页面");
        return false;
    }
    {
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
    const QPageSize ps(landscape ? s.transposed() : s, QPageSize::Millimeter);
    w.setPageLayout(QPageLayout(ps, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&w)) {
        if (error)
            *error = QStringLiteral("无法创建PDF文件");
        return false;
    }
    const double pxPerMm = w.resolution() / 25.4;
    for (int i = 0; i < r.pageCount(); ++i) {
        if (i > 0)
            w.newPage();
        paintPage(p, r.pages[i], pxPerMm);
    }
    return p.end();
}

}  // namespace Report
