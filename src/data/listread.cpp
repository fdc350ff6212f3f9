#include "data/listread.h"
#include "data/hcdata.h"
#include "data/schema.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaType>
#include <QMutex>
#include <QPointer>
#include <QWaitCondition>
#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
std::mutex g_probeMutex;
std::shared_ptr<ListRead::Probe> g_probe;

std::shared_ptr<ListRead::Probe> probe()
{
    std::lock_guard lock(g_probeMutex);
    return g_probe;
}

// What the reading connection is made with: the main connection's settings.
struct Params {
    QByteArray host, user, password, db, socket;
    unsigned port = 0;
    unsigned long flags = 0;
    int connectTimeout = 0, readTimeout = 0, writeTimeout = 0;
    QByteArray sslKey, sslCert, sslCa, sslCaPath, sslCipher;
    bool ssl = false;
    bool operator==(const Params &) const = default;
};

bool clientFlag(const QString &name, unsigned long *flags)
{
    static const struct {
        const char *name;
        unsigned long flag;
    } known[] = {{"CLIENT_COMPRESS", CLIENT_COMPRESS},       {"CLIENT_FOUND_ROWS", CLIENT_FOUND_ROWS},
                 {"CLIENT_IGNORE_SPACE", CLIENT_IGNORE_SPACE}, {"CLIENT_INTERACTIVE", CLIENT_INTERACTIVE},
                 {"CLIENT_NO_SCHEMA", CLIENT_NO_SCHEMA},     {"CLIENT_ODBC", CLIENT_ODBC},
                 {"CLIENT_SSL", CLIENT_SSL}};
    for (const auto &k : known)
        if (name == QLatin1String(k.name)) {
            *flags |= k.flag;
            return true;
        }
    return false;
}

// The main connection's settings as its driver reads them; false for an
// option this reader does not know (it must not connect with less).
bool readParams(Params &p)
{
    if (!DM)
        return false;
    const QSqlDatabase d = DM->db();
    p.host = d.hostName().toUtf8();
    p.user = d.userName().toUtf8();
    p.password = d.password().toUtf8();
    p.db = d.databaseName().toUtf8();
    p.port = d.port() > 0 ? unsigned(d.port()) : 0;
    const QStringList opts = d.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &o : opts) {
        const QString t = o.simplified();
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq < 0) {
            if (!clientFlag(t, &p.flags))
                return false;
            continue;
        }
        const QString name = t.left(eq).simplified(), val = t.mid(eq + 1).simplified();
        if (name == QLatin1String("UNIX_SOCKET"))
            p.socket = val.toUtf8();
        else if (name == QLatin1String("MYSQL_OPT_RECONNECT"))
            ;  // a lost reading connection is made again here
        else if (name == QLatin1String("MYSQL_OPT_CONNECT_TIMEOUT"))
            p.connectTimeout = val.toInt();
        else if (name == QLatin1String("MYSQL_OPT_READ_TIMEOUT"))
            p.readTimeout = val.toInt();
        else if (name == QLatin1String("MYSQL_OPT_WRITE_TIMEOUT"))
            p.writeTimeout = val.toInt();
        else if (name == QLatin1String("SSL_KEY"))
            p.sslKey = val.toUtf8(), p.ssl = true;
        else if (name == QLatin1String("SSL_CERT"))
            p.sslCert = val.toUtf8(), p.ssl = true;
        else if (name == QLatin1String("SSL_CA"))
            p.sslCa = val.toUtf8(), p.ssl = true;
        else if (name == QLatin1String("SSL_CAPATH"))
            p.sslCaPath = val.toUtf8(), p.ssl = true;
        else if (name == QLatin1String("SSL_CIPHER"))
            p.sslCipher = val.toUtf8(), p.ssl = true;
        else if (val == QLatin1String("TRUE") || val == QLatin1String("1")) {
            if (!clientFlag(name, &p.flags))
                return false;
        } else
            return false;
    }
    return true;
}

const char *orNull(const QByteArray &b) { return b.isEmpty() ? nullptr : b.constData(); }

