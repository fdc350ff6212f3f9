/*
 * Shows database query results in a table. GridModel copies every row of a QSqlQuery into memory
 * as variants and maps the configured display columns to result fields by lower-cased name.
 * DBGridEh is a read-only table view over that model that adds multi-key sorting by header clicks
 * and a footer row of text, counts or sums drawn by GridFooter. The footer exists only after
 * container() has wrapped the view, so callers place the container in their layouts. Loading a
 * query resets the sort, and every model change recomputes the footer texts.
 */
#include "app/dbgrid.h"
#include <QApplication>
#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <vector>

void GridModel::setColumns(const QList<GridColumn> &cols)
{
    beginResetModel();
    m_columns = cols;
    mapColumns();
    endResetModel();
}

// A column whose field is missing from the current result maps to -1 and shows empty cells. This
// is why mapping reruns after both setColumns and load.
void GridModel::mapColumns()
{
    m_columnField.clear();
    for (const GridColumn &c : m_columns)
        m_columnField.append(fieldIndex(c.field));
}

// Lookups are case-insensitive because the index keys are stored lower-cased.
int GridModel::fieldIndex(const QString &field) const { return m_fieldIndex.value(field.toLower(), -1); }

// Fields are always taken from the query record. Rows are read only from an active SELECT, so any
// other query leaves field names but no rows.
void GridModel::load(QSqlQuery &q)
{
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    m_fieldIndex.clear();
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    m_fields.reserve(n);
    for (int i = 0; i < n; ++i) {
        m_fields << rec.fieldName(i);
        m_fieldIndex.insert(rec.fieldName(i).toLower(), i);
    }
    if (q.isActive() && q.isSelect()) {
        // The client holds the whole result, so its size is known even forward-only.
        if (q.size() > 0)
            m_rows.reserve(q.size());
        // A scrollable query that was already moved is rewound first. A forward-only query is read
        // from wherever it currently stands.
        if (q.at() != QSql::BeforeFirstRow && !q.isForwardOnly())
            q.seek(QSql::BeforeFirstRow);
        while (q.next()) {
            // Each row starts as n null variants and is then filled cell by cell.
            QVector<QVariant> &row = m_rows.emplace_back(n);
            QVariant *cell = row.data();
            for (int i = 0; i < n; ++i)
                cell[i] = q.value(i);
        }
    }
    mapColumns();
    endResetModel();
}

// Only rows are dropped. Fields and columns stay, so value() and appendRow keep working against
// the same layout.
void GridModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// The model is flat: any valid parent has no children.
int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }
int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns.size(); }

// Nulls and byte arrays show as blank. Doubles always show two decimals, so 3.14159 becomes "3.14"
// and 2.0 becomes "2.00".
QString GridModel::displayText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QByteArray:
        return {};
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'f', 2);
    default:
        return v.toString();
    }
}

// Only display text and alignment are provided; other roles return nothing.
QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const int f = m_columnField.value(index.column(), -1);
    if (role == Qt::DisplayRole)
        return f < 0 ? QVariant() : QVariant(displayText(m_rows[index.row()][f]));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].align);
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title;
    // Rows have no numbers in the vertical header.
    if (o == Qt::Vertical && role == Qt::DisplayRole)
        return {};
    return QAbstractTableModel::headerData(section, o, role);
}

// An out-of-range row or an unknown field gives an invalid QVariant, not an error.
QVariant GridModel::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || f < 0)
        return {};
    return m_rows[row][f];
}

// Keys use the field names as the driver returned them, not lower-cased.
QVariantMap GridModel::rowValues(int row) const
{
    QVariantMap m;
    if (row < 0 || row >= m_rows.size())
        return m;
    for (int i = 0; i < m_fields.size(); ++i)
        m.insert(m_fields[i], m_rows[row][i]);
    return m;
}

namespace {
// One sort column's values turned into something cheap to compare: collation
// keys for text (the same order as QString::localeAwareCompare), numbers for
// integers and dates, the values themselves otherwise. Nulls come first.
struct SortColumn {
    enum Kind { Text, Integer, Real, Other } kind = Other;
    bool descending = false;
    QVector<char> isNull;
    std::vector<QCollatorSortKey> text;  // rows without a key share an empty one
    QVector<qint64> whole;
    QVector<double> real;
    const QVector<QVector<QVariant>> *rows = nullptr;
    int field = 0;

