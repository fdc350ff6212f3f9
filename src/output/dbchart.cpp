/*
 * Counts the people in baseinfo with sflz=0, grouped by one of thirteen columns, and shows the
 * counts as a bar chart and as a table. Statistics::compute runs a group-by query. fromRows turns
 * the rows into labelled groups: age bands for birth dates, labels with 年 for year columns, and 未知
 * for empty values. buildChart and fillTable then draw the groups. TfrmDB_Chart lists the kinds;
 * on a selection it checks the kind's right, recomputes m_result and rebuilds the chart, while the
 * table tab recomputes on each visit. The chart saves as BMP, and the table exports through the
 * temporary tjfx table and ExportService.
 */
#include "output/dbchart.h"
#include "data/rights.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "data/captions.h"
#include "output/exportservice.h"
#include "ground/waitcursor.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QHorizontalStackedBarSeries>
#include <QScrollArea>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlRecord>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace {

// One entry per list row, in list order: the baseinfo column grouped, the right checked before
// showing it, the default caption, and whether values are numbers of years.
const Statistics::Kind kKinds[Statistics::Count] = {
    {"Sex", "sextong", "性    别", false},
    {"Nation", "nationtong", "民    族", false},
    {"Polity", "zhengtong", "政治面貌", false},
    {"Marriage", "marrtong", "婚姻状况", false},
    {"Literacy", "wengtong", "文化程度", false},
    {"Specialty", "zhuanyetong", "所学专业", false},
    {"gl", "zonggonglintong", "工    龄", true},
    {"Department", "depatong", "部    门", false},
    {"Technical", "techtong", "职    称", false},
    {"Business", "busstong", "职    务", false},
    {"WorkType", "worktong", "工    种", false},
    {"bdwgl", "gonglintong", "本单位工龄", true},
    {"BirthDate", "agetong", "年    龄", false},
};

// Average year in milliseconds (365.25 days).
constexpr qint64 kYearMs = 31557600000LL;

// Bar colours, used in turn.
const QRgb kPalette[] = {0xE04040, 0x40A040, 0xF0C020, 0x4060D0, 0xF08020, 0x808080, 0x8040C0, 0x20B0B0,
                         0xC04080, 0x806020, 0x60C0F0, 0xA0D040, 0xFF80A0, 0x2050A0, 0xC0A080, 0x404040};
// Sixteen colours, so a seventeenth group reuses the first colour.
constexpr int kPaletteSize = int(sizeof kPalette / sizeof kPalette[0]);

// Width of the plot area of the screen's chart, for the label layout.
constexpr int kPlotWidth = 540;

// Chart texts are drawn as rich text, which would fold the blanks inside a
// caption ("性    别"): they are kept as no-break spaces.
QString shownText(QString s) { return s.replace(u' ', QChar(0x00A0)); }

// The CJK family is tried first and the font's own family stays as fallback for what it lacks.
QFont chineseFont(QFont f)
{
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), f.family()});
    return f;
}

// Null or invalid values, invalid dates and text that is blank after trimming count as empty; a
// numeric 0 reads "0" and is not empty.
bool isEmptyValue(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return true;
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return !v.toDate().isValid();
    return v.toString().trimmed().isEmpty();
}

// An axis step of 1, 2 or 5 times a power of ten, giving at most ten steps.
qint64 niceStep(qint64 max)
{
    // max=37: 37/1 and 37/2 exceed 10, 37/5=7, so the step is 5. max=250: the loop reaches unit
    // 10, where 250/50=5, so the step is 50.
    qint64 unit = 1;
    for (;;) {
        for (qint64 f : {1, 2, 5}) {
            if (max / (f * unit) <= 10)
                return f * unit;
        }
        unit *= 10;
    }
}

}  // namespace

// The index is clamped: -1 gives the first entry, a too-large index the last.
const Statistics::Kind &Statistics::kind(int index) { return kKinds[qBound(0, index, Count - 1)]; }