// The type the program's driver gives a column, so a list read here holds
// the same values as one read through the driver.
int columnType(const MYSQL_FIELD &f)
{
    const bool uns = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY: return uns ? QMetaType::UChar : QMetaType::Char;
    case MYSQL_TYPE_SHORT: return uns ? QMetaType::UShort : QMetaType::Short;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24: return uns ? QMetaType::UInt : QMetaType::Int;
    case MYSQL_TYPE_YEAR: return QMetaType::Int;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_LONGLONG: return uns ? QMetaType::ULongLong : QMetaType::LongLong;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return QMetaType::Double;
    case MYSQL_TYPE_DATE: return QMetaType::QDate;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return QMetaType::QDateTime;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY: return f.charsetnr == 63 ? QMetaType::QByteArray : QMetaType::QString;
    default: return QMetaType::QString;
    }
}

bool lostCode(unsigned code) { return code == 2006 || code == 2013 || code == 2055; }
}

struct ListRead::State {
    QByteArray sql;
    MakeSink make;
    std::function<void()> arrived;
    Params params;
    QMutex mutex;
    QWaitCondition cv;
    std::vector<std::unique_ptr<ListSink>> blocks;
    bool first = false, done = false;
    unsigned code = 0;
    QString serverText;
    std::atomic<bool> cancelled{false};
};

