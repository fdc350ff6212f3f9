#pragma once
// Report templates: a page, bands and named objects, kept as readable JSON
// text ("format": "hcreport", "version": 1) in the program's "report" folder.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace Report {

enum class BandKind { ReportTitle, PageHeader, MasterData, PageFooter, ReportSummary };
enum class ObjectKind { Text, Picture, Line, Rect };

// Frame sides of an object.
enum FrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

inline constexpr const char *kFormat = "hcreport";
inline constexpr int kVersion = 1;
inline constexpr const char *kDefaultFont = "Noto Sans CJK SC";
inline constexpr const char *kTitleFont = "Noto Serif CJK SC";

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;        // mm; x from the left margin, y from the top of the band
    QString text;       // text: fixed words, [Field] and [PAGE] [TOTALPAGES] [DATE] [LINE] [COUNT]
    QString field;      // picture: the column holding the image bytes
    QString fontFamily = QString::fromLatin1(kDefaultFont);
    double fontSize = 10;  // points
    bool bold = false;
    int hAlign = 0;     // 0 left, 1 centre, 2 right
    int vAlign = 1;     // 0 top, 1 centre, 2 bottom
    int frame = FrameNone;
    double lineWidth = 0.2;  // mm; frames, lines and rectangles
    bool wordWrap = false;
    bool stretch = false;    // text grows downwards to show all of its text
};

struct ReportBand {
    BandKind kind = BandKind::MasterData;
    double height = 10;  // mm
    bool stretch = false;  // the band grows with its stretching texts
    QList<ReportObject> objects;
};

struct ReportTemplate {
    QString title;
    double pageWidth = 210;   // mm, portrait size of the paper
    double pageHeight = 297;
    bool landscape = false;
    double marginLeft = 15, marginTop = 15, marginRight = 15, marginBottom = 15;
    QList<ReportBand> bands;

    QSizeF pageSize() const;  // with the orientation applied
    double printableWidth() const;

    ReportObject *findObject(const QString &name);
    const ReportObject *findObject(const QString &name) const;
    bool hasObject(const QString &name) const { return findObject(name) != nullptr; }
    // Sets the text of a text object; false when the template lacks it.
    bool setText(const QString &name, const QString &text);
    ReportBand *band(BandKind kind);
    const ReportBand *band(BandKind kind) const;
    QStringList objectNames() const;

    QByteArray toJson() const;
    // False with a reason when the text is not a template of this format.
    static bool fromJson(const QByteArray &data, ReportTemplate *out, QString *error);
    static bool load(const QString &path, ReportTemplate *out, QString *error);
    bool save(const QString &path, QString *error) const;
};

QString bandKindName(BandKind k);    // as written in the file
QString bandCaption(BandKind k);     // as shown in the designer
QString objectKindName(ObjectKind k);

}  // namespace Report
