/*
 * Holds query results column by column for a read-only table view and draws them. GridRows fills
 * one typed GridField per result column, either from a QSqlQuery or row by row from the server's
 * raw text. GridModel adopts or appends those fields, serves them through the Qt model interface,
 * and sorts by applying one permutation to every field. Columns of the source table that the list
 * did not select are read on demand by key, either in cached blocks or as whole new fields before
 * a sort. DBGridEh wires up the model, a painting delegate and an optional footer of texts, counts
 * and sums. It receives a ListLoader's blocks in order: first rows, more rows, then the end.
 */
#include "grid/dbgrid.h"
#include "data/hcdata.h"
#include "ground/gridfit.h"
#include "ground/textwidth.h"
#include <QApplication>
#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <numeric>
#include <vector>

// One field of every row. Kinds: whole numbers and flags, reals, dates,
// date-times, texts (UTF-16 in one buffer, a start and a length per row) and
// anything else as QVariant. A value of another type turns the field into
// the general kind.
struct GridField {
    // kind decides which vector holds the values. Once a field has become Any it stays so until
    // init is called again.
    enum Kind { Whole, Real, Date, DateTime, Text, Any } kind = Any;
    // The column's declared meta type. It is kept after a change to Any, so null cells and Whole
    // values come back as this type.
    int type = QMetaType::UnknownType;  // the type handed out again
    // One byte per row, 1 for a null cell. Its length is the row count, and the value vector of
    // the current kind (for Text, start and len) has the same length.
    std::vector<quint8> null;
    std::vector<qint64> whole;           // Whole, Date (Julian day), DateTime (ms since epoch)
    std::vector<double> real;
    std::u16string pool;                 // Text
    // Per row: offset into pool and length in UTF-16 units; a null cell has both at 0.
    std::vector<quint32> start, len;
    std::vector<QVariant> any;