QStringList Statistics::listLabels(const QMap<QString, QString> &captions)
{
    // Column names match without regard to case; when two caption keys differ only in case, the
    // first in the map's order wins.
    QHash<QString, QString> byColumn;
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        if (!byColumn.contains(it.key().toLower()))
            byColumn.insert(it.key().toLower(), it.value());
    QStringList out;
    for (int i = 0; i < Count; ++i) {
        const QString column = QString::fromLatin1(kKinds[i].column).toLower();
        // The age entry always takes its default caption; any other entry falls back to it when
        // its caption is missing or empty.
        const QString c = i == AgeIndex ? QString() : byColumn.value(column);
        out << (c.isEmpty() ? QString::fromUtf8(kKinds[i].defaultCaption) : c);
    }
    return out;
}

QStringList Statistics::listLabels() { return listLabels(FieldCaptions()); }

QString Statistics::unknownLabel() { return QStringLiteral("未知"); }

QStringList Statistics::ageBandLabels()
{
    return {QStringLiteral("20岁以下"), QStringLiteral("20-29岁"), QStringLiteral("30-39岁"),
            QStringLiteral("40-49岁"),  QStringLiteral("50-59岁"), QStringLiteral("60岁以上")};
}

// 10957 days after the birth date at noon gives exactly 30 years; one minute earlier that day
// gives 29.
int Statistics::ageInYears(const QDate &birth, const QDateTime &now)
{
    // Calendar days plus the time of day, so a change of daylight saving time
    // never moves the boundary.
    const qint64 ms = birth.daysTo(now.date()) * 86400000LL + now.time().msecsSinceStartOfDay();
    if (ms >= 0)
        return int(ms / kYearMs);
    // A birth date after now rounds down, not toward zero: one day ahead gives -1, which ageBand
    // puts in band 0.
    return -int((-ms + kYearMs - 1) / kYearMs);
}

int Statistics::ageBand(int age)
{
    if (age < 20)
        return 0;
    if (age >= 60)
        return 5;
    // 20..59 map to 1..4, e.g. 35/10-1=2, the 30-39 band.
    return age / 10 - 1;
}

QString Statistics::percentText(qint64 count, qint64 total)
{
    // With a total of 0 every percent reads 0.00%; 3 of 8 reads 37.50%.
    const double p = total > 0 ? double(count) * 100.0 / double(total) : 0.0;
    return QString::number(p, 'f', 2) + u'%';
}

Statistics::Result Statistics::fromRows(int index, const QList<QPair<QVariant, qint64>> &rows, const QDateTime &now)
{
    Result r;
    r.index = index;
    qint64 unknown = 0;
    if (index == AgeIndex) {
        // All six bands are appended even when zero, while 未知 appears only when some records lack
        // a date.
        qint64 bands[6] = {};
        for (const auto &row : rows) {
            // total includes the records without a value, so percents are against all counted
            // records.
            r.total += row.second;
            if (isEmptyValue(row.first))
                unknown += row.second;
            else
                bands[ageBand(ageInYears(row.first.toDate(), now))] += row.second;
        }
        const QStringList labels = ageBandLabels();
        for (int b = 0; b < 6; ++b)
            r.groups.append({labels[b], bands[b]});
        if (unknown > 0)
            r.groups.append({unknownLabel(), unknown});
        return r;
    }
    const bool years = kind(index).years;
    QHash<QString, int> at;
    for (const auto &row : rows) {
        r.total += row.second;
        if (isEmptyValue(row.first)) {
            unknown += row.second;
            continue;
        }
        // A year value of 5 becomes "5年".
        const QString label = years ? QString::number(row.first.toLongLong()) + QStringLiteral("年") : row.first.toString();
        if (label == unknownLabel()) {  // a value that reads "未知" joins the records without one
            unknown += row.second;
            continue;
        }
        // Rows whose values give the same label merge into the first group that has it, so groups
        // keep the order of first appearance.
        auto it = at.constFind(label);
        if (it != at.cend()) {
            r.groups[*it].count += row.second;
        } else {
            at.insert(label, int(r.groups.size()));
            r.groups.append({label, row.second});
        }
    }
    if (unknown > 0)
        r.groups.append({unknownLabel(), unknown});
    return r;
}

