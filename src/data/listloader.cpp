#include "data/listloader.h"
#include "data/hcdata.h"
#include <QDateTime>
#include <QPointer>
#include <QTimer>

ListLoader::ListLoader(Holder *holder, ListRead::MakeSink make, QObject *parent)
    : QObject(parent), m_holder(holder), m_make(std::move(make))
{
}

ListLoader::~ListLoader() = default;

void ListLoader::start(const QString &sql, const QVariantList &binds)
{
    // A list still being read is no longer wanted.
    m_read.reset();
    QPointer<ListLoader> self(this);
    auto slot = std::make_shared<std::weak_ptr<ListRead>>();
    std::shared_ptr<ListRead> read = ListRead::start(sql, binds, m_make, [self, slot] {
        if (self && self->m_read && self->m_read == slot->lock())
            self->takeRows();
    });
    *slot = read;
    if (!read) {
        QSqlQuery q = DM->run(sql, binds);
        m_holder->wholeList(q);
        return;
    }
    // The first rows (or the failure) before the caller goes on; the holder
    // keeps its rows when the statement fails.
    read->waitFirst();
    std::vector<std::unique_ptr<ListSink>> blocks = read->take();
    if (blocks.empty()) {
        read->waitDone();
        const QString error = read->error();
        if (!error.isEmpty())
            throw DbError(error);
        blocks = read->take();
    }
    m_read = read;
    m_rowsShownAt = QDateTime::currentMSecsSinceEpoch();
    m_holder->firstRows(blocks, true);
    takeRows();
}

void ListLoader::readWhole(const QString &sql, const QVariantList &binds)
{
    m_read.reset();
    if (std::shared_ptr<ListRead> read = ListRead::start(sql, binds, m_make, {})) {
        read->waitDone();
        if (read->error().isEmpty()) {
            std::vector<std::unique_ptr<ListSink>> blocks = read->take();
            m_holder->firstRows(blocks, false);
            return;
        }
    }
    // The main connection makes a lost connection again (another server of
    // a cluster) and reports as every statement does.
    QSqlQuery q = DM->run(sql, binds);
    m_holder->wholeList(q);
}

void ListLoader::takeRows()
{
    if (!m_read)
        return;
    const std::shared_ptr<ListRead> read = m_read;
    const bool done = read->done();  // before taking, so no block comes after the last taken
    // Each addition repaints the holder: while rows come, at most a few times a second.
    constexpr qint64 kRowsEvery = 300;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!done && now - m_rowsShownAt < kRowsEvery) {
        if (!m_rowsLater) {
            m_rowsLater = true;
            QTimer::singleShot(kRowsEvery - (now - m_rowsShownAt), this, [this] {
                m_rowsLater = false;
                takeRows();
            });
        }
        return;
    }
    m_rowsShownAt = now;
    std::vector<std::unique_ptr<ListSink>> blocks = read->take();
    if (!blocks.empty())
        m_holder->moreRows(blocks);
    if (!done)
        return;
    m_read.reset();
    m_holder->rowsEnded(read->error());
}

void ListLoader::complete()
{
    if (!m_read)
        return;
    m_read->waitDone();
    takeRows();
}

void ListLoader::cancel() { m_read.reset(); }
