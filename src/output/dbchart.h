#pragma once
// Statistics of the active personnel records: counts by one characteristic,
// shown as a bar chart and as a table with percentages.
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QChart;
class QFont;
class QScrollArea;
class QChartView;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace Statistics {
constexpr int Count = 13;
constexpr int AgeIndex = 12;

// One statistic of the list, in list order.
struct Kind {
    const char *column;          // baseinfo column grouped by
    const char *right;           // operator column that allows it
    const char *defaultCaption;  // label when zdsz has no row for the column
    bool years;                  // seniority: labels carry "年"
};
const Kind &kind(int index);

// The list labels: the zdsz caption of each column (its default when the row
// is missing), then "年    龄". Throws DbError.
QStringList listLabels();
// The same from captions already read (keyed by zdsz.zd).
QStringList listLabels(const QMap<QString, QString> &captions);

QString unknownLabel();       // "未知": records without a value
QStringList ageBandLabels();  // the six bands

// Whole average years (365.25 days) from the birth date to now.
int ageInYears(const QDate &birth, const QDateTime &now);
// Band 0..5 of an age.
int ageBand(int age);

// count ÷ total × 100 with two decimals and "%"; "0.00%" when total is 0.
QString percentText(qint64 count, qint64 total);

struct Group {
    QString label;
    qint64 count = 0;
};

struct Result {
    int index = -1;
    QList<Group> groups;  // in display order
    qint64 total = 0;     // all active records
    QString percent(int row) const { return percentText(groups.at(row).count, total); }
};

// Rows of the grouping statement (value, number of records) turned into the
// groups of a statistic: values in the given order, records without a value
// last as "未知"; for the age statistic the six bands (always) and "未知"
// (only when not empty).
Result fromRows(int index, const QList<QPair<QVariant, qint64>> &rows, const QDateTime &now);
// Runs the statistic's grouping statement on the active records. Throws DbError.
Result compute(int index, const QDateTime &now = QDateTime::currentDateTime());

// A caption without the blanks that pad it: "部    门" → "部门".
QString plainLabel(const QString &label);
// "按“" + label without its padding + "”统计人数"
QString chartTitle(const QString &label);
// True when the groups' labels fit side by side under upright bars; otherwise
// the bars lie as rows, one label per row.
bool barsAcross(const Result &r, const QFont &labelFont);
// The height of one row of lying bars.
int rowHeight(const QFont &labelFont);
// The bar chart: one bar per group in its own colour, its label under it.
QChart *buildChart(const Result &r, const QString &title);
// The table's rows: label, count, percentage; then "合计" with the total.
void fillTable(QTreeWidget *table, const Result &r);
}

class TfrmDB_Chart : public QDialog {
    Q_OBJECT
public:
    // index: the statistic shown first (the menu item's preselection).
    explicit TfrmDB_Chart(int index, QWidget *parent = nullptr);

    QListWidget *CountListBox;
    QTabWidget *PageControl1;
    QChartView *DBChart2;
    QScrollArea *ChartScroll;
    QTreeWidget *ListView1;
    QPushButton *CmdExport;
    QPushButton *ExcelBtn;
    QPushButton *ExitBtn;

    // The statistic now shown (-1: none).
    int currentIndex() const { return m_index; }
    const Statistics::Result &result() const { return m_result; }

    void FormShow();
    // Choosing a statistic: rights check, then chart (and table when shown).
    void CountListBoxClick(int index);
    void PageControl1Change(int tab);
    void CmdExportClick();
    void ExcelBtnClick();

    // Writes the chart as a Windows bitmap; false with the reason in *error.
    bool saveChart(const QString &path, QString *error) const;
    // Writes the table through tjfx into a workbook; false with the reason in *error.
    bool exportTable(const QString &path, QString *error) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void rebuildChart();
    void fitChartHeight();
    void rebuildTable();
    bool refresh();

    QStringList m_labels;
    int m_preselected;
    int m_index = -1;
    bool m_shown = false;
    bool m_reverting = false;
    Statistics::Result m_result;
};

// The menu command (after its rights check): the screen with the statistic preselected.
void OpenDBChart(QWidget *parent, int index);