namespace {
// The reading thread and its connection, kept for the whole run.
class Reader {
public:
    ~Reader()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    void post(std::shared_ptr<ListRead::State> job)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
            m_jobs.push_back(std::move(job));
        }
        m_cv.notify_all();
    }
    // Returns once the connection is closed (after the list being read).
    void requestClose()
    {
        std::unique_lock lock(m_mutex);
        if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
            return;
        m_close = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return !m_close; });
    }
    std::atomic<unsigned long> connectionId{0};
    std::atomic<int> made{0};

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::shared_ptr<ListRead::State>> m_jobs;
    bool m_stop = false, m_close = false;
    // Reading thread only.
    MYSQL *m_conn = nullptr;
    Params m_connParams;

    void run()
    {
        mysql_thread_init();
        for (;;) {
            std::shared_ptr<ListRead::State> job;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_stop || m_close || !m_jobs.empty(); });
                if (m_close || m_stop) {
                    close();
                    m_close = false;
                    m_cv.notify_all();
                }
                if (m_stop)
                    break;
                if (m_jobs.empty())
                    continue;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            serve(*job);
        }
        close();
        mysql_thread_end();
    }

    void close()
    {
        if (m_conn)
            mysql_close(m_conn);
        m_conn = nullptr;
        connectionId = 0;
    }

    // Ends the connection at once, the rest of a result unread.
    void cut()
    {
        if (m_conn)
            ::shutdown(int(mysql_get_socket(m_conn)), SHUT_RDWR);
    }

    bool open(const Params &p, unsigned *code, QString *text)
    {
        close();
        m_conn = mysql_init(nullptr);
        mysql_options(m_conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        auto timeout = [this](mysql_option o, int v) {
            if (v > 0) {
                const unsigned s = unsigned(v);
                mysql_options(m_conn, o, &s);
            }
        };
        // Rows are read without blocking, so a block can go out before the reading waits.
        mysql_options(m_conn, MYSQL_OPT_NONBLOCK, nullptr);
        timeout(MYSQL_OPT_CONNECT_TIMEOUT, p.connectTimeout);
        timeout(MYSQL_OPT_READ_TIMEOUT, p.readTimeout);
        timeout(MYSQL_OPT_WRITE_TIMEOUT, p.writeTimeout);
        if (p.ssl)
            mysql_ssl_set(m_conn, orNull(p.sslKey), orNull(p.sslCert), orNull(p.sslCa), orNull(p.sslCaPath),
                          orNull(p.sslCipher));
        const QByteArray names = "SET NAMES utf8mb4 COLLATE " + Schema::collation().toLatin1();
        if (!mysql_real_connect(m_conn, orNull(p.host), p.user.constData(), p.password.constData(), orNull(p.db), p.port,
                                orNull(p.socket), p.flags) ||
            mysql_real_query(m_conn, names.constData(), names.size()) != 0) {
            *code = mysql_errno(m_conn);
            *text = QString::fromUtf8(mysql_error(m_conn));
            close();
            return false;
        }
        m_connParams = p;
        connectionId = mysql_thread_id(m_conn);
        ++made;
        return true;
    }

    // The next row of res (null at the end or on an error). While it waits
    // for the server, due() gives the milliseconds until the rows in hand
    // are to go out (-1: none), and send() sends them.
    template <typename Due, typename Send> MYSQL_ROW next(MYSQL_RES *res, Due due, Send send)
    {
        MYSQL_ROW row = nullptr;
        int status = mysql_fetch_row_start(&row, res);
        QElapsedTimer waited;  // against the connection's own read timeout
        waited.start();
        bool settled = false;  // a wait passed with nothing more from the server
        while (status) {
            int left = due();
            if (left == 0 && settled) {
                send();
                left = -1;
            } else if (left == 0) {
                left = 10;  // the server's next write of what it sends at once
            }
            const bool timed = status & MYSQL_WAIT_TIMEOUT;
            const qint64 limit = timed ? qint64(mysql_get_timeout_value_ms(m_conn)) : -1;
            int ms = timed ? int(qMax<qint64>(0, limit - waited.elapsed())) : -1;
            if (left > 0 && (ms < 0 || left < ms))
                ms = left;
            pollfd pfd{int(mysql_get_socket(m_conn)), 0, 0};
            if (status & MYSQL_WAIT_READ)
                pfd.events |= POLLIN;
            if (status & MYSQL_WAIT_WRITE)
                pfd.events |= POLLOUT;
            if (status & MYSQL_WAIT_EXCEPT)
                pfd.events |= POLLPRI;
            int n;
            do
                n = ::poll(&pfd, 1, ms);
            while (n < 0 && errno == EINTR);
            int ready = 0;
            if (n == 0) {
                settled = true;
                if (!timed || waited.elapsed() < limit)
                    continue;  // the rows in hand are due
                ready = MYSQL_WAIT_TIMEOUT;
            } else if (n < 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
                ready = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);  // the read fails
            } else {
                ready = (pfd.revents & POLLIN ? MYSQL_WAIT_READ : 0) | (pfd.revents & POLLOUT ? MYSQL_WAIT_WRITE : 0)
                        | (pfd.revents & POLLPRI ? MYSQL_WAIT_EXCEPT : 0);
            }
            status = mysql_fetch_row_cont(&row, res, ready);
            waited.restart();
            settled = false;
        }
        return row;
    }

    void deliver(ListRead::State &job, std::unique_ptr<ListSink> block, bool end, unsigned code = 0,
                 const QString &text = {})
    {
        {
            QMutexLocker lock(&job.mutex);
            if (block && !job.cancelled)
                job.blocks.push_back(std::move(block));
            job.first = true;
            if (end) {
                job.done = true;
                job.code = code;
                job.serverText = text;
            }
            job.cv.wakeAll();
        }
        if (job.arrived && !job.cancelled)
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, job.arrived, Qt::QueuedConnection);
    }

    void serve(ListRead::State &job)
    {
        unsigned code = 0;
        QString text;
        int rows = 0;
        // Counted from the statement sent: the server holds the columns'
        // description back with the first rows it sends.
        QElapsedTimer since;
        since.start();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (job.cancelled)
                return deliver(job, nullptr, true);
            if (!m_conn || !(m_connParams == job.params)) {
                if (!open(job.params, &code, &text))
                    return deliver(job, nullptr, true, code ? code : 2006, text);
                attempt = 1;  // a fresh connection is not tried twice
            }
            if (mysql_real_query(m_conn, job.sql.constData(), job.sql.size()) == 0)
                break;
            code = mysql_errno(m_conn);
            text = QString::fromUtf8(mysql_error(m_conn));
            // A connection that went away while idle is made again once.
            if (!lostCode(code) || attempt == 1)
                return deliver(job, nullptr, true, code, text);
            close();
        }
        MYSQL_RES *res = mysql_use_result(m_conn);
        if (!res) {
            code = mysql_errno(m_conn);
            text = QString::fromUtf8(mysql_error(m_conn));
            if (lostCode(code))
                close();
            return deliver(job, nullptr, true, code ? code : 2013, text);
        }
        const unsigned n = mysql_num_fields(res);
        const MYSQL_FIELD *fields = mysql_fetch_fields(res);
        QList<ListColumn> columns;
        for (unsigned i = 0; i < n; ++i)
            columns.append({QString::fromUtf8(fields[i].name, fields[i].name_length), columnType(fields[i])});
        auto block = job.make();
        block->begin(columns);
        // The first block: what came within 30 ms of the statement (a short
        // list whole, so it is shown once); then whatever came in within a
        // fifth of a second. A block goes out when its time is up while the
        // reading waits for the server, or once its own first row is that old
        // (never in the middle of what the server sent at once). Blocks hold
        // at most blockRows rows.
        const std::shared_ptr<ListRead::Probe> watcher = probe();
        const int limit = watcher ? qMax(1, watcher->blockRows()) : 16384;
        int inBlock = 0, wait = 30;
        QElapsedTimer firstRow;  // of the block in hand
        auto send = [&] {
            wait = 200;
            deliver(job, std::move(block), false);
            block = job.make();
            block->begin(columns);
            inBlock = 0;
            since.restart();
            if (const std::shared_ptr<ListRead::Probe> p = probe(); p && p->afterBlock(rows))
                cut();
        };
        auto due = [&] { return inBlock == 0 ? -1 : int(qMax<qint64>(0, wait - since.elapsed())); };
        while (MYSQL_ROW row = next(res, due, send)) {
            if (job.cancelled) {
                cut();
                break;
            }
            block->row(row, mysql_fetch_lengths(res));
            ++rows;
            if (inBlock++ == 0)
                firstRow.start();
            if (inBlock >= limit || firstRow.elapsed() >= wait)
                send();
        }
        code = job.cancelled ? 0 : mysql_errno(m_conn);
        text = code ? QString::fromUtf8(mysql_error(m_conn)) : QString();
        mysql_free_result(res);
        if (job.cancelled || code) {
            // The rest of the result is not waited for: the connection is made anew next time.
            close();
            return deliver(job, nullptr, true, job.cancelled ? 0 : code, text);
        }
        deliver(job, std::move(block), true);
    }
};

