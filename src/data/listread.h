#pragma once
// Long lists read as the server sends them, on a connection of their own
// that stays open between lists: the rows come in blocks, so the first ones
// can be shown while the rest is still on its way.
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

// A column of the result: its name and the type the program's driver gives it.
struct ListColumn {
    QString name;
    int type = 0;  // QMetaType id
};

// One block of rows, filled in the reading thread.
class ListSink {
public:
    virtual ~ListSink() = default;
    virtual void begin(const QList<ListColumn> &columns) = 0;
    // One row as the server sent it: values[i] is null for NULL.
    virtual void row(const char *const *values, const unsigned long *lengths) = 0;
};

// One statement being read. Blocks arrive in the order of the result; the
// first one (possibly empty) holds the columns.
class ListRead {
public:
    using MakeSink = std::function<std::unique_ptr<ListSink>()>;
    // Starts sql (values bound by "?", written in by the client's escaping)
    // on the reading connection, made from the main connection's settings.
    // arrived runs in the main thread whenever blocks or the end are there.
    // Null when the list cannot be read this way (inside a transaction of
    // the main connection, a connection option it does not know): the caller
    // reads it on the main connection.
    static std::shared_ptr<ListRead> start(const QString &sql, const QVariantList &binds, MakeSink make,
                                           std::function<void()> arrived);
    ~ListRead();

    // Blocks until the first block or the end is there.
    void waitFirst();
    // Blocks until the whole result is read or the reading failed.
    void waitDone();
    // The blocks read since the last call, in order.
    std::vector<std::unique_ptr<ListSink>> take();
    bool done() const;
    // After done(): empty when every row was read, else the message.
    QString error() const;
    // Stops reading; the blocks not yet taken are dropped.
    void cancel();

    // The reading connection's thread id on the server (0 while none is open)
    // and how many times it was made.
    static unsigned long connectionId();
    static int connectionsMade();
    // Closes the reading connection (the main connection was closed); waits
    // for a list being read.
    static void closeConnection();
    // Tests: what the reading thread asks of a watcher.
    class Probe {
    public:
        virtual ~Probe() = default;
        // The most rows a block holds (the reading's own: 16,384).
        virtual int blockRows() const = 0;
        // After each block, with the rows read so far; true cuts the
        // connection there, as a network failure would.
        virtual bool afterBlock(int rows) = 0;
    };
    // Null: none. Returns the one before.
    static std::shared_ptr<Probe> setProbe(std::shared_ptr<Probe> probe);

    struct State;

private:
    ListRead() = default;
    std::shared_ptr<State> m_state;
};
