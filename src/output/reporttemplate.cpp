/*
 * Converts report templates to and from indented JSON text and looks up their bands and objects.
 * Writing goes from toJson through objectToJson for each object, rounding every measure to
 * hundredths with num. Reading goes from load through fromJson to objectFromJson, which check the
 * format name, version, page, band kinds, band heights and object geometry, and stop at the first
 * bad value with a message. The object-kind and alignment tables are indexed by the enum or int
 * value, so their order must follow those values.
 */
#include "output/reporttemplate.h"
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

namespace Report {

namespace {
// Pairs each band kind with its name in the file and its caption in the designer; lookups search
// the table, so its order does not matter.
struct KindName {
    BandKind kind;
    const char *name;
    const char *caption;
};
const KindName kBandKinds[] = {
    {BandKind::ReportTitle, "reportTitle", "报表标题"},
    {BandKind::PageHeader, "pageHeader", "页眉"},
    {BandKind::MasterData, "masterData", "主数据 (RMDBDataSet1)"},
    {BandKind::PageFooter, "pageFooter", "页脚"},
    {BandKind::ReportSummary, "reportSummary", "报表合计"},
};
const char *kObjectKinds[] = {"text", "picture", "line", "rect"};
// Indexes match hAlign and vAlign values 0 to 2; reading falls back to left (0) and centre (1).
const char *kHAlign[] = {"left", "center", "right"};
const char *kVAlign[] = {"top", "center", "bottom"};
// An object's frame is written as the names of its set bits, e.g. frame 5 (FrameLeft | FrameRight)
// gives ["left", "right"].
const struct {
    int side;
    const char *name;
} kSides[] = {{FrameLeft, "left"}, {FrameTop, "top"}, {FrameRight, "right"}, {FrameBottom, "bottom"}};

// Rounds to hundredths, e.g. 12.3456 becomes 1234.56, then 1235, then 12.35.
double num(double v) { return std::round(v * 100.0) / 100.0; }

// True for any finite value from 0 to max inclusive, so zero passes; NaN, infinity and negatives
// fail.
bool finitePositive(double v, double max) { return std::isfinite(v) && v >= 0 && v <= max; }

// Case-sensitive exact match, so "Center" does not match "center" and yields the fallback.
int indexOf(const char *const *names, int count, const QString &s, int fallback)
{
    for (int i = 0; i < count; ++i)
        if (s == QLatin1String(names[i]))
            return i;
    return fallback;
}

// Text-only keys are written only for text objects, and the frame only for text and picture
// objects; lineWidth is written for every kind.
QJsonObject objectToJson(const ReportObject &o)
{
    QJsonObject j;
    j["kind"] = QLatin1String(kObjectKinds[int(o.kind)]);
    j["name"] = o.name;
    j["x"] = num(o.rect.x());
    j["y"] = num(o.rect.y());
    j["width"] = num(o.rect.width());
    j["height"] = num(o.rect.height());
    if (o.kind == ObjectKind::Text) {
        j["text"] = o.text;
        j["font"] = QJsonObject{{"family", o.fontFamily}, {"size", num(o.fontSize)}, {"bold", o.bold}};
        // qBound keeps an out-of-range value inside the table, e.g. hAlign 7 writes "right".
        j["align"] = QLatin1String(kHAlign[qBound(0, o.hAlign, 2)]);
        j["valign"] = QLatin1String(kVAlign[qBound(0, o.vAlign, 2)]);
        j["wordWrap"] = o.wordWrap;
        j["stretch"] = o.stretch;
    }
    if (o.kind == ObjectKind::Picture)
        j["field"] = o.field;
    if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Picture) {
        QJsonArray sides;
        for (const auto &s : kSides)
            if (o.frame & s.side)
                sides.append(QLatin1String(s.name));
        j["frame"] = sides;
    }
    j["lineWidth"] = num(o.lineWidth);
    return j;
}

// Only an unknown kind or a position or size outside 0 to 2000 mm makes this fail. Other missing
// or bad values fall back to defaults.
bool objectFromJson(const QJsonObject &j, ReportObject *o, QString *error)
{
    const int kind = indexOf(kObjectKinds, 4, j.value("kind").toString(), -1);
    if (kind < 0) {
        *error = QStringLiteral("对象“%1”的类型“%2”无法识别").arg(j.value("name").toString(), j.value("kind").toString());
        return false;
    }
    o->kind = ObjectKind(kind);
    o->name = j.value("name").toString();
    const double x = j.value("x").toDouble(), y = j.value("y").toDouble();
    const double w = j.value("width").toDouble(), h = j.value("height").toDouble();
    if (!finitePositive(x, 2000) || !finitePositive(y, 2000) || !finitePositive(w, 2000) || !finitePositive(h, 2000)) {
        *error = QStringLiteral("对象“%1”的位置或大小无效").arg(o->name);
        return false;
    }
    o->rect = QRectF(x, y, w, h);
    o->text = j.value("text").toString();
    o->field = j.value("field").toString();
    const QJsonObject f = j.value("font").toObject();
    // An empty or missing family keeps the default font the object was built with.
    if (!f.value("family").toString().isEmpty())
        o->fontFamily = f.value("family").toString();
    const double size = f.value("size").toDouble(10);
    // A missing size reads as 10, and a size outside 4 to 96 points, such as 120, also becomes 10.
    o->fontSize = (std::isfinite(size) && size >= 4 && size <= 96) ? size : 10;
    o->bold = f.value("bold").toBool();
    o->hAlign = indexOf(kHAlign, 3, j.value("align").toString(), 0);
    o->vAlign = indexOf(kVAlign, 3, j.value("valign").toString(), 1);
    o->wordWrap = j.value("wordWrap").toBool();
    o->stretch = j.value("stretch").toBool();
    o->frame = FrameNone;
    const QJsonValue fr = j.value("frame");
    // The frame is read either as a bool (true sets all four sides) or as an array of side names;
    // unknown names are skipped and repeated names set the same bit again.
    if (fr.isBool())
        o->frame = fr.toBool() ? FrameAll : FrameNone;
    else
        for (const QJsonValue &v : fr.toArray())
            for (const auto &s : kSides)
                if (v.toString() == QLatin1String(s.name))
                    o->frame |= s.side;
    const double lw = j.value("lineWidth").toDouble(0.2);
    // A width outside 0 to 5 mm, or a missing one, becomes 0.2 mm.
    o->lineWidth = (std::isfinite(lw) && lw >= 0 && lw <= 5) ? lw : 0.2;
    return true;
}
}  // namespace