    // Bool and all the small integer types share Whole and are held as qint64.
    static Kind kindOf(int t)
    {
        switch (t) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
        case QMetaType::UChar: case QMetaType::Bool:
            return Whole;
        case QMetaType::Double: case QMetaType::Float:
            return Real;
        case QMetaType::QDate:
            return Date;
        case QMetaType::QDateTime:
            return DateTime;
        case QMetaType::QString:
            return Text;
        default:
            return Any;
        }
    }

    void init(int t)
    {
        type = t;
        kind = kindOf(t);
    }
    size_t size() const { return null.size(); }

    void reserve(size_t n)
    {
        null.reserve(n);
        switch (kind) {
        case Whole: case Date: case DateTime: whole.reserve(n); break;
        case Real: real.reserve(n); break;
        case Text: start.reserve(n); len.reserve(n); break;
        case Any: any.reserve(n); break;
        }
    }

    // Appends a null cell.
    void grow()
    {
        // A new cell starts null with a zero value, so the vectors grow together. set or appendRaw
        // then fills row r, which is the old size.
        null.push_back(1);
        switch (kind) {
        case Whole: case Date: case DateTime: whole.push_back(0); break;
        case Real: real.push_back(0); break;
        case Text: start.push_back(0); len.push_back(0); break;
        case Any: any.emplace_back(); break;
        }
    }

    // Null fits every kind. Whole takes any integer type and Real takes double or float; other
    // kinds take only the exact declared type. E.g. a QString given to a Date field does not fit
    // and turns the field into Any.
    bool fits(const QVariant &v) const
    {
        if (v.isNull() || kind == Any)
            return true;
        const int t = v.typeId();
        if (kind == Whole)
            return kindOf(t) == Whole;
        return t == type || (kind == Real && kindOf(t) == Real);
    }

    void set(size_t r, const QVariant &v)
    {
        // The change to Any comes before the write, so the value lands in any[r] and earlier rows
        // keep their values as QVariants.
        if (!fits(v))
            toAny();
        null[r] = v.isNull() ? 1 : 0;
        switch (kind) {
        case Whole: whole[r] = v.isNull() ? 0 : v.toLongLong(); break;
        case Date: whole[r] = v.isNull() ? 0 : v.toDate().toJulianDay(); break;
        case DateTime: whole[r] = v.isNull() ? 0 : v.toDateTime().toMSecsSinceEpoch(); break;
        case Real: real[r] = v.isNull() ? 0 : v.toDouble(); break;
        case Text: {
            if (v.isNull()) {
                start[r] = len[r] = 0;
                break;
            }
            const QString t = v.toString();
            // Text is appended at the end of pool. A row's overwritten text stays in pool as dead
            // space until reorder repacks it.
            start[r] = quint32(pool.size());
            len[r] = quint32(t.size());
            pool.append(reinterpret_cast<const char16_t *>(t.utf16()), size_t(t.size()));
            break;
        }
        case Any: any[r] = v; break;
        }
    }

    // Appends a value in the server's text form (v null: NULL).
    void appendRaw(const char *v, unsigned long n, QStringDecoder &utf8)
    {
        // r is the new row's index, read before grow appends it. A value that does not parse for
        // its kind falls through to the general path at the end.
        const size_t r = size();
        grow();
        if (!v)
            return;
        const char *end = v + n;
        switch (kind) {
        case Whole: {
            qint64 x = 0;
            // The whole text must parse. E.g. "12" gives 12, while "12.5" stops at '.' and goes to
            // the conversion at the end.
            if (std::from_chars(v, end, x).ptr != end)
                break;
            whole[r] = x;
            null[r] = 0;
            return;
        }
        case Real: {
            double x = 0;
            if (std::from_chars(v, end, x).ptr != end)
                break;
            real[r] = x;
            null[r] = 0;
            return;
        }
        case Date:
        case DateTime: {
            // yyyy-mm-dd[ hh:mm:ss[.f]]; a zero date is read as none, as the driver reads it.
            int part[6] = {};
            // Up to six numbers, each followed by any single separator character. A date-only text
            // leaves hours, minutes and seconds at 0. An all-zero date gives an invalid QDate, and
            // the cell stays null.
            const char *p = v;
            for (int i = 0; i < 6 && p < end; ++i) {
                auto [next, ec] = std::from_chars(p, end, part[i]);
                if (ec != std::errc())
                    break;
                // Steps over the separator after each number; at the end of the text p stays at
                // end and the loop stops.
                p = next < end ? next + 1 : next;
            }
            const QDate d(part[0], part[1], part[2]);
            if (!d.isValid())
                return;
            whole[r] = kind == Date ? d.toJulianDay()
                                    : QDateTime(d, QTime(part[3], part[4], part[5])).toMSecsSinceEpoch();
            null[r] = 0;
            return;
        }
        case Text: {
            const size_t at = pool.size();
            // pool grows by n units first. UTF-8 never decodes to more UTF-16 units than it has
            // bytes, so the decoder writes in place and the size is then trimmed to what it wrote.
            pool.resize(at + n);
            char16_t *out = pool.data() + at;
            bool ascii = true;
            // Pure ASCII is widened byte by byte without the decoder.
            for (unsigned long i = 0; i < n && ascii; ++i)
                ascii = quint8(v[i]) < 0x80;
            if (ascii) {
                for (unsigned long i = 0; i < n; ++i)
                    out[i] = char16_t(quint8(v[i]));
            } else {
                QChar *e = utf8.appendToBuffer(reinterpret_cast<QChar *>(out), QByteArrayView(v, qsizetype(n)));
                pool.resize(at + size_t(reinterpret_cast<char16_t *>(e) - out));
            }
            start[r] = quint32(at);
            len[r] = quint32(pool.size() - at);
            null[r] = 0;
            return;
        }
        case Any:
            break;
        }
        // Anything else as the driver would hand it over.
        if (type == QMetaType::QByteArray) {
            set(r, QByteArray(v, qsizetype(n)));
            return;
        }
        // The text becomes a QString, converted to the declared type where QVariant allows. set
        // turns the field into Any if the result still does not fit.
        QVariant x = QString::fromUtf8(v, qsizetype(n));
        if (type != QMetaType::QString && x.canConvert(QMetaType(type)))
            x.convert(QMetaType(type));
        set(r, x);
    }

    // Appends the rows of another field of the same column.
    void appendFrom(GridField &&o)
    {
        // Fields of different kinds are both turned into Any, so their rows can be joined as
        // QVariants.
        if (o.kind != kind) {
            if (kind != Any)
                toAny();
            if (o.kind != Any)
                o.toAny();
        }
        null.insert(null.end(), o.null.begin(), o.null.end());
        switch (kind) {
        case Whole: case Date: case DateTime: whole.insert(whole.end(), o.whole.begin(), o.whole.end()); break;
        case Real: real.insert(real.end(), o.real.begin(), o.real.end()); break;
        case Text: {
            // The other pool goes after this one, so its offsets move up by the old pool size.
            // E.g. with a 100-unit pool, an appended row at offset 5 now starts at 105.
            const quint32 base = quint32(pool.size());
            pool += o.pool;
            for (quint32 s : o.start)
                start.push_back(s + base);
            len.insert(len.end(), o.len.begin(), o.len.end());
            break;
        }
        case Any: std::move(o.any.begin(), o.any.end(), std::back_inserter(any)); break;
        }
    }

    QString text(size_t r) const
    {
        return QString(reinterpret_cast<const QChar *>(pool.data() + start[r]), qsizetype(len[r]));
    }

    // A null cell comes back as a null QVariant of the declared type, so its typeId still names
    // the column's type.
    QVariant get(size_t r) const
    {
        if (kind == Any)
            return any[r];
        if (null[r])
            return QVariant(QMetaType(type));
        switch (kind) {
        case Whole: {
            switch (type) {
            case QMetaType::Int: return QVariant(int(whole[r]));
            case QMetaType::LongLong: return QVariant(qlonglong(whole[r]));
            case QMetaType::Bool: return QVariant(whole[r] != 0);
            case QMetaType::UInt: return QVariant(uint(whole[r]));
            case QMetaType::ULongLong: return QVariant(qulonglong(whole[r]));
            default: break;
            }
            // Any other integer type goes through qlonglong and a QVariant conversion to the
            // declared type.
            QVariant v = QVariant::fromValue(qlonglong(whole[r]));
            v.convert(QMetaType(type));
            return v;
        }
        case Date: return QDate::fromJulianDay(whole[r]);
        case DateTime: return QDateTime::fromMSecsSinceEpoch(whole[r]);
        case Real: return type == QMetaType::Float ? QVariant(float(real[r])) : QVariant(real[r]);
        case Text: return text(r);
        case Any: break;
        }
        return {};
    }

    // Every row is read through get before the typed vectors are freed, so nulls and declared
    // types survive the switch.
    void toAny()
    {
        std::vector<QVariant> out;
        out.reserve(size());
        for (size_t r = 0; r < size(); ++r)
            out.push_back(get(r));
        whole.clear(); whole.shrink_to_fit();
        real.clear(); real.shrink_to_fit();
        pool.clear(); pool.shrink_to_fit();
        start.clear(); start.shrink_to_fit();
        len.clear(); len.shrink_to_fit();
        any = std::move(out);
        kind = Any;
    }

    // Vectors of other kinds are empty and stay so. order[i] is the old row that becomes row i.
    template <typename V> static void permute(V &v, const QVector<int> &order)
    {
        if (v.empty())
            return;
        V out;
        out.reserve(order.size());
        for (int r : order)
            out.push_back(std::move(v[size_t(r)]));
        v = std::move(out);
    }
    // Every vector is permuted with the same order. A Text pool holding more than twice its live
    // text plus 1024 units is then repacked. E.g. 10,000 live units in a 25,000-unit pool exceed
    // 21,024, so the pool is repacked.
    void reorder(const QVector<int> &order)
    {
        permute(null, order);
        permute(whole, order);
        permute(real, order);
        permute(start, order);
        permute(len, order);
        permute(any, order);
        // A text buffer grown by updates is packed again.
        if (kind == Text && pool.size() > 2 * totalLength() + 1024)
            repack();
    }
    template <typename V> static void erase(V &v, size_t r)
    {
        if (r < v.size())
            v.erase(v.begin() + qsizetype(r));
    }
    // Removes row r from each vector that holds it. Its text stays in pool until a later repack.
    void remove(size_t r)
    {
        erase(null, r);
        erase(whole, r);
        erase(real, r);
        erase(start, r);
        erase(len, r);
        erase(any, r);
    }
    size_t totalLength() const
    {
        size_t n = 0;
        for (quint32 l : len)
            n += l;
        return n;
    }
    // Copies each row's text in row order into a new buffer and rewrites the offsets; null rows
    // have length 0 and take no space.
    void repack()
    {
        std::u16string out;
        out.reserve(totalLength());
        for (size_t r = 0; r < start.size(); ++r) {
            const quint32 s = quint32(out.size());
            out.append(pool, start[r], len[r]);
            start[r] = s;
        }
        pool = std::move(out);
    }
};