Statistics::Result Statistics::compute(int index, const QDateTime &now)
{
    // kind() clamps the index, so the column inserted in the query is always one from kKinds.
    const QString column = QString::fromLatin1(kind(index).column);
    // Every record of a group counts, also where the column is empty; the
    // order is the column's own.
    QSqlQuery q = DM->run(QStringLiteral("select `%1`, count(*) as SumDept from baseinfo where sflz=0 "
                                         "group by `%1` order by `%1`")
                              .arg(column));
    QList<QPair<QVariant, qint64>> rows;
    while (q.next())
        rows.append({q.value(0), q.value(1).toLongLong()});
    return fromRows(index, rows, now);
}

QString Statistics::plainLabel(const QString &label)
{
    // The blanks that pad a two-character caption ("部    门") go; blanks
    // between Latin words stay.
    const QString s = label.simplified();
    QString out;
    // Example: "部    门" is simplified to "部 门", and the blank between two characters at or above
    // U+2E80, where the CJK blocks start, is dropped, giving "部门"; "Work Type" keeps its blank.
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u' ' && i > 0 && i + 1 < s.size() && (s[i - 1].unicode() >= 0x2E80 || s[i + 1].unicode() >= 0x2E80))
            continue;
        out += s[i];
    }
    return out;
}

QString Statistics::chartTitle(const QString &label)
{
    return QStringLiteral("按“") + plainLabel(label) + QStringLiteral("”统计人数");
}

bool Statistics::barsAcross(const Result &r, const QFont &labelFont)
{
    const QFontMetrics fm(labelFont);
    int widest = 0;
    for (const Group &g : r.groups)
        widest = qMax(widest, fm.horizontalAdvance(g.label));
    // Each group needs its widest label plus 12 px, at least 28. With 10 groups and a widest label
    // of 40 px, 10*52=520 fits in 540 and the bars stand; with 11 groups, 572 does not fit and
    // they lie.
    return r.groups.size() * qint64(qMax(widest + 12, 28)) <= kPlotWidth;
}

int Statistics::rowHeight(const QFont &labelFont) { return QFontMetrics(labelFont).height() + 10; }

