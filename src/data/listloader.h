#pragma once
// One list read into the side that holds its rows, a block at a time: on the
// reading connection (ListRead) when it can be, else whole on the main
// connection. The first rows are with the holder when start() returns; the
// rest come from the event loop, at most a few times a second, so the holder
// is not redrawn for every block.
#include "data/listread.h"
#include <QObject>
#include <QVariantList>
#include <memory>
#include <vector>

class QSqlQuery;

class ListLoader : public QObject {
public:
    // Where the rows go. Blocks are made by the MakeSink given to the loader,
    // in the reading thread; the holder gets them in the main thread.
    class Holder {
    public:
        virtual ~Holder() = default;
        // The first blocks: blocks[0] replaces the rows held, the others
        // follow it; more: the rest comes later.
        virtual void firstRows(std::vector<std::unique_ptr<ListSink>> &blocks, bool more) = 0;
        virtual void moreRows(std::vector<std::unique_ptr<ListSink>> &blocks) = 0;
        // Every row is there (error empty), or the reading failed after the
        // first rows (error: the message).
        virtual void rowsEnded(const QString &error) = 0;
        // The list read whole on the main connection (it could not be read
        // on the reading connection).
        virtual void wholeList(QSqlQuery &q) = 0;
    };

    ListLoader(Holder *holder, ListRead::MakeSink make, QObject *parent = nullptr);
    ~ListLoader() override;

    // Drops a list still being read and starts sql. Returns once the first
    // rows (or the whole list, read on the main connection) are with the
    // holder. Throws DbError when the statement fails before any row: the
    // holder keeps its rows.
    void start(const QString &sql, const QVariantList &binds);
    // Reads the whole list before returning, on the reading connection when
    // it can be; a failure there reads it again on the main connection,
    // which throws DbError as it does. The holder gets firstRows (every
    // block, nothing more) or wholeList.
    void readWhole(const QString &sql, const QVariantList &binds);
    // True while the rest of the list is being read.
    bool reading() const { return m_read != nullptr; }
    // Waits for the rest and gives it to the holder.
    void complete();
    // The rest is no longer wanted.
    void cancel();

private:
    void takeRows();

    Holder *m_holder;
    ListRead::MakeSink m_make;
    std::shared_ptr<ListRead> m_read;  // the list while its rows come in
    qint64 m_rowsShownAt = 0;          // when rows were last given to the holder (ms)
    bool m_rowsLater = false;          // rows wait for the next time
};