// The model's rows, plus what is needed to read columns the model does not hold: the source table,
// its key field, and per-block caches of fetched values.
struct GridModel::Store {
    std::vector<GridField> fields;
    size_t rows = 0;
    // Record source for the fields not held.
    QString table, key;
    QStringList sourceFields;          // every column of the table
    // sourceBlob[i] belongs to sourceFields[i].
    QList<bool> sourceBlob;            // binary fields (photographs) are read on their own
    QStringList lazyFields;            // those not held
    // key -> lazy fields' values, one block of rows; [1] for the binary fields
    QHash<qint64, QVector<QVariant>> fetched[2];
    bool isBlob(const QString &f) const
    {
        for (int i = 0; i < sourceFields.size(); ++i)
            if (sourceFields[i].compare(f, Qt::CaseInsensitive) == 0)
                return sourceBlob.value(i);
        return false;
    }
    // Empties both caches; called whenever rows, keys or the lazy list change, so values of
    // another block or another layout are not served.
    void drop()
    {
        fetched[0].clear();
        fetched[1].clear();
    }
    // The table's columns, read once.
    void resolve()
    {
        // Runs only while sourceFields is empty and a connected data module exists.
        if (table.isEmpty() || !sourceFields.isEmpty() || !DM || !DM->isConnected())
            return;
        // A failing query leaves sourceFields empty, so no lazy fields exist and the next call
        // tries again.
        try {
            // A query that matches no row still gives the column names and types.
            QSqlQuery q = DM->run(QStringLiteral("select * from %1 where 1=0").arg(table));
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                sourceFields << rec.fieldName(i);
                sourceBlob << (rec.field(i).metaType().id() == QMetaType::QByteArray);
            }
        } catch (const DbError &) {
        }
    }
};

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent), m_store(std::make_unique<Store>()) {}
GridModel::~GridModel() = default;

void GridModel::setColumns(const QList<GridColumn> &cols)
{
    beginResetModel();
    m_columns = cols;
    mapColumns();
    endResetModel();
}

// Maps each shown column to its held field by lower-case name, or -1. data() reads a held field
// directly and any other through value().
void GridModel::mapColumns()
{
    m_columnField.clear();
    for (const GridColumn &c : m_columns) {
        const int f = m_fieldIndex.value(c.field.toLower(), -1);
        m_columnField.append(f < int(m_store->fields.size()) ? f : -1);
    }
}

// Held fields come first and lazy fields are numbered after them; e.g. with 5 held fields the
// second lazy field gets index 6.
int GridModel::fieldIndex(const QString &field) const
{
    const int f = m_fieldIndex.value(field.toLower(), -1);
    if (f >= 0)
        return f;
    for (int i = 0; i < m_store->lazyFields.size(); ++i)
        if (m_store->lazyFields[i].compare(field, Qt::CaseInsensitive) == 0)
            return int(m_fields.size()) + i;
    return -1;
}

QStringList GridModel::fieldNames() const { return m_fields + m_store->lazyFields; }

// Rebuilds the names, the name index and empty typed fields. The lazy list then follows from the
// new names: every source column not among them.
void GridModel::resetFields(const QStringList &names, const QList<int> &types)
{
    m_fields = names;
    m_fieldIndex.clear();
    m_store->fields.clear();
    m_store->fields.resize(size_t(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        m_fieldIndex.insert(names[i].toLower(), i);
        m_store->fields[size_t(i)].init(types.value(i));
    }
    m_store->rows = 0;
    m_store->drop();
    m_store->resolve();
    m_store->lazyFields.clear();
    for (const QString &f : m_store->sourceFields)
        if (!m_fieldIndex.contains(f.toLower()))
            m_store->lazyFields << f;
}

// With no fields yet, the table's columns are read at the first load through resetFields.
// Otherwise they are read now, and the lazy list and caches are rebuilt.
void GridModel::setRecordSource(const QString &table, const QString &keyField)
{
    m_store->table = table;
    m_store->key = keyField;
    m_store->sourceFields.clear();
    m_store->sourceBlob.clear();
    m_store->lazyFields.clear();
    if (m_fields.isEmpty())
        return;  // read at the first load
    m_store->resolve();
    for (const QString &f : m_store->sourceFields)
        if (!m_fieldIndex.contains(f.toLower()))
            m_store->lazyFields << f;
    m_store->drop();
}

// names and types describe the result's columns and fields hold their values; utf8 is reused for
// every text cell.
struct GridRows::Data {
    QStringList names;
    QList<int> types;
    std::vector<GridField> fields;
    size_t rows = 0;
    QStringDecoder utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

GridRows::GridRows() : d(std::make_unique<Data>()) {}
GridRows::~GridRows() = default;
GridRows::GridRows(GridRows &&) noexcept = default;
GridRows &GridRows::operator=(GridRows &&) noexcept = default;
int GridRows::size() const { return int(d->rows); }

// The columns are set from the record before any row is read, so even an inactive or non-select
// query leaves typed, empty fields.
void GridRows::read(QSqlQuery &q)
{
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    d->names.clear();
    d->types.clear();
    d->fields.assign(size_t(n), GridField());
    d->rows = 0;
    for (int i = 0; i < n; ++i) {
        d->names << rec.fieldName(i);
        d->types << rec.field(i).metaType().id();
        d->fields[size_t(i)].init(d->types.last());
    }
    if (!q.isActive() || !q.isSelect())
        return;
    // The client holds the whole result, so its size is known even forward-only.
    if (q.size() > 0)
        for (GridField &f : d->fields)
            f.reserve(size_t(q.size()));
    // A query that has already moved is put back before the first row when it can seek; a
    // forward-only one is read from where it stands.
    if (q.at() != QSql::BeforeFirstRow && !q.isForwardOnly())
        q.seek(QSql::BeforeFirstRow);
    size_t r = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i) {
            GridField &f = d->fields[size_t(i)];
            f.grow();
            // Each cell is appended null, then set at row r.
            f.set(r, q.value(i));
        }
        ++r;
    }
    d->rows = r;
}