    // Nulls compare lower than any value. Because descending flips every result in sortBy, nulls
    // end up first when ascending and last when descending.
    int compare(int a, int b) const
    {
        if (isNull[a] || isNull[b])
            return isNull[a] == isNull[b] ? 0 : (isNull[a] ? -1 : 1);
        switch (kind) {
        case Text:
            return text[a].compare(text[b]);
        case Integer:
            return whole[a] < whole[b] ? -1 : (whole[a] > whole[b] ? 1 : 0);
        case Real:
            return real[a] < real[b] ? -1 : (real[a] > real[b] ? 1 : 0);
        case Other:
            break;
        }
        // Values that cannot be ordered count as equal, so the stable sort keeps their current
        // order.
        const QPartialOrdering o = QVariant::compare((*rows)[a][field], (*rows)[b][field]);
        if (o == QPartialOrdering::Less)
            return -1;
        if (o == QPartialOrdering::Greater)
            return 1;
        return 0;
    }
};

// Bool and QDate count as integers. Dates are compared by their Julian day number.
bool isIntegerType(int t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
    case QMetaType::QDate:
        return true;
    default:
        return false;
    }
}

// Each column gets one comparison kind from its non-null values. Mixing ints and doubles matches
// neither Integer nor Real and falls back to QVariant::compare. A column of only nulls becomes
// Integer, which is harmless because nulls are decided first.
void prepareColumn(SortColumn &c, const QVector<QVector<QVariant>> &rows, const QCollator &collator)
{
    const int n = int(rows.size());
    c.rows = &rows;
    c.isNull.resize(n);
    // A column with any text value compares as text; integers and dates as numbers.
    bool anyText = false, allInteger = true, allReal = true;
    for (int r = 0; r < n; ++r) {
        const QVariant &v = rows[r][c.field];
        c.isNull[r] = v.isNull();
        if (c.isNull[r])
            continue;
        const int t = v.typeId();
        anyText = anyText || t == QMetaType::QString;
        allInteger = allInteger && isIntegerType(t);
        allReal = allReal && (t == QMetaType::Double || t == QMetaType::Float);
    }
    // Once any string is present, every non-null value is compared by the collation key of its
    // toString(), numbers included.
    if (anyText) {
        c.kind = SortColumn::Text;
        const QCollatorSortKey none = collator.sortKey(QString());
        c.text.reserve(n);
        for (int r = 0; r < n; ++r)
            c.text.push_back(c.isNull[r] ? none : collator.sortKey(rows[r][c.field].toString()));
    } else if (allInteger) {
        c.kind = SortColumn::Integer;
        c.whole.resize(n);
        for (int r = 0; r < n; ++r) {
            const QVariant &v = rows[r][c.field];
            if (!c.isNull[r])
                c.whole[r] = v.typeId() == QMetaType::QDate ? v.toDate().toJulianDay() : v.toLongLong();
        }
    } else if (allReal) {
        c.kind = SortColumn::Real;
        c.real.resize(n);
        for (int r = 0; r < n; ++r)
            if (!c.isNull[r])
                c.real[r] = rows[r][c.field].toDouble();
    }
}
}

// Sort keys whose field is not in the result are skipped. With none left, the rows and layout are
// untouched and no layout signals are sent.
void GridModel::sortBy(const QList<QPair<QString, Qt::SortOrder>> &keys)
{
    const QCollator collator;  // the default locale's, as localeAwareCompare uses
    std::vector<SortColumn> cols;
    for (const auto &k : keys) {
        const int f = fieldIndex(k.first);
        if (f < 0)
            continue;
        SortColumn &c = cols.emplace_back();
        c.field = f;
        c.descending = k.second == Qt::DescendingOrder;
    }
    if (cols.empty())
        return;
    emit layoutAboutToBeChanged();
    for (SortColumn &c : cols)
        prepareColumn(c, m_rows, collator);
    // The rows are sorted as an index list. The first key with a nonzero comparison decides, and
    // the stable sort keeps earlier order for full ties.
    QVector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&cols](int a, int b) {
        for (const SortColumn &c : cols) {
            const int r = c.compare(a, b);
            if (r != 0)
                return c.descending ? r > 0 : r < 0;
        }
        return false;
    });
    QVector<QVector<QVariant>> sorted;
    sorted.reserve(m_rows.size());
    // Rows are moved, not copied, into the new order. The moved-from vector is replaced right
    // after.
    for (int r : order)
        sorted.append(std::move(m_rows[r]));
    m_rows = std::move(sorted);
    emit layoutChanged();
}

