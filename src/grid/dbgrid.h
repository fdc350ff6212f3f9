#pragma once
#include "data/gridcolumn.h"
#include "data/listloader.h"
#include "data/listread.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTableView>
#include <QVariant>
#include <QVector>
#include <memory>

class QSqlQuery;
class QLabel;
class QHBoxLayout;

enum class FooterKind { None, Text, Count, Sum };

// Rows read from a statement apart from any model, in any thread; a model
// takes them over whole (GridModel::adopt) or adds them (GridModel::append).
class GridRows : public ListSink {
public:
    GridRows();
    ~GridRows();
    GridRows(GridRows &&) noexcept;
    GridRows &operator=(GridRows &&) noexcept;
    // Fetches every row, keeping every field the statement selected.
    void read(QSqlQuery &q);
    int size() const;
    // Rows as the server sends them (a list read as it streams).
    void begin(const QList<ListColumn> &columns) override;
    void row(const char *const *values, const unsigned long *lengths) override;

private:
    friend class GridModel;
    struct Data;
    std::unique_ptr<Data> d;
};

// Rows of a list held in memory, one compact array per field (numbers and
// dates unboxed, texts in one buffer per field); sorting reorders them in
// place. With a record source set, fields the list did not select (photo,
// résumé texts) are read from the table by the row's key when asked for,
// a block of rows at a time.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    void setColumns(const QList<GridColumn> &cols);
    const QList<GridColumn> &columns() const { return m_columns; }
    // Fetches every row, keeping every field the statement selected.
    void load(QSqlQuery &q);
    // Takes over rows read elsewhere (a worker thread).
    void adopt(GridRows &&rows);
    // Adds rows of the same statement after the held ones (a list read in
    // blocks); rows of another statement replace them.
    void append(GridRows &&rows);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Held fields first, then the record source's other fields.
    QVariant value(int row, const QString &field) const;
    QVariantMap rowValues(int row) const;
    QStringList fieldNames() const;
    int fieldIndex(const QString &field) const;
    void sortBy(const QList<QPair<QString, Qt::SortOrder>> &keys);

    void appendRow(const QVariantMap &values);
    void updateRow(int row, const QVariantMap &values);
    void removeRow(int row);
    // Display text of a value (dates as yyyy-MM-dd, flags as shown).
    static QString displayText(const QVariant &v);

    // Fields the list does not hold are read from table (a fixed name from
    // the code) by keyField, which the list must hold. Kept across loads.
    void setRecordSource(const QString &table, const QString &keyField);
    // Fields held in memory for every row.
    QStringList heldFields() const { return m_fields; }
    bool holds(const QString &field) const { return m_fieldIndex.contains(field.toLower()); }
    // Reads the given fields for every row and holds them (sorting by a
    // field the list did not select). Throws DbError.
    void ensureFields(const QStringList &fields);
    // Forgets the records read on demand (after the table changed).
    void dropFetched();

private:
    struct Store;
    QList<GridColumn> m_columns;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;  // lower-case name -> index
    std::unique_ptr<Store> m_store;
    QVector<int> m_columnField;         // column -> field index (-1 when the field is missing)
    void mapColumns();
    void resetFields(const QStringList &names, const QList<int> &types);
    QVariant fetched(int row, const QString &field) const;
};

// The list grid: read-only, whole-row and multi-row selection, title click
// sorts (Shift adds a column), a footer row under the rows.
class DBGridEh : public QTableView, private ListLoader::Holder {
    Q_OBJECT
public:
    explicit DBGridEh(QWidget *parent = nullptr);
    GridModel *gridModel() const { return m_model; }

    void setColumns(const QList<GridColumn> &cols);
    void loadQuery(QSqlQuery &q);
    // A list read in blocks: the first block replaces the rows, the next ones
    // are added; at the end the rows take the sort order chosen meanwhile,
    // the current row kept by keyField.
    void loadRows(GridRows &&rows);
    void appendRows(GridRows &&rows);
    void finishRows(const QString &keyField);
    // The rows shown are the first part of a longer list: counts and sums
    // in the footer wait for the rest ("…").
    void setPartial(bool partial);
    // A list read as it streams: the first rows before this returns, the
    // rest as they come (listReading() meanwhile); listEnded once every row
    // is there or the reading failed (the rows dropped then). keyField keeps
    // the current row when the rows take a sort order chosen meanwhile.
    // Throws DbError when nothing could be read (the rows shown stay).
    void readList(const QString &sql, const QVariantList &binds, const QString &keyField);
    bool listReading() const { return m_loader && m_loader->reading(); }
    // A list read whole before this returns, as loadQuery shows it; throws
    // DbError when it cannot be read (the rows shown stay).
    void readWhole(const QString &sql, const QVariantList &binds);
    // Waits for the rest of the list and shows it.
    void completeList();
    // Visible columns in the order shown, with their current widths.
    QList<GridColumn> shownColumns() const;
    // Visible columns with their widths and positions (ColumnPlace).
    QList<ColumnPlace> placedColumns() const;
    int currentRow() const;
    QVariant currentValue(const QString &field) const;
    QList<int> selectedRows() const;
    void setFooter(const QString &field, FooterKind kind, const QString &text = {});
    void clearFooters();
    // The widget to put in layouts: the grid with its footer row.
    QWidget *container();
    QString footerText(const QString &field) const;
    // Drops any sort order (the rows stay as they are).
    void clearSort();

signals:
    void dataRowDoubleClicked(int row);
    // The list of readList is all there (error empty) or its reading failed.
    void listEnded(const QString &error);

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private slots:
    void headerClicked(int section);
    void updateFooter();

private:
    void firstRows(std::vector<std::unique_ptr<ListSink>> &blocks, bool more) override;
    ListLoader *loader();
    void moreRows(std::vector<std::unique_ptr<ListSink>> &blocks) override;
    void rowsEnded(const QString &error) override;
    void wholeList(QSqlQuery &q) override;

    GridModel *m_model;
    ListLoader *m_loader = nullptr;
    QString m_listKey;
    QWidget *m_container = nullptr;
    QWidget *m_footer = nullptr;
    QHash<QString, QPair<FooterKind, QString>> m_footers;
    QHash<QString, QString> m_footerTexts;
    QList<QPair<QString, Qt::SortOrder>> m_sort;
    bool m_partial = false;
    friend class GridFooter;
};