// Prepares typed, empty fields for the raw rows that row() appends; it must come before the first
// row().
void GridRows::begin(const QList<ListColumn> &columns)
{
    d->names.clear();
    d->types.clear();
    d->fields.assign(size_t(columns.size()), GridField());
    d->rows = 0;
    for (int i = 0; i < columns.size(); ++i) {
        d->names << columns[i].name;
        d->types << columns[i].type;
        d->fields[size_t(i)].init(columns[i].type);
    }
}

// values and lengths hold one entry per field, in begin's column order; a null pointer is a NULL
// cell.
void GridRows::row(const char *const *values, const unsigned long *lengths)
{
    const size_t n = d->fields.size();
    for (size_t i = 0; i < n; ++i)
        d->fields[i].appendRaw(values[i], lengths[i], d->utf8);
    ++d->rows;
}

void GridModel::load(QSqlQuery &q)
{
    GridRows rows;
    rows.read(q);
    adopt(std::move(rows));
}

// Replaces everything. resetFields builds names, types and empty fields, and the filled fields
// moved in here then replace the empty ones.
void GridModel::adopt(GridRows &&rows)
{
    beginResetModel();
    resetFields(rows.d->names, rows.d->types);
    m_store->fields = std::move(rows.d->fields);
    m_store->rows = rows.d->rows;
    // The source keeps no rows after its fields are moved out.
    rows.d->rows = 0;
    mapColumns();
    endResetModel();
}

void GridModel::append(GridRows &&rows)
{
    const size_t n = rows.d->rows;
    // The block's names must be a case-insensitive prefix of the model's fields. Otherwise the
    // block replaces the model as a fresh load.
    bool same = rows.d->names.size() <= m_fields.size();
    for (int i = 0; same && i < rows.d->names.size(); ++i)
        same = rows.d->names[i].compare(m_fields[i], Qt::CaseInsensitive) == 0;
    if (!same) {
        adopt(std::move(rows));
        return;
    }
    if (n == 0)
        return;
    const int from = rowCount();
    // E.g. with 300 rows held and 200 arriving, rows 300 to 499 are inserted.
    beginInsertRows({}, from, from + int(n) - 1);
    for (size_t i = 0; i < m_store->fields.size(); ++i) {
        if (i < rows.d->fields.size()) {
            m_store->fields[i].appendFrom(std::move(rows.d->fields[i]));
        } else {
            // A field read on demand meanwhile: the new rows read it when asked again.
            for (size_t r = 0; r < n; ++r)
                m_store->fields[i].grow();
        }
    }
    m_store->rows += n;
    rows.d->rows = 0;
    endInsertRows();
}

// Keeps each field's declared type but drops every row and cached value. A field that had become
// Any goes back to the kind of its type.
void GridModel::clear()
{
    beginResetModel();
    for (GridField &f : m_store->fields) {
        const int t = f.type;
        f = GridField();
        f.init(t);
    }
    m_store->rows = 0;
    m_store->drop();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_store->rows); }
int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns.size(); }

namespace {
// "yyyy-MM-dd" and "yyyy-MM-dd hh:mm:ss" written digit by digit: a list
// shows thousands of dates, and the locale's formatter is slow.
void putDigits(char16_t *&out, int v, int n)
{
    // Writes v as exactly n digits, filling from the last position and padding with zeros; e.g.
    // v=7, n=2 gives "07".
    for (int i = n - 1; i >= 0; --i, v /= 10)
        out[i] = char16_t(u'0' + v % 10);
    out += n;
}

QString dateText(const QDate &d, const QTime *t)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // Years outside 0 to 9999 do not fit four digits and are left to QDate's formatting.
    if (y < 0 || y > 9999)
        return t ? QDateTime(d, *t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : d.toString(QStringLiteral("yyyy-MM-dd"));
    // 19 characters for the date with time, 10 for the date alone; every position is written
    // below.
    QString s(t ? 19 : 10, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    putDigits(out, y, 4);
    *out++ = u'-';
    putDigits(out, m, 2);
    *out++ = u'-';
    putDigits(out, day, 2);
    if (t) {
        *out++ = u' ';
        putDigits(out, t->hour(), 2);
        *out++ = u':';
        putDigits(out, t->minute(), 2);
        *out++ = u':';
        putDigits(out, t->second(), 2);
    }
    return s;
}
}

QString GridModel::displayText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? dateText(d, nullptr) : QString();
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const QTime t = dt.time();
        return dt.isValid() ? dateText(dt.date(), &t) : QString();
    }
    case QMetaType::QByteArray:
        return {};
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'f', 2);
    default:
        return v.toString();
    }
}