QString bandKindName(BandKind k)
{
    for (const auto &b : kBandKinds)
        if (b.kind == k)
            return QLatin1String(b.name);
    return {};
}

QString bandCaption(BandKind k)
{
    for (const auto &b : kBandKinds)
        if (b.kind == k)
            return QString::fromUtf8(b.caption);
    return {};
}

QString objectKindName(ObjectKind k) { return QLatin1String(kObjectKinds[int(k)]); }

// Landscape swaps the stored portrait size, e.g. 210 x 297 becomes 297 x 210.
QSizeF ReportTemplate::pageSize() const
{
    return landscape ? QSizeF(pageHeight, pageWidth) : QSizeF(pageWidth, pageHeight);
}

// For portrait 210 mm paper with 15 mm margins this gives 210 - 15 - 15 = 180 mm.
double ReportTemplate::printableWidth() const { return pageSize().width() - marginLeft - marginRight; }

// Matches names without regard to case and returns the first hit, searching bands in order.
// Objects without a name can never be found.
ReportObject *ReportTemplate::findObject(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (ReportBand &b : bands)
        for (ReportObject &o : b.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

// The non-const overload only reads, so the const one reuses it.
const ReportObject *ReportTemplate::findObject(const QString &name) const
{
    return const_cast<ReportTemplate *>(this)->findObject(name);
}

// Also false when the name belongs to a picture, line or rectangle.
bool ReportTemplate::setText(const QString &name, const QString &text)
{
    ReportObject *o = findObject(name);
    if (!o || o->kind != ObjectKind::Text)
        return false;
    o->text = text;
    return true;
}

// Returns the first band of that kind; fromJson accepts several bands of one kind, and later ones
// are not reached here.
ReportBand *ReportTemplate::band(BandKind kind)
{
    for (ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

const ReportBand *ReportTemplate::band(BandKind kind) const { return const_cast<ReportTemplate *>(this)->band(kind); }

// Unnamed objects are skipped; repeated names are all listed.
QStringList ReportTemplate::objectNames() const
{
    QStringList out;
    for (const ReportBand &b : bands)
        for (const ReportObject &o : b.objects)
            if (!o.name.isEmpty())
                out << o.name;
    return out;
}

QByteArray ReportTemplate::toJson() const
{
    QJsonObject root;
    root["format"] = QLatin1String(kFormat);
    root["version"] = kVersion;
    root["title"] = title;
    // The paper size is stored in portrait form, with the orientation written separately.
    root["page"] = QJsonObject{{"width", num(pageWidth)},
                               {"height", num(pageHeight)},
                               {"orientation", landscape ? "landscape" : "portrait"},
                               {"margins", QJsonObject{{"left", num(marginLeft)},
                                                       {"top", num(marginTop)},
                                                       {"right", num(marginRight)},
                                                       {"bottom", num(marginBottom)}}}};
    QJsonArray jb;
    for (const ReportBand &b : bands) {
        QJsonArray objs;
        for (const ReportObject &o : b.objects)
            objs.append(objectToJson(o));
        jb.append(QJsonObject{{"kind", bandKindName(b.kind)},
                              {"height", num(b.height)},
                              {"stretch", b.stretch},
                              {"objects", objs}});
    }
    root["bands"] = jb;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ReportTemplate::fromJson(const QByteArray &data, ReportTemplate *out, QString *error)
{
    QString dummy;
    // Messages go to a local string when the caller passes no error pointer.
    QString &err = error ? *error : dummy;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        err = QStringLiteral("文件不是可识别的报表模板（%1）").arg(pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("内容不是对象"));
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != QLatin1String(kFormat)) {
        err = QStringLiteral("文件不是本系统的报表模板");
        return false;
    }
    // A missing version reads as 0 and is rejected.
    const int version = root.value("version").toInt(0);
    if (version < 1 || version > kVersion) {
        err = QStringLiteral("报表模板的版本 %1 不受支持").arg(version);
        return false;
    }
    // The template is built locally and copied to *out only after every band and object has been
    // read, so a failure leaves *out unchanged.
    ReportTemplate t;
    t.title = root.value("title").toString();
    const QJsonObject page = root.value("page").toObject();
    // Missing page values default to 210 x 297 mm with 15 mm margins.
    t.pageWidth = page.value("width").toDouble(210);
    t.pageHeight = page.value("height").toDouble(297);
    t.landscape = page.value("orientation").toString() == QLatin1String("landscape");
    const QJsonObject m = page.value("margins").toObject();
    t.marginLeft = m.value("left").toDouble(15);
    t.marginTop = m.value("top").toDouble(15);
    t.marginRight = m.value("right").toDouble(15);
    t.marginBottom = m.value("bottom").toDouble(15);
    // Paper sides must lie between 50 and 2000 mm and margins between 0 and 100 mm. The printable
    // area, after orientation, must be at least 20 mm each way. For example, a 60 mm wide page
    // with left and right margins of 15 and 30 mm leaves 15 mm and is rejected.
    if (!finitePositive(t.pageWidth, 2000) || !finitePositive(t.pageHeight, 2000) || t.pageWidth < 50 || t.pageHeight < 50
        || !finitePositive(t.marginLeft, 100) || !finitePositive(t.marginTop, 100) || !finitePositive(t.marginRight, 100)
        || !finitePositive(t.marginBottom, 100) || t.printableWidth() < 20
        || t.pageSize().height() - t.marginTop - t.marginBottom < 20) {
        err = QStringLiteral("报表模板的页面设置无效");
        return false;
    }
    const QJsonValue bands = root.value("bands");
    if (!bands.isArray()) {
        err = QStringLiteral("报表模板缺少栏目（bands）");
        return false;
    }
    for (const QJsonValue &bv : bands.toArray()) {
        const QJsonObject jb = bv.toObject();
        ReportBand b;
        bool known = false;
        // Band kind names are distinct, so at most one entry matches.
        for (const auto &k : kBandKinds)
            if (jb.value("kind").toString() == QLatin1String(k.name)) {
                b.kind = k.kind;
                known = true;
            }
        if (!known) {
            err = QStringLiteral("栏目类型“%1”无法识别").arg(jb.value("kind").toString());
            return false;
        }
        // A missing height reads as -1 and fails the check.
        b.height = jb.value("height").toDouble(-1);
        if (!finitePositive(b.height, 2000)) {
            err = QStringLiteral("栏目“%1”的高度无效").arg(bandCaption(b.kind));
            return false;
        }
        b.stretch = jb.value("stretch").toBool();
        // A band with no "objects" array is kept with no objects.
        for (const QJsonValue &ov : jb.value("objects").toArray()) {
            ReportObject o;
            if (!objectFromJson(ov.toObject(), &o, &err))
                return false;
            b.objects.append(o);
        }
        t.bands.append(b);
    }
    *out = t;
    return true;
}

bool ReportTemplate::load(const QString &path, ReportTemplate *out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开文件：%1").arg(f.errorString());
        return false;
    }
    // Files over 64 MiB are rejected before any content is read.
    if (f.size() > 64 * 1024 * 1024) {
        if (error)
            *error = QStringLiteral("文件过大，不是报表模板");
        return false;
    }
    return fromJson(f.readAll(), out, error);
}

bool ReportTemplate::save(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and only replaces the target on commit, so a failed
    // save leaves the existing file in place.
    QSaveFile f(path);
    // The checks run in order (open, write, commit), and the message reports the error of the step
    // that failed.
    if (!f.open(QIODevice::WriteOnly) || f.write(toJson()) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("无法保存报表模板“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString());
        return false;
    }
    return true;
}

}  // namespace Report