// Keys that are not result fields are ignored, and absent fields stay null. Before any load,
// m_fields is empty, so the row has no cells.
void GridModel::appendRow(const QVariantMap &values)
{
    beginInsertRows({}, m_rows.size(), m_rows.size());
    QVector<QVariant> row(m_fields.size());
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int f = fieldIndex(it.key());
        if (f >= 0)
            row[f] = it.value();
    }
    m_rows.append(row);
    endInsertRows();
}

void GridModel::updateRow(int r, const QVariantMap &values)
{
    if (r < 0 || r >= m_rows.size())
        return;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int f = fieldIndex(it.key());
        if (f >= 0)
            m_rows[r][f] = it.value();
    }
    // The change covers every column of the row. qMax keeps the last index at 0 when no columns
    // are set.
    emit dataChanged(index(r, 0), index(r, qMax(0, m_columns.size() - 1)));
}

void GridModel::removeRow(int r)
{
    if (r < 0 || r >= m_rows.size())
        return;
    beginRemoveRows({}, r, r);
    m_rows.remove(r);
    endRemoveRows();
}

// The footer row: one cell per shown column, aligned with the grid's columns.
class GridFooter : public QWidget {
public:
    // The footer starts under the grid's parent; container() then reparents it next to the grid.
    explicit GridFooter(DBGridEh *grid) : QWidget(grid->parentWidget()), m_grid(grid)
    {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::WindowText));
        QHeaderView *h = m_grid->horizontalHeader();
        // Text is offset by the vertical header and the frame so that each cell lines up with its
        // column. sectionViewportPosition already includes horizontal scrolling, which is why
        // scroll, resize and move signals repaint the footer.
        const int offset = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
        const auto &cols = m_grid->gridModel()->columns();
        for (int i = 0; i < cols.size(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            const QString text = m_grid->m_footerTexts.value(cols[i].field);
            if (text.isEmpty())
                continue;
            const int x = h->sectionViewportPosition(i) + offset + m_grid->frameWidth();
            p.drawText(QRect(x + 3, 0, h->sectionSize(i) - 6, height()), Qt::AlignVCenter | cols[i].align, text);
        }
    }

private:
    DBGridEh *m_grid;
};

DBGridEh::DBGridEh(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setObjectName(QStringLiteral("DBGridEh1"));
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row header is a fixed narrow strip with no numbers, since headerData returns none.
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGridEh::headerClicked);
    // Any row or data change in the model recomputes counts and sums.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGridEh::updateFooter);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DBGridEh::updateFooter);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DBGridEh::updateFooter);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DBGridEh::updateFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_footer)
            m_footer->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (m_footer)
            m_footer->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (m_footer)
            m_footer->update();
    });
}

// The container is created once and reparents the grid into itself, so later calls return the same
// widget. The footer stays hidden until some footer is set.
QWidget *DBGridEh::container()
{
    if (m_container)
        return m_container;
    m_container = new QWidget(parentWidget());
    auto *lay = new QVBoxLayout(m_container);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    setParent(m_container);
    lay->addWidget(this);
    m_footer = new GridFooter(this);
    m_footer->setParent(m_container);
    m_footer->setVisible(!m_footers.isEmpty());
    lay->addWidget(m_footer);
    return m_container;
}

void DBGridEh::setColumns(const QList<GridColumn> &cols)
{
    m_model->setColumns(cols);
    for (int i = 0; i < cols.size(); ++i) {
        horizontalHeader()->resizeSection(i, cols[i].width);
        setColumnHidden(i, !cols[i].visible);
    }
    // A fresh column set is shown in its own order.
    QHeaderView *h = horizontalHeader();
    // Moving visual position to i at each step puts logical columns 0..i in order at positions
    // 0..i, undoing any user reordering.
    for (int i = 0; i < cols.size(); ++i) {
        const int visual = h->visualIndex(i);
        if (visual != i)
            h->moveSection(visual, i);
    }
    updateFooter();
}