// Text cells of held fields come straight from the pool. Other held cells go through get and
// displayText, and columns that are not held go through value(), which may query the database.
QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole) {
        const int f = m_columnField.value(index.column(), -1);
        if (f >= 0) {
            const GridField &gf = m_store->fields[size_t(f)];
            if (gf.kind == GridField::Text)
                return gf.null[size_t(index.row())] ? QVariant(QString()) : QVariant(gf.text(size_t(index.row())));
            return displayText(gf.get(size_t(index.row())));
        }
        return displayText(value(index.row(), m_columns[index.column()].field));
    }
    // Each column's alignment comes from its GridColumn.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].align);
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title;
    // Row headers stay blank.
    if (o == Qt::Vertical && role == Qt::DisplayRole)
        return {};
    return QAbstractTableModel::headerData(section, o, role);
}

// Held fields are read directly. Others go to fetched, which gives an invalid QVariant when the
// field is unknown, the row has no key, or the read fails.
QVariant GridModel::value(int row, const QString &field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const int f = m_fieldIndex.value(field.toLower(), -1);
    if (f >= 0)
        return m_store->fields[size_t(f)].get(size_t(row));
    return fetched(row, field);
}

// A field the list did not select: read for a block of rows from this one on
// (exports and printouts walk the rows in order), one statement per block.
QVariant GridModel::fetched(int row, const QString &field) const
{
    Store &s = *m_store;
    int lazy = -1;
    for (int i = 0; i < s.lazyFields.size(); ++i)
        if (s.lazyFields[i].compare(field, Qt::CaseInsensitive) == 0)
            lazy = i;
    const int keyField = m_fieldIndex.value(s.key.toLower(), -1);
    if (lazy < 0 || keyField < 0 || !DM)
        return {};
    const GridField &kf = s.fields[size_t(keyField)];
    // A row without a key value cannot be looked up.
    if (kf.null[size_t(row)])
        return {};
    const bool blob = s.isBlob(field);
    // Binary and other lazy fields have separate caches, so reading a photograph does not throw
    // away the cached texts of the same rows.
    QHash<qint64, QVector<QVariant>> &cache = s.fetched[blob ? 1 : 0];
    const qint64 key = kf.get(size_t(row)).toLongLong();
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        // Photographs in small blocks, texts in larger ones.
        const int block = blob ? 20 : 200;
        // A miss replaces the whole cache with a block starting at this row. E.g. asking for row
        // 50 of a text field reads the keys of up to 200 rows from 50 on, skipping null keys.
        cache.clear();
        QVariantList keys;
        QStringList marks;
        for (int r = row; r < rowCount() && keys.size() < block; ++r)
            if (!kf.null[size_t(r)]) {
                keys << kf.get(size_t(r));
                marks << QStringLiteral("?");
            }
        // Result column 0 is the key, followed by the lazy fields of this cache's kind. which maps
        // each of them back to its lazyFields position.
        QStringList cols{QLatin1Char('`') + s.key + QLatin1Char('`')};
        QList<int> which;
        for (int i = 0; i < s.lazyFields.size(); ++i)
            if (s.isBlob(s.lazyFields[i]) == blob) {
                cols << QLatin1Char('`') + s.lazyFields[i] + QLatin1Char('`');
                which << i;
            }
        try {
            // Key values are bound as parameters; table and field names are written into the
            // statement in backquotes.
            QSqlQuery q = DM->run(QStringLiteral("select %1 from %2 where `%3` in (%4)")
                                      .arg(cols.join(QLatin1Char(',')), s.table, s.key, marks.join(QLatin1Char(','))),
                                  keys);
            while (q.next()) {
                QVector<QVariant> vals(s.lazyFields.size());
                for (int i = 0; i < which.size(); ++i)
                    vals[which[i]] = q.value(i + 1);
                // Rows are stored under their key as a 64-bit integer, the same form the lookup
                // uses.
                cache.insert(q.value(0).toLongLong(), vals);
            }
        } catch (const DbError &) {
            return {};
        }
        // A key the table no longer has gives an invalid value, and the next call for it queries
        // again.
        it = cache.constFind(key);
        if (it == cache.constEnd())
            return {};
    }
    return it->value(lazy);
}

void GridModel::dropFetched() { m_store->drop(); }