// The caller owns the returned chart; rebuildChart hands it to the view.
QChart *Statistics::buildChart(const Result &r, const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(shownText(title));
    QFont tf = chineseFont(chart->titleFont());
    tf.setPointSize(tf.pointSize() + 3);
    tf.setBold(true);
    chart->setTitleFont(tf);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);

    // Few groups stand side by side with their labels under them; more
    // groups lie as rows, one label each, and the chart grows downwards
    // (the screen scrolls it).
    auto *x = new QBarCategoryAxis;
    const bool across = barsAcross(r, chineseFont(x->labelsFont()));

    // One stacked set per colour: a group's bar stands in the set of its
    // colour, the other sets hold 0 there, so each bar keeps its own colour
    // and the work stays linear in the number of groups. Lying bars are
    // drawn from the bottom up: the first group goes last, to stand on top.
    const int n = int(r.groups.size());
    // With no groups there are no sets and the series stays empty.
    const int sets = qMin(n, kPaletteSize);
    QList<QList<qreal>> values(sets, QList<qreal>(n, 0.0));
    QStringList labels;
    qint64 max = 0;
    for (int k = 0; k < n; ++k) {
        const int i = across ? k : n - 1 - k;
        // The set follows the group's index, not its drawn position, so a group keeps its colour
        // in either direction; with 20 groups, group 16 shares set 0 with group 0 in a different
        // category.
        values[i % sets][k] = qreal(r.groups[i].count);
        labels << r.groups[i].label;
        max = qMax(max, r.groups[i].count);
    }
    // Both series types share QAbstractBarSeries, so the rest of the code handles either.
    QAbstractBarSeries *series = across ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                                        : static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries);
    QList<QBarSet *> barSets;
    for (int s = 0; s < sets; ++s) {
        auto *set = new QBarSet(QString());
        const QColor c = QColor::fromRgb(kPalette[s]);
        set->setColor(c);
        set->setBorderColor(c.darker(130));
        set->append(values[s]);
        barSets << set;
    }
    series->append(barSets);
    series->setBarWidth(across ? 0.6 : 0.7);
    chart->addSeries(series);

    for (QString &l : labels)
        l = shownText(l);
    x->append(labels);
    x->setTitleText(QStringLiteral("类型"));
    x->setTitleVisible(n > 0);  // without groups there is no row of labels to name
    x->setGridLineVisible(false);
    chart->addAxis(x, across ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(x);

    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("人数"));
    y->setLabelFormat(QStringLiteral("%g"));
    // A max of 0 (no groups, or all counts 0) is raised to 1, giving a 0..1 axis with step 1.
    const qint64 step = niceStep(qMax<qint64>(max, 1));
    // Rounds max up to a whole step: max 37 with step 5 gives a top of (37+4)/5*5=40.
    const qint64 top = (qMax<qint64>(max, 1) + step - 1) / step * step;
    y->setRange(0, qreal(top));
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(qreal(step));
    chart->addAxis(y, across ? Qt::AlignLeft : Qt::AlignTop);  // the scale stays in sight above long lists
    series->attachAxis(y);
    // The chart measures its texts with the font's own metrics: a Latin font
    // that leaves Chinese to a taller fallback font makes it cut labels and
    // the upright axis title to "⋮". The Chinese font measures true.
    for (QAbstractAxis *a : {static_cast<QAbstractAxis *>(x), static_cast<QAbstractAxis *>(y)}) {
        a->setLabelsFont(chineseFont(a->labelsFont()));
        a->setTitleFont(chineseFont(a->titleFont()));
    }
    return chart;
}

// Rows follow r.groups. The bold 合计 row adds all group counts; since fromRows puts every record in
// a group or 未知, it shows 100.00% whenever the total is above 0. An empty age query gives six zero
// bands and 合计 0 at 0.00%.
void Statistics::fillTable(QTreeWidget *table, const Result &r)
{
    table->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(r.groups.size());
    for (int i = 0; i < r.groups.size(); ++i) {
        auto *it = new QTreeWidgetItem({r.groups[i].label, QString::number(r.groups[i].count), r.percent(i)});
        it->setTextAlignment(1, Qt::AlignCenter);
        it->setTextAlignment(2, Qt::AlignCenter);
        items << it;
    }
    if (!r.groups.isEmpty()) {
        qint64 sum = 0;
        for (const Group &g : r.groups)
            sum += g.count;
        auto *it = new QTreeWidgetItem({QStringLiteral("合计"), QString::number(sum), percentText(sum, r.total)});
        it->setTextAlignment(1, Qt::AlignCenter);
        it->setTextAlignment(2, Qt::AlignCenter);
        QFont bold = table->font();
        bold.setBold(true);
        for (int c = 0; c < 3; ++c)
            it->setFont(c, bold);
        items << it;
    }
    table->addTopLevelItems(items);
}

// --- the screen -------------------------------------------------------------------

