#pragma once
// Preparation of a report from a template and one data table (two passes,
// so the page count is known on the first page), the prepared pages, and
// drawing them on screen, paper, PDF or images.
#include "output/reporttemplate.h"
#include <QImage>
#include <QList>
#include <QStringList>
#include <QVariant>

class QPainter;
class QSqlQuery;
class GridModel;

// The one data table of a report (RMDBDataSet1): columns under their
// database names, rows in print order.
struct ReportData {
    QStringList fields;
    QList<QVariantList> rows;

    int count() const { return int(rows.size()); }
    int fieldIndex(const QString &field) const;  // case-insensitive; -1 when absent
    QVariant value(int row, const QString &field) const;
    // Every row of a query, from where it stands.
    static ReportData fromQuery(QSqlQuery &q);
    // The rows of a grid model in its current order (all rows when rows is empty).
    static ReportData fromModel(const GridModel *model, const QList<int> &rows = {});
};

namespace Report {

// One drawn element of a prepared page; positions in mm on the page.
struct PreparedItem {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;
    QString text;
    QByteArray image;
    QString fontFamily;
    double fontSize = 10;
    bool bold = false;
    int hAlign = 0, vAlign = 1;
    int frame = 0;
    double lineWidth = 0.2;
    bool wordWrap = false;
};

struct PreparedPage {
    QList<PreparedItem> items;
};

struct PreparedReport {
    QString title;
    QSizeF pageSize{210, 297};  // mm, as printed
    QList<PreparedPage> pages;
    int dataBands = 0;          // data rows printed

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }
    // Every text of a page, top to bottom.
    QStringList pageTexts(int page) const;
    // Items named so, over all pages, in print order.
    QList<const PreparedItem *> itemsNamed(const QString &name) const;
    const PreparedItem *firstNamed(const QString &name, int page = -1) const;

    // The prepared report's own file ("format": "hcreport-prepared").
    bool save(const QString &path, QString *error) const;
    static bool load(const QString &path, PreparedReport *out, QString *error);
};

// Sets the text of each named text object the template has; returns the names set.
QStringList applyNamedTexts(ReportTemplate &t, const QMap<QString, QString> &texts);

// Two-pass preparation of a template filled with the data.
PreparedReport prepare(const ReportTemplate &t, const ReportData &data);

// Text of a template text for one row: [Field] and the specials expanded.
QString expandText(const QString &text, const ReportData &data, int row, int page, int totalPages);
QString formatValue(const QVariant &v);

// Draws one page with the painter scaled to pxPerMm device pixels per mm,
// the page's top-left at the painter's origin.
void paintPage(QPainter &p, const PreparedPage &page, double pxPerMm);
QImage renderPage(const PreparedReport &r, int page, double dpi = 96);
bool renderPdf(const PreparedReport &r, const QString &path, QString *error);

}  // namespace Report