// Turns lazy fields into held fields for every row. Asked names are matched to lazy fields
// case-insensitively, read by key in blocks of 1000, and appended as new fields after the held
// ones.
void GridModel::ensureFields(const QStringList &fields)
{
    Store &s = *m_store;
    QStringList missing;
    for (const QString &f : fields)
        for (const QString &l : s.lazyFields)
            if (l.compare(f, Qt::CaseInsensitive) == 0 && !missing.contains(l))
                missing << l;
    const int keyField = m_fieldIndex.value(s.key.toLower(), -1);
    if (missing.isEmpty() || keyField < 0 || !DM)
        return;
    QStringList cols{QLatin1Char('`') + s.key + QLatin1Char('`')};
    for (const QString &f : missing)
        cols << QLatin1Char('`') + f + QLatin1Char('`');
    // The values by key first, so a failure leaves the model as it was.
    const GridField &kf = s.fields[size_t(keyField)];
    QHash<qint64, int> rowOfKey;
    // If two rows share a key, the later row wins the map entry and the earlier one keeps null
    // cells.
    for (size_t r = 0; r < s.rows; ++r)
        if (!kf.null[r])
            rowOfKey.insert(kf.get(r).toLongLong(), int(r));
    std::vector<GridField> added(size_t(missing.size()));
    bool typed = false;
    constexpr int block = 1000;
    QVariantList keys;
    // One statement per block. The first result's record gives the new fields their types, and
    // each new field then gets a null cell for every row.
    auto flush = [&] {
        if (keys.isEmpty())
            return;
        QStringList marks;
        for (int i = 0; i < keys.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q = DM->run(QStringLiteral("select %1 from %2 where `%3` in (%4)")
                                  .arg(cols.join(QLatin1Char(',')), s.table, s.key, marks.join(QLatin1Char(','))),
                              keys);
        if (!typed) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < missing.size(); ++i) {
                added[size_t(i)].init(rec.field(i + 1).metaType().id());
                for (size_t r = 0; r < s.rows; ++r)
                    added[size_t(i)].grow();
            }
            typed = true;
        }
        while (q.next()) {
            const int r = rowOfKey.value(q.value(0).toLongLong(), -1);
            if (r < 0)
                continue;
            for (int i = 0; i < missing.size(); ++i)
                added[size_t(i)].set(size_t(r), q.value(i + 1));
        }
        keys.clear();
    };
    for (size_t r = 0; r < s.rows; ++r) {
        if (kf.null[r])
            continue;
        keys << kf.get(r);
        if (keys.size() >= block)
            flush();
    }
    flush();
    // No key at all means no statement ran. The fields become text fields of nulls, so their names
    // are still held and no lazy read repeats.
    if (!typed)
        for (int i = 0; i < missing.size(); ++i)
            added[size_t(i)].init(QMetaType::QString), added[size_t(i)].null.assign(s.rows, 1),
                added[size_t(i)].start.assign(s.rows, 0), added[size_t(i)].len.assign(s.rows, 0);
    for (int i = 0; i < missing.size(); ++i) {
        // New fields take indexes after the current ones, in the order asked.
        m_fieldIndex.insert(missing[i].toLower(), m_fields.size());
        m_fields << missing[i];
        s.fields.push_back(std::move(added[size_t(i)]));
        s.lazyFields.removeAll(missing[i]);
    }
    // The caches are indexed by the old lazy list, so they are emptied.
    s.drop();
    mapColumns();
    // All rows are repainted, since any shown column may now read a held field.
    if (s.rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(int(s.rows) - 1, m_columns.size() - 1));
}

// Every held field plus every lazy field; the lazy ones may run block queries.
QVariantMap GridModel::rowValues(int row) const
{
    QVariantMap m;
    if (row < 0 || row >= rowCount())
        return m;
    for (int i = 0; i < m_fields.size(); ++i)
        m.insert(m_fields[i], m_store->fields[size_t(i)].get(size_t(row)));
    for (const QString &f : m_store->lazyFields)
        m.insert(f, fetched(row, f));
    return m;
}

namespace {
// One sort column's values turned into something cheap to compare: collation
// keys for text (the same order as QString::localeAwareCompare), numbers for
// integers and dates, the values themselves otherwise. Nulls come first.
struct SortColumn {
    // Integer covers Whole, Date (Julian day) and DateTime (ms since epoch), which all order by
    // their qint64.
    enum Kind { Text, Integer, Real, Other } kind = Other;
    bool descending = false;
    const GridField *field = nullptr;
    // Per-row sort keys, built once so the sort does not collate the same strings again and again;
    // filled only for Text.
    std::vector<QCollatorSortKey> text;

    int compare(int a, int b) const
    {
        const bool na = field->null[size_t(a)], nb = field->null[size_t(b)];
        // For typed kinds, a null sorts before any value and equal to another null. Descending
        // order moves nulls to the end.
        if (kind != Other && (na || nb))
            return na == nb ? 0 : (na ? -1 : 1);
        switch (kind) {
        case Text:
            return text[size_t(a)].compare(text[size_t(b)]);
        case Integer: {
            const qint64 x = field->whole[size_t(a)], y = field->whole[size_t(b)];
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case Real: {
            const double x = field->real[size_t(a)], y = field->real[size_t(b)];
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case Other:
            break;
        }
        const QVariant &va = field->any[size_t(a)], &vb = field->any[size_t(b)];
        // Any fields carry their nulls inside the QVariant.
        if (va.isNull() || vb.isNull())
            return va.isNull() == vb.isNull() ? 0 : (va.isNull() ? -1 : 1);
        // If either side is a text, both compare as locale strings. Otherwise QVariant::compare
        // decides, and unordered pairs count as equal.
        if (va.typeId() == QMetaType::QString || vb.typeId() == QMetaType::QString)
            return QString::localeAwareCompare(va.toString(), vb.toString());
        const QPartialOrdering o = QVariant::compare(va, vb);
        if (o == QPartialOrdering::Less)
            return -1;
        if (o == QPartialOrdering::Greater)
            return 1;
        return 0;
    }
};

void prepareColumn(SortColumn &c, const QCollator &collator)
{
    const GridField &f = *c.field;
    switch (f.kind) {
    case GridField::Text: {
        c.kind = SortColumn::Text;
        // Null rows take the empty string's key only to fill their slot; compare handles nulls
        // before it reads any key.
        const QCollatorSortKey none = collator.sortKey(QString());
        c.text.reserve(f.size());
        for (size_t r = 0; r < f.size(); ++r)
            c.text.push_back(f.null[r] ? none : collator.sortKey(f.text(r)));
        break;
    }
    case GridField::Whole: case GridField::Date: case GridField::DateTime:
        c.kind = SortColumn::Integer;
        break;
    case GridField::Real:
        c.kind = SortColumn::Real;
        break;
    case GridField::Any:
        c.kind = SortColumn::Other;
        break;
    }
}
}

// Sort keys name fields. A key that is still not held after ensureFields, because it is unknown or
// its read failed, is skipped.
void GridModel::sortBy(const QList<QPair<QString, Qt::SortOrder>> &keys)
{
    // A field the list did not select is read for every row first.
    QStringList need;
    for (const auto &k : keys)
        if (!holds(k.first))
            need << k.first;
    if (!need.isEmpty()) {
        try {
            ensureFields(need);
        } catch (const DbError &) {
        }
    }
    const QCollator collator;  // the default locale's, as localeAwareCompare uses
    std::vector<SortColumn> cols;
    for (const auto &k : keys) {
        const int f = m_fieldIndex.value(k.first.toLower(), -1);
        if (f < 0)
            continue;
        SortColumn &c = cols.emplace_back();
        c.field = &m_store->fields[size_t(f)];
        c.descending = k.second == Qt::DescendingOrder;
    }
    if (cols.empty())
        return;
    emit layoutAboutToBeChanged();
    for (SortColumn &c : cols)
        prepareColumn(c, collator);
    QVector<int> order(rowCount());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps rows that are equal on every key in their present order.
    std::stable_sort(order.begin(), order.end(), [&cols](int a, int b) {
        for (const SortColumn &c : cols) {
            // The first key that differs decides, reversed when that key is descending. E.g. keys
            // (A ascending, B descending) order by A, and within equal A by B from high to low.
            const int r = c.compare(a, b);
            if (r != 0)
                return c.descending ? r > 0 : r < 0;
        }
        return false;
    });
    // The SortColumns point into the fields, so they are dropped before the fields are reordered.
    cols.clear();
    for (GridField &f : m_store->fields)
        f.reorder(order);
    emit layoutChanged();
}

// Every field gets a null cell first. Keys that name no held field are ignored, so the new row's
// lazy fields are read when asked.
void GridModel::appendRow(const QVariantMap &values)
{
    const int r = rowCount();
    beginInsertRows({}, r, r);
    for (GridField &f : m_store->fields)
        f.grow();
    m_store->rows++;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int f = m_fieldIndex.value(it.key().toLower(), -1);
        if (f >= 0)
            m_store->fields[size_t(f)].set(size_t(r), it.value());
    }
    endInsertRows();
}

void GridModel::updateRow(int r, const QVariantMap &values)
{
    if (r < 0 || r >= rowCount())
        return;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int f = m_fieldIndex.value(it.key().toLower(), -1);
        if (f >= 0)
            m_store->fields[size_t(f)].set(size_t(r), it.value());
    }
    // The row's key may have changed, so cached lazy values are dropped.
    m_store->drop();
    emit dataChanged(index(r, 0), index(r, qMax(0, m_columns.size() - 1)));
}