TfrmDB_Chart::TfrmDB_Chart(int index, QWidget *parent) : QDialog(parent), m_preselected(index)
{
    setObjectName(QStringLiteral("frmDB_Chart"));
    setWindowTitle(QStringLiteral("统计分析图表"));
    setModal(true);
    // The fixed size keeps the chart page near the width that kPlotWidth assumes.
    setFixedSize(820, 560);

    auto *listLabel = new QLabel(QStringLiteral("统计选项："), this);
    listLabel->setObjectName(QStringLiteral("Label1"));
    CountListBox = new QListWidget(this);
    CountListBox->setObjectName(QStringLiteral("CountListBox"));
    CountListBox->setFixedWidth(150);
    listLabel->setBuddy(CountListBox);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Many groups make the chart taller than the page: it scrolls.
    ChartScroll = new QScrollArea(PageControl1);
    ChartScroll->setObjectName(QStringLiteral("ChartScroll"));
    // The view fills the page unless fitChartHeight sets a larger minimum height, and then the
    // page scrolls.
    ChartScroll->setWidgetResizable(true);
    ChartScroll->setFrameShape(QFrame::NoFrame);
    // Without a horizontal scroll bar, the chart width follows the page and only the height
    // scrolls.
    ChartScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBChart2 = new QChartView(ChartScroll);
    DBChart2->setObjectName(QStringLiteral("DBChart2"));
    DBChart2->setRenderHint(QPainter::Antialiasing);
    ChartScroll->setWidget(DBChart2);
    ListView1 = new QTreeWidget(PageControl1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QString(), QStringLiteral("人数"), QStringLiteral("所占百分比(%)")});
    ListView1->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    ListView1->header()->setStretchLastSection(false);
    ListView1->setColumnWidth(0, 200);
    ListView1->setColumnWidth(1, 100);
    ListView1->setColumnWidth(2, 150);
    PageControl1->addTab(ChartScroll, QStringLiteral(" 统计图 "));
    PageControl1->addTab(ListView1, QStringLiteral(" 统计表 "));

    CmdExport = new QPushButton(QStringLiteral("保存图片(&S)"), this);
    CmdExport->setObjectName(QStringLiteral("CmdExport"));
    ExcelBtn = new QPushButton(QStringLiteral("导出EXCEL(&E)"), this);
    ExcelBtn->setObjectName(QStringLiteral("ExcelBtn"));
    ExitBtn = new QPushButton(QStringLiteral("关闭(&C)"), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    for (QPushButton *b : {CmdExport, ExcelBtn, ExitBtn}) {
        // Buttons that are not auto-default are not pressed by Enter in the list.
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }

    auto *left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(CountListBox, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(PageControl1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CmdExport);
    buttons->addWidget(ExcelBtn);
    buttons->addWidget(ExitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // currentRowChanged also fires with -1 when the list is cleared; CountListBoxClick ignores it.
    connect(CountListBox, &QListWidget::currentRowChanged, this, &TfrmDB_Chart::CountListBoxClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmDB_Chart::PageControl1Change);
    connect(CmdExport, &QPushButton::clicked, this, &TfrmDB_Chart::CmdExportClick);
    connect(ExcelBtn, &QPushButton::clicked, this, &TfrmDB_Chart::ExcelBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDB_Chart::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Later shows keep the current statistic; only the first show centres the dialog and loads.
    if (m_shown)
        return;
    m_shown = true;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TfrmDB_Chart::FormShow()
{
    PageControl1->setCurrentIndex(0);
    CmdExport->setEnabled(true);
    // The chart tab is selected first, so only the picture export applies.
    ExcelBtn->setEnabled(false);
    try {
        m_labels = Statistics::listLabels();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        // When the captions cannot be read, every entry uses its default caption.
        m_labels = Statistics::listLabels(QMap<QString, QString>());
    }
    // clear and addItems can change the current row; the flag makes CountListBoxClick ignore those
    // signals.
    m_reverting = true;
    CountListBox->clear();
    CountListBox->addItems(m_labels);
    m_reverting = false;
    // The clamp keeps an out-of-range index from the caller inside the list.
    CountListBox->setCurrentRow(qBound(0, m_preselected, Statistics::Count - 1));
}

void TfrmDB_Chart::CountListBoxClick(int index)
{
    if (m_reverting || index < 0 || index >= Statistics::Count)
        return;
    const int previous = m_index;
    // Refused or failed: the previous statistic stays, and the list marks it
    // again once the click that chose the other item is done.
    auto back = [this, previous] {
        QMetaObject::invokeMethod(
            this,
            [this, previous] {
                // The flag keeps the currentRowChanged from this restore from rerunning the rights
                // check and the query for the previous statistic.
                m_reverting = true;
                CountListBox->setCurrentRow(previous, QItemSelectionModel::ClearAndSelect);
                m_reverting = false;
            },
            Qt::QueuedConnection);
    };
    if (!Rights::check(QString::fromLatin1(Statistics::kind(index).right), this)) {
        back();
        return;
    }
    m_index = index;
    if (!refresh()) {
        // m_index goes back, and a failed compute leaves m_result as it was, so chart and table
        // still match the previous statistic.
        m_index = previous;
        back();
        return;
    }
    ListView1->headerItem()->setText(0, m_labels.value(index));
    rebuildChart();
    // On the chart tab the table is left alone; switching to the table tab runs rebuildTable,
    // which recomputes.
    if (PageControl1->currentIndex() == 1)
        Statistics::fillTable(ListView1, m_result);
}

bool TfrmDB_Chart::refresh()
{
    try {
        WaitCursor wait;
        // A DbError leaves m_result unchanged, since the throw comes before the assignment.
        m_result = Statistics::compute(m_index);
        return true;
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return false;
    }
}

void TfrmDB_Chart::rebuildChart()
{
    QChart *old = DBChart2->chart();
    DBChart2->setChart(Statistics::buildChart(m_result, Statistics::chartTitle(m_labels.value(m_index))));
    // setChart leaves the previous chart to the caller, so it is deleted here once the new one is
    // in place.
    delete old;
    fitChartHeight();
}

void TfrmDB_Chart::fitChartHeight()
{
    QChart *chart = DBChart2->chart();
    // Only lying bars put the category axis on the vertical side; with standing bars the cast
    // gives null, the minimum height is 0 and the chart fills the page.
    auto *axis = chart ? qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Vertical).value(0)) : nullptr;
    // Lying bars: one readable row per group, plus title and value axis.
    const int rows = axis ? int(axis->count()) : 0;
    // E.g. 30 groups with a font height of 17: 30*27+150=960 px.
    const int needed = rows > 0 ? rows * Statistics::rowHeight(axis->labelsFont()) + 150 : 0;
    DBChart2->setMinimumHeight(needed);
}

void TfrmDB_Chart::rebuildTable()
{
    // Before any statistic is chosen there is nothing to compute.
    if (m_index < 0)
        return;
    if (refresh())
        Statistics::fillTable(ListView1, m_result);
}

void TfrmDB_Chart::PageControl1Change(int tab)
{
    const bool table = tab == 1;
    ExcelBtn->setEnabled(table);
    // Each tab enables only its own export.
    CmdExport->setEnabled(!table);
    if (table)
        rebuildTable();
}

bool TfrmDB_Chart::saveChart(const QString &path, QString *error) const
{
    // RGB32 drops the alpha channel before the BMP is written.
    const QImage image = DBChart2->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || !image.save(path, "BMP")) {
        if (error)
            *error = QStringLiteral("图片文件“%1”写入失败！").arg(path);
        return false;
    }
    return true;
}

void TfrmDB_Chart::CmdExportClick()
{
    QString path = Dialogs::saveFile(this, QStringLiteral("保存图片"), AppPaths::programDir() + u'/',
                                     QStringLiteral("Bitmaps (*.bmp)"));
    // The path is used only while the chart tab is current; on the table tab this button is
    // disabled.
    if (path.isEmpty() || PageControl1->currentIndex() != 0)
        return;
    // A path with another suffix keeps it, yet saveChart still writes BMP data.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".bmp");
    QString error;
    if (!saveChart(path, &error))
        Msg::failure(this, error);
}

namespace {
// ExcelBtnClick compares the error text with this one to show a warning instead of a failure.
const char kNoFields[] = "表格内没有要导出的字段！";
}

bool TfrmDB_Chart::exportTable(const QString &path, QString *error) const
{
    auto fail = [error](const QString &m) {
        if (error)
            *error = m;
        return false;
    };
    try {
        TempDb temp;
        if (!temp.isOpen())
            return fail(QStringLiteral("无法打开临时数据库文件！"));
        QSqlDatabase db = temp.db();
        const QSqlRecord rec = db.record(QStringLiteral("tjfx"));
        // tjfx needs its id column plus at least one more to export.
        if (rec.count() <= 1)
            return fail(QString::fromUtf8(kNoFields));
        // Rows from an earlier export are removed before this one's rows go in.
        temp.run(QStringLiteral("delete from tjfx"));
        // The exported columns: all but the first (id).
        QStringList fields;
        for (int i = 1; i < rec.count(); ++i)
            fields << rec.fieldName(i);

        // Any failed insert rolls back, so tjfx is never left half filled.
        db.transaction();
        QSqlQuery ins(db);
        if (!ins.prepare(QStringLiteral("insert into tjfx (tjxm, rs_count, bfb) values (?, ?, ?)"))) {
            db.rollback();
            return fail(ins.lastError().text());
        }
        // The 合计 row is a top-level item too, so it is exported as the last row.
        for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
            const QTreeWidgetItem *it = ListView1->topLevelItem(r);
            ins.addBindValue(it->text(0));
            ins.addBindValue(it->text(1));
            ins.addBindValue(it->text(2));
            if (!ins.exec()) {
                const QString m = ins.lastError().text();
                db.rollback();
                return fail(m);
            }
        }
        if (!db.commit())
            return fail(db.lastError().text());

        // Read back by id, in insertion order, keeping only the columns after id.
        QSqlQuery sel = temp.run(QStringLiteral("select * from tjfx order by id"));
        QList<QStringList> rows;
        while (sel.next()) {
            QStringList row;
            for (const QString &f : fields)
                row << sel.value(f).toString();
            rows << row;
        }
        sel.finish();
        QList<ExportColumn> cols;
        for (int c = 0; c < fields.size(); ++c) {
            // Captions come from the table header by position and fall back to the field name;
            // "人数" has 2 characters and gets width 92.
            const QString caption = c < ListView1->columnCount() ? ListView1->headerItem()->text(c) : fields[c];
            cols.append({fields[c], caption, int(caption.size()) + 90});
        }
        return ExportService::writeRows(cols, int(rows.size()),
                                        [&rows](int r, int c) { return QVariant(rows[r].value(c)); }, path, error);
    } catch (const DbError &e) {
        return fail(e.message());
    }
}

void TfrmDB_Chart::ExcelBtnClick()
{
    if (!Msg::ask(this, QStringLiteral("提示"), QStringLiteral("确实要导出数据到EXCEL文件吗？")))
        return;
    const QString path = ExportService::askSavePath(this, QStringLiteral("数据统计表"));
    if (path.isEmpty())
        return;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = exportTable(path, &error);
    }
    if (!ok) {
        if (error == QString::fromUtf8(kNoFields))
            Msg::warn(this, QStringLiteral("提醒"), error);
        else
            Msg::failure(this, error);
        return;
    }
    ExportService::offerToOpen(this, path);
}

void OpenDBChart(QWidget *parent, int index)
{
    // exec blocks until the dialog closes, and the dialog is destroyed on return.
    TfrmDB_Chart dlg(index, parent);
    dlg.exec();
}

// The statistics window's entry, loaded when the clerk first opens it.
extern "C" Q_DECL_EXPORT void hcOpenDBChart(QWidget *parent, int index) { OpenDBChart(parent, index); }