// New rows arrive in query order, so the sort keys and indicator are cleared. Hidden flags are
// reapplied after the model reset.
void DBGridEh::loadQuery(QSqlQuery &q)
{
    m_sort.clear();
    horizontalHeader()->setSortIndicatorShown(false);
    m_model->load(q);
    // Column settings survive a reload.
    for (int i = 0; i < m_model->columns().size(); ++i)
        setColumnHidden(i, !m_model->columns()[i].visible);
}

// Returns columns in on-screen order, skips hidden ones, and carries the widths the user set.
QList<GridColumn> DBGridEh::shownColumns() const
{
    QList<GridColumn> out;
    QHeaderView *h = horizontalHeader();
    const auto &cols = m_model->columns();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0 || logical >= cols.size() || h->isSectionHidden(logical))
            continue;
        GridColumn c = cols[logical];
        c.width = h->sectionSize(logical);
        out.append(c);
    }
    return out;
}

int DBGridEh::currentRow() const
{
    const QModelIndex i = currentIndex();
    // With no current index, the first selected row is used, and -1 when there is neither.
    return i.isValid() ? i.row() : (m_model->rowCount() > 0 && selectionModel()->hasSelection() ? selectedRows().value(0, -1) : -1);
}

QVariant DBGridEh::currentValue(const QString &field) const { return m_model->value(currentRow(), field); }

QList<int> DBGridEh::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// FooterKind::None removes the field's footer. The footer bar shows only while at least one footer
// is set.
void DBGridEh::setFooter(const QString &field, FooterKind kind, const QString &text)
{
    if (kind == FooterKind::None)
        m_footers.remove(field);
    else
        m_footers.insert(field, {kind, text});
    if (m_footer)
        m_footer->setVisible(!m_footers.isEmpty());
    updateFooter();
}

void DBGridEh::clearFooters()
{
    m_footers.clear();
    updateFooter();
}

QString DBGridEh::footerText(const QString &field) const { return m_footerTexts.value(field); }

// Sum treats nulls and non-numbers as 0, so 1.5, null and 2 give "3.50". Count is the total row
// count.
void DBGridEh::updateFooter()
{
    m_footerTexts.clear();
    for (auto it = m_footers.begin(); it != m_footers.end(); ++it) {
        QString text;
        switch (it.value().first) {
        case FooterKind::Text:
            text = it.value().second;
            break;
        case FooterKind::Count:
            text = QString::number(m_model->rowCount());
            break;
        case FooterKind::Sum: {
            double sum = 0;
            for (int r = 0; r < m_model->rowCount(); ++r)
                sum += m_model->value(r, it.key()).toDouble();
            text = QString::number(sum, 'f', 2);
            break;
        }
        case FooterKind::None:
            break;
        }
        m_footerTexts.insert(it.key(), text);
    }
    if (m_footer)
        m_footer->update();
}

void DBGridEh::clearSort()
{
    m_sort.clear();
    horizontalHeader()->setSortIndicatorShown(false);
}

// Clicking the sorted field again toggles its order. Shift adds or updates a secondary key, and a
// plain click replaces all keys. For example, clicking A gives A ascending, clicking A again gives
// A descending, and shift-clicking B gives A descending then B ascending. The indicator shows only
// the last clicked column.
void DBGridEh::headerClicked(int section)
{
    if (section < 0 || section >= m_model->columns().size())
        return;
    const QString field = m_model->columns()[section].field;
    const bool add = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (const auto &k : m_sort)
        if (k.first == field)
            order = k.second == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (!add)
        m_sort.clear();
    bool found = false;
    for (auto &k : m_sort)
        if (k.first == field) {
            k.second = order;
            found = true;
        }
    if (!found)
        m_sort.append({field, order});
    const int cur = currentRow();
    Q_UNUSED(cur);
    m_model->sortBy(m_sort);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(section, order);
}

// The row is reported only for a click on a cell. The base handler runs afterwards in every case.
void DBGridEh::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid())
        emit dataRowDoubleClicked(i.row());
    QTableView::mouseDoubleClickEvent(e);
}