void GridModel::removeRow(int r)
{
    if (r < 0 || r >= rowCount())
        return;
    beginRemoveRows({}, r, r);
    for (GridField &f : m_store->fields)
        f.remove(size_t(r));
    m_store->rows--;
    endRemoveRows();
}

// The grid's cells are plain text: drawn here, not through the style, which
// lays every cell's text out anew (most of the cost of painting a screenful
// of rows). The same colours, margins, alignment and eliding.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *view = option.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        const bool selected = option.state & QStyle::State_Selected;
        // The colour group follows the enabled and window-active state.
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        if (selected)
            p->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            // The side margin is the style's focus frame margin plus one pixel.
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            const QRect r = option.rect.adjusted(margin, 0, -margin, 0);
            // The fit test goes from cheap to exact. maxWidth times the length is an upper bound,
            // then comes the TextWidth measure, then the font metrics. Only text that fails all
            // three is elided.
            const QFontMetrics &fm = option.fontMetrics;
            // Most values fit (the columns are widened to them): measured only when they may not.
            const bool fits = qsizetype(fm.maxWidth()) * text.size() <= r.width()
                              || TextWidth::of(option.font).width(text) <= r.width() || fm.horizontalAdvance(text) <= r.width();
            const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            p->setFont(option.font);
            p->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            p->drawText(r, int(align | Qt::TextSingleLine),
                        fits ? text : fm.elidedText(text, option.textElideMode, r.width()));
        }
        // The focus frame is drawn through the style, over the text.
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, view);
        }
    }
};