Reader &reader()
{
    static Reader r;
    return r;
}
}

std::shared_ptr<ListRead> ListRead::start(const QString &sql, const QVariantList &binds, MakeSink make,
                                          std::function<void()> arrived)
{
    if (!DM || DM->inTransaction())
        return {};
    // A lost main connection is made again first, so the reading goes to the
    // server the program works on; so is this computer's server that died.
    if (!DM->isConnected() || DM->localServerDown())
        DM->reconnect();
    auto state = std::make_shared<State>();
    if (!DM->isConnected() || !readParams(state->params))
        return {};
    const QString text = DM->textWithValues(sql, binds);
    if (text.isEmpty())
        return {};
    state->sql = text.toUtf8();
    state->make = std::move(make);
    state->arrived = std::move(arrived);
    std::shared_ptr<ListRead> read(new ListRead);
    read->m_state = state;
    reader().post(state);
    return read;
}

ListRead::~ListRead() { cancel(); }

void ListRead::waitFirst()
{
    QMutexLocker lock(&m_state->mutex);
    while (!m_state->first && !m_state->done)
        m_state->cv.wait(&m_state->mutex);
}

void ListRead::waitDone()
{
    QMutexLocker lock(&m_state->mutex);
    while (!m_state->done)
        m_state->cv.wait(&m_state->mutex);
}

std::vector<std::unique_ptr<ListSink>> ListRead::take()
{
    QMutexLocker lock(&m_state->mutex);
    return std::move(m_state->blocks);
}

bool ListRead::done() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->done;
}

QString ListRead::error() const
{
    unsigned code;
    QString text;
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->done || m_state->code == 0)
            return {};
        code = m_state->code;
        text = m_state->serverText;
    }
    return DbError(text, int(code), DM ? DM->currentServer() : QString()).message();
}

void ListRead::cancel()
{
    if (!m_state)
        return;
    m_state->cancelled = true;
    QMutexLocker lock(&m_state->mutex);
    m_state->blocks.clear();
}

std::shared_ptr<ListRead::Probe> ListRead::setProbe(std::shared_ptr<Probe> probe)
{
    std::lock_guard lock(g_probeMutex);
    return std::exchange(g_probe, std::move(probe));
}

unsigned long ListRead::connectionId() { return reader().connectionId; }
int ListRead::connectionsMade() { return reader().made; }
void ListRead::closeConnection() { reader().requestClose(); }