// The footer row: one cell per shown column, aligned with the grid's columns.
class GridFooter : public QWidget {
public:
    // Made with the grid's parent as its own; container() moves it into the layout below the grid.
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
        // Section positions are relative to the viewport, so the row header's width and the frame
        // are added to line the cells up with the grid's columns.
        const int offset = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
        const auto &cols = m_grid->gridModel()->columns();
        for (int i = 0; i < cols.size(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            // The texts come from m_footerTexts, which updateFooter computes; this only paints
            // them.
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

// Footer texts are recomputed on every model change, and the footer repaints when the columns
// scroll, resize or move.
DBGridEh::DBGridEh(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setObjectName(QStringLiteral("DBGridEh1"));
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    GridFit::keepWide(this);  // columns as wide as their values, after every load
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // The row height is the font height plus 6 pixels, fixed.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row header is a narrow fixed strip, 14 pixels wide.
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGridEh::headerClicked);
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

// Built once. The grid is moved into a new widget with the footer below it, and the footer shows
// only while footers are set.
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

// Widths and hidden flags are applied per logical column.
void DBGridEh::setColumns(const QList<GridColumn> &cols)
{
    m_model->setColumns(cols);
    for (int i = 0; i < cols.size(); ++i) {
        horizontalHeader()->resizeSection(i, cols[i].width);
        setColumnHidden(i, !cols[i].visible);
    }
    // A fresh column set is shown in its own order.
    QHeaderView *h = horizontalHeader();
    // Each logical column i is moved back to visual position i, which undoes any user reordering.
    // E.g. logical 0 standing at visual 1 is moved to 0, and what stood there shifts right.
    for (int i = 0; i < cols.size(); ++i) {
        const int visual = h->visualIndex(i);
        if (visual != i)
            h->moveSection(visual, i);
    }
    updateFooter();
}

void DBGridEh::loadQuery(QSqlQuery &q)
{
    GridRows rows;
    rows.read(q);
    loadRows(std::move(rows));
}

void DBGridEh::loadRows(GridRows &&rows)
{
    // A full load ends the partial state and forgets the sort, hiding the indicator, since the new
    // rows come in the query's order.
    m_partial = false;
    m_sort.clear();
    horizontalHeader()->setSortIndicatorShown(false);
    m_model->adopt(std::move(rows));
    // Column settings survive a reload.
    for (int i = 0; i < m_model->columns().size(); ++i)
        setColumnHidden(i, !m_model->columns()[i].visible);
}

void DBGridEh::appendRows(GridRows &&rows) { m_model->append(std::move(rows)); }

void DBGridEh::finishRows(const QString &keyField)
{
    m_partial = false;
    if (!m_sort.isEmpty()) {
        // Sorted while the rows came: all of them in that order now, the current row kept.
        const QVariant key = currentValue(keyField);
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const int scroll = verticalScrollBar()->value();
        m_model->sortBy(m_sort);
        // The current row is found again by its key value with a linear scan, and the old scroll
        // position is then restored.
        if (key.isValid() && m_model->fieldIndex(keyField) >= 0)
            for (int r = 0; r < m_model->rowCount(); ++r)
                if (m_model->value(r, keyField) == key) {
                    setCurrentIndex(m_model->index(r, column));
                    break;
                }
        verticalScrollBar()->setValue(scroll);
    }
    updateFooter();
}

ListLoader *DBGridEh::loader()
{
    // Created on first use, with a factory that gives each block a new GridRows.
    if (!m_loader)
        m_loader = new ListLoader(this, [] { return std::make_unique<GridRows>(); }, this);
    return m_loader;
}

// The key is kept so that rowsEnded can find the current row again after a sort.
void DBGridEh::readList(const QString &sql, const QVariantList &binds, const QString &keyField)
{
    m_listKey = keyField;
    loader()->start(sql, binds);
}

void DBGridEh::readWhole(const QString &sql, const QVariantList &binds) { loader()->readWhole(sql, binds); }

void DBGridEh::completeList()
{
    if (m_loader)
        m_loader->complete();
}

// The first block replaces the grid's rows and later blocks are appended. When more blocks will
// follow, counts and sums show an ellipsis until the end.
void DBGridEh::firstRows(std::vector<std::unique_ptr<ListSink>> &blocks, bool more)
{
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The blocks come from the loader's factory, which makes GridRows.
        auto *rows = static_cast<GridRows *>(blocks[i].get());
        if (i == 0)
            loadRows(std::move(*rows));
        else
            appendRows(std::move(*rows));
    }
    if (more)
        setPartial(true);
}

void DBGridEh::moreRows(std::vector<std::unique_ptr<ListSink>> &blocks)
{
    for (auto &block : blocks)
        appendRows(std::move(*static_cast<GridRows *>(block.get())));
}

void DBGridEh::rowsEnded(const QString &error)
{
    // Part of a list is not shown as the list.
    if (!error.isEmpty())
        m_model->clear();
    // Even after an error the partial state ends, and a sort chosen meanwhile is applied to what
    // remains.
    finishRows(m_listKey);
    emit listEnded(error);
}

void DBGridEh::wholeList(QSqlQuery &q) { loadQuery(q); }

// Columns in the order the user sees them, hidden ones left out, each with its current width.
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

QList<ColumnPlace> DBGridEh::placedColumns() const
{
    QList<ColumnPlace> out;
    const QHeaderView *h = horizontalHeader();
    const auto &cols = m_model->columns();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0 || logical >= cols.size() || h->isSectionHidden(logical))
            continue;
        // v is the visual position among all sections, hidden ones counted.
        out.append({cols[logical].field, h->sectionSize(logical), v});
    }
    return out;
}

// Without a current index, the lowest selected row stands in, since selectedRows sorts; -1 when
// there is neither.
int DBGridEh::currentRow() const
{
    const QModelIndex i = currentIndex();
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

// None removes a field's footer; the footer widget shows while at least one remains.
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

void DBGridEh::setPartial(bool partial)
{
    m_partial = partial;
    updateFooter();
}

void DBGridEh::updateFooter()
{
    m_footerTexts.clear();
    for (auto it = m_footers.begin(); it != m_footers.end(); ++it) {
        QString text;
        // While more rows are coming, counts and sums would be incomplete, so they show an
        // ellipsis; fixed texts show at once.
        if (m_partial && it.value().first != FooterKind::Text) {
            m_footerTexts.insert(it.key(), QStringLiteral("…"));
            continue;
        }
        switch (it.value().first) {
        case FooterKind::Text:
            text = it.value().second;
            break;
        case FooterKind::Count:
            text = QString::number(m_model->rowCount());
            break;
        case FooterKind::Sum: {
            double sum = 0;
            // Every row is summed through value(), so a lazy field may query the database, and
            // values that are not numbers add 0. The result has two decimals, e.g. 1.5 + 2.25
            // gives "3.75".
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

void DBGridEh::headerClicked(int section)
{
    if (section < 0 || section >= m_model->columns().size())
        return;
    const QString field = m_model->columns()[section].field;
    // Shift adds the column to the current sort keys; a plain click makes it the only key.
    const bool add = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    Qt::SortOrder order = Qt::AscendingOrder;
    // Clicking a column already in the sort flips its order, otherwise it sorts ascending; e.g. a
    // second click on an ascending column sorts it descending.
    for (const auto &k : m_sort)
        if (k.first == field)
            order = k.second == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (!add)
        m_sort.clear();
    bool found = false;
    // An existing key is updated in place and keeps its rank among the keys.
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
    // The indicator shows only the clicked column, even when several keys are set.
    horizontalHeader()->setSortIndicator(section, order);
}

void DBGridEh::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The row signal goes out before the view's own double-click handling.
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid())
        emit dataRowDoubleClicked(i.row());
    QTableView::mouseDoubleClickEvent(e);
}
