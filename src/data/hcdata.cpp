#include "data/hcdata.h"
#include "ground/columnfit.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/connsettings.h"
#include "data/localservice.h"
#include "data/schema.h"
#include <QApplication>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QStringDecoder>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <QUuid>
#include <limits>

QString CurrentOperator;
bool LoginDone = false;
bool LeaveReleased = false;
QString SelectedKey;
bool IsLocalServer = false;
QString ServerHost;
QString MySqlDir;
TDM *DM = nullptr;

namespace {
// The MySQL driver reads the server's messages as Latin-1 while the server
// sends them in UTF-8 (a duplicate entry names the Chinese value): such a
// text is read again as UTF-8.
QString serverText(const QString &m)
{
    bool high = false;
    for (QChar c : m) {
        if (c.unicode() > 0xFF)
            return m;
        high = high || c.unicode() >= 0x80;
    }
    if (!high)
        return m;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString s = utf8(m.toLatin1());
    return utf8.hasError() ? m : s;
}
}

DbError::DbError(const QString &message, int code)
    : std::runtime_error(serverText(message).toStdString()), m_message(serverText(message)), m_code(code)
{
}

DbError::DbError(const QSqlError &error) : DbError(error.text(), error.nativeErrorCode().toInt()) {}

QString DbError::key() const
{
    // "Duplicate entry 'x' for key 'name'"
    const qsizetype at = m_message.lastIndexOf(QLatin1String("for key '"));
    if (at < 0)
        return {};
    const qsizetype from = at + 9;
    const qsizetype to = m_message.indexOf(QLatin1Char('\''), from);
    QString k = m_message.mid(from, to < 0 ? -1 : to - from);
    // MariaDB may name it table.key
    if (const qsizetype dot = k.lastIndexOf(QLatin1Char('.')); dot >= 0)
        k = k.mid(dot + 1);
    return k;
}

void RetryOnConflict(const std::function<void()> &work)
{
    try {
        work();
    } catch (const DbError &e) {
        if (!e.isConflict() || (DM && DM->inTransaction()))
            throw;
        work();
    }
}

ConnParams ConnParams::make(bool local, const QString &host, const QString &port)
{
    ConnParams p;
    p.local = local;
    p.host = local ? QStringLiteral("127.0.0.1") : host.trimmed();
    p.port = port.trimmed().toInt();
    return p;
}

TDM::TDM() { DM = this; }

TDM::~TDM()
{
    disconnect();
    shutdown();
    if (DM == this)
        DM = nullptr;
}

QString TDM::localFilePath() { return AppPaths::file(QStringLiteral("persontemp.mdb")); }

QSqlDatabase TDM::db() const { return QSqlDatabase::database(connectionName(), false); }

bool TDM::isConnected() const { return QSqlDatabase::contains(connectionName()) && db().isOpen(); }

bool TDM::connectTo(const ConnParams &p, QString *error)
{
    disconnect();
    QSqlDatabase d = QSqlDatabase::contains(connectionName())
                         ? QSqlDatabase::database(connectionName(), false)
                         : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName());
    d.setDatabaseName(Schema::databaseName());
    d.setPort(p.port);
    if (p.local) {
        // This machine's server, through its socket, as the account running the program.
        d.setHostName(QStringLiteral("localhost"));
        d.setUserName(LocalDbService::localAccount());
        d.setPassword(QString());
        d.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + localSocket());
    } else {
        d.setHostName(p.host);
        d.setUserName(QStringLiteral("dbremote"));
        d.setPassword(AppConfig::databasePassword());
        d.setConnectOptions(QString());
    }
    if (!d.open()) {
        if (error)
            *error = d.lastError().text();
        return false;
    }
    m_params = p;
    m_hasParams = true;
    m_transactions = 0;
    QSqlQuery q(d);
    q.exec(QStringLiteral("SET NAMES utf8mb4 COLLATE ") + Schema::collation());
    return true;
}

QString TDM::localSocket() const
{
    return m_service ? m_service->socketPath() : LocalDbService(AppPaths::programDir()).socketPath();
}

bool TDM::reconnect()
{
    if (!m_hasParams)
        return false;
    QString error;
    if (m_params.local && m_service && m_service->runningPid() == 0) {
        const bool up = m_service->start(&error) && m_service->waitReady(AppConfig::serverStartTimeoutMs(), &error);
        m_service->closeAdmin();
        if (!up) {
            qWarning("database server not started again: %s", qPrintable(error));
            return false;
        }
    }
    const ConnParams p = m_params;
    if (!connectTo(p, &error)) {
        qWarning("database connection not made again: %s", qPrintable(error));
        return false;
    }
    return true;
}

namespace {
// The client's codes for a connection that is gone (server gone away, lost
// during a query, closed by the server, cannot reach the server).
bool connectionLost(const QSqlError &e)
{
    static const QStringList codes{QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("4031"),
                                   QStringLiteral("2002"), QStringLiteral("2003")};
    return codes.contains(e.nativeErrorCode());
}
}

bool TDM::runOnce(QSqlQuery &q, const QString &sql, const QVariantList &binds) const
{
    q = QSqlQuery(db());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ok = q.exec();
    }
    return ok;
}

void TDM::disconnect()
{
    if (QSqlDatabase::contains(connectionName()))
        db().close();
}

QSqlQuery TDM::run(const QString &sql, const QVariantList &binds) const
{
    // Results are read once, front to back; the client holds the whole result,
    // so size() is still known. Every statement is prepared, also without
    // values: the binary protocol hands dates and numbers over without text
    // parsing, which is what large lists spend their time on.
    QSqlQuery q;
    if (runOnce(q, sql, binds))
        return q;
    // Inside a transaction the earlier statements are lost with the
    // connection: the save fails whole.
    if (connectionLost(q.lastError()) && !inTransaction() && const_cast<TDM *>(this)->reconnect() &&
        runOnce(q, sql, binds))
        return q;
    throw DbError(q.lastError());
}

QSqlQuery TDM::prepare(const QString &sql) const
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (q.prepare(sql))
        return q;
    if (connectionLost(q.lastError()) && !inTransaction() && const_cast<TDM *>(this)->reconnect()) {
        q = QSqlQuery(db());
        q.setForwardOnly(true);
        if (q.prepare(sql))
            return q;
    }
    throw DbError(q.lastError());
}

int TDM::columnLength(const QString &table, const QString &column) const
{
    const QString key = table.toLower() + QLatin1Char('.') + column.toLower();
    auto it = m_columnLengths.constFind(key);
    if (it != m_columnLengths.constEnd())
        return *it;
    const qint64 len = scalar(QStringLiteral("select coalesce(max(character_maximum_length), 0) from "
                                             "information_schema.columns "
                                             "where table_schema=? and table_name=? and column_name=?"),
                              {Schema::databaseName(), table.toLower(), column})
                           .toLongLong();
    const int n = int(qMin<qint64>(len, std::numeric_limits<int>::max()));
    m_columnLengths.insert(key, n);
    return n;
}

QSqlQuery &TDM::runPrepared(QSqlQuery &q, const QVariantList &binds)
{
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec())
        throw DbError(q.lastError());
    return q;
}

// A one-off statement in one round trip: each bound value written into the
// text as the driver's own literal (strings escaped by the client library for
// the connection's character set). Empty when the placeholders and the values
// do not match; the caller then prepares the statement.
constexpr qsizetype kTextBytesLimit = 1 << 20;

static QString withValues(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    QString out;
    out.reserve(sql.size() + binds.size() * 16);
    int next = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // Quoted text and names pass unchanged (a doubled or escaped quote stays inside).
            const qsizetype from = i;
            for (++i; i < n; ++i) {
                if (sql[i] == QLatin1Char('\\') && c != QLatin1Char('`')) {
                    ++i;
                    continue;
                }
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            out += QStringView(sql).mid(from, i - from + 1);
            continue;
        }
        if (c == QLatin1Char('?')) {
            if (next >= binds.size())
                return {};
            const QVariant &v = binds[next++];
            if (v.typeId() == QMetaType::QByteArray && !v.isNull()) {
                // Large bytes (a photograph from a file) stay bound: as text they would double.
                if (v.toByteArray().size() > kTextBytesLimit)
                    return {};
                // Bytes as a hex literal: the driver's text form would pass them through UTF-8.
                out += QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
                continue;
            }
            QSqlField f(QString(), v.metaType());
            f.setValue(v);
            out += db.driver()->formatValue(f);
            continue;
        }
        out += c;
    }
    return next == binds.size() ? out : QString();
}

// A one-off statement as text with its values written in; reconnects once
// outside a transaction when the connection was lost, like run().
QSqlQuery TDM::runAsText(const QString &sql, const QVariantList &binds) const
{
    const QString text = binds.isEmpty() ? sql : withValues(db(), sql, binds);
    if (text.isEmpty())
        return run(sql, binds);
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (q.exec(text))
        return q;
    if (connectionLost(q.lastError()) && !inTransaction() && const_cast<TDM *>(this)->reconnect()) {
        q = QSqlQuery(db());
        q.setForwardOnly(true);
        const QString again = binds.isEmpty() ? sql : withValues(db(), sql, binds);
        if (q.exec(again.isEmpty() ? text : again))
            return q;
    }
    throw DbError(q.lastError());
}

QVariant TDM::scalar(const QString &sql, const QVariantList &binds) const
{
    QSqlQuery q = runAsText(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

int TDM::exec(const QString &sql, const QVariantList &binds) const { return runAsText(sql, binds).numRowsAffected(); }

void TDM::adoptService(std::unique_ptr<LocalDbService> service) { m_service = std::move(service); }

void TDM::shutdown()
{
    if (m_service) {
        m_service->stop();
        m_service.reset();
    }
}

std::function<bool()> TDM::askConnection;

static void status(const std::function<void(const QString &)> &progress, const QString &text)
{
    if (progress)
        progress(text);
}

bool TDM::prepareServer(const std::function<void(const QString &)> &progress, int port, QString *error)
{
    m_service = std::make_unique<LocalDbService>(AppPaths::programDir());
    MySqlDir = m_service->serverFolder();
    if (!m_service->writeConfig(port, {}, error))
        return false;
    status(progress, QStringLiteral("开始加载数据库..."));
    if (!m_service->isInitialised() && m_service->runningPid() == 0 && !m_service->initialise(error))
        return false;
    status(progress, QStringLiteral("数据库加载完成"));
    status(progress, QStringLiteral("开始启动MySql服务..."));
    if (!m_service->start(error) || !m_service->waitReady(AppConfig::serverStartTimeoutMs(), error))
        return false;
    const bool ok = Schema::ensure(QSqlDatabase::database(m_service->adminConnectionName(), false), error);
    m_service->closeAdmin();
    if (!ok)
        return false;
    status(progress, QStringLiteral("MySql服务启动完成，准备启动软件..."));
    return true;
}

QString TDM::localFileFault()
{
    TempDb t;
    QString fault;
    if (!t.isOpen()) {
        fault = t.db().lastError().text();
    } else {
        QSqlQuery q(t.db());
        if (!q.exec(QStringLiteral("select count(*) from baseset")))
            fault = q.lastError().text();
    }
    if (fault.isEmpty())
        return {};
    return QStringLiteral("临时数据库文件“%1”已损坏，无法读取，请重新安装软件解决！").arg(QDir::toNativeSeparators(localFilePath()));
}

bool TDM::create(const std::function<void(const QString &)> &progress)
{
    if (!QFile::exists(localFilePath())) {
        Msg::error(nullptr, QStringLiteral("错误"), QStringLiteral("没有找到临时数据库文件，请重新安装软件解决！"));
        return false;
    }
    if (const QString fault = localFileFault(); !fault.isEmpty()) {
        Msg::error(nullptr, QStringLiteral("错误"), fault);
        return false;
    }
    QString error;
    // The settings are read before the server starts: the local server
    // listens on their port, and only local mode depends on it.
    const bool haveSettings = ConnSettings::exists();
    ConnSettings settings;
    int port = AppConfig::number(QStringLiteral("Server/DefaultPort"));
    int stage = 0;
    if (haveSettings) {
        settings = ConnSettings::read(ConnSettings::filePath());
        if (!settings.portNumber(&port, &error) || !settings.stageNumber(&stage, &error)) {
            Msg::failure(nullptr, error);
            return false;
        }
    }
    const bool networkMode = haveSettings && stage != 1;
    if (!prepareServer(progress, port, &error)) {
        // A workstation of the network needs only the shared server.
        if (!networkMode) {
            Msg::failure(nullptr, error);
            return false;
        }
        qWarning("local database server: %s", qPrintable(error));
    }
    if (haveSettings) {
        ServerHost = settings.server;
        IsLocalServer = stage == 1;
        if (!connectTo(ConnParams::make(IsLocalServer, ServerHost, settings.port), &error)) {
            Msg::failure(nullptr, error);
            return false;
        }
        return true;
    }
    // No settings file: the connection dialog of the start-up asks for the server.
    return askConnection && askConnection() && isConnected();
}

DbTransaction::DbTransaction()
{
    // A transaction already running (a caller's) is left to its owner. Every
    // transaction on this connection starts here, so the count knows. The
    // start goes through runAsText(), so a connection lost while idle is made
    // again before the transaction begins.
    if (DM->m_transactions > 0)
        return;
    DM->runAsText(QStringLiteral("start transaction"));
    m_own = true;
    ++DM->m_transactions;
}

DbTransaction::~DbTransaction()
{
    if (m_own && !m_done) {
        DM->db().rollback();
        if (DM->m_transactions > 0)
            --DM->m_transactions;
    }
}

void DbTransaction::commit()
{
    if (!m_own || m_done)
        return;
    if (!DM->db().commit())
        throw DbError(DM->db().lastError());  // rolled back when this goes out of scope
    m_done = true;
    if (DM->m_transactions > 0)
        --DM->m_transactions;
}

struct ApartRead::Sync {
    QMutex mutex;
    QWaitCondition cv;
    bool done = false;
};

std::shared_ptr<ApartRead> ApartRead::start(const QString &sql, const QVariantList &binds,
                                            std::function<void(QSqlQuery &)> read, std::function<void()> finished)
{
    std::shared_ptr<ApartRead> job(new ApartRead);
    job->m_sync = std::make_shared<Sync>();
    const QString name = TDM::connectionName() + QStringLiteral("_apart_") + QUuid::createUuid().toString(QUuid::Id128);
    QThreadPool::globalInstance()->start([job, sql, binds, read = std::move(read), finished = std::move(finished), name] {
        QString error;
        {
            // The parameters of the program's connection; the clone is thread-safe by name.
            QSqlDatabase d = QSqlDatabase::cloneDatabase(TDM::connectionName(), name);
            if (!d.open()) {
                error = d.lastError().text();
            } else {
                QSqlQuery q(d);
                q.exec(QStringLiteral("SET NAMES utf8mb4 COLLATE ") + Schema::collation());
                q = QSqlQuery(d);
                q.setForwardOnly(true);
                bool ok = q.prepare(sql);
                if (ok) {
                    for (const QVariant &v : binds)
                        q.addBindValue(v);
                    ok = q.exec();
                }
                if (!ok)
                    error = q.lastError().text();
                else
                    try {
                        read(q);
                    } catch (const std::exception &e) {
                        error = QString::fromUtf8(e.what());
                    }
            }
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
        {
            QMutexLocker lock(&job->m_sync->mutex);
            job->m_error = error;
            job->m_sync->done = true;
            job->m_sync->cv.wakeAll();
        }
        if (finished)
            QMetaObject::invokeMethod(qApp, finished, Qt::QueuedConnection);
    });
    return job;
}

void ApartRead::wait()
{
    QMutexLocker lock(&m_sync->mutex);
    while (!m_sync->done)
        m_sync->cv.wait(&m_sync->mutex);
}

TempDb::TempDb() : m_name(QStringLiteral("FDCon_Temp_") + QUuid::createUuid().toString(QUuid::Id128))
{
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    d.setDatabaseName(TDM::localFilePath());
    d.open();
}

TempDb::~TempDb()
{
    { QSqlDatabase::database(m_name, false).close(); }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase TempDb::db() const { return QSqlDatabase::database(m_name, false); }
bool TempDb::isOpen() const { return db().isOpen(); }

QSqlQuery TempDb::run(const QString &sql, const QVariantList &binds) const
{
    if (!isOpen())
        throw DbError(db().lastError());
    QSqlQuery q(db());
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        throw DbError(q.lastError());
    return q;
}

void FitToColumn(QLineEdit *edit, const QString &table, const QString &column)
{
    if (!edit || !DM || !DM->isConnected())
        return;
    int n = 0;
    try {
        n = DM->columnLength(table, column);
    } catch (const DbError &) {
        return;
    }
    // Not cut while typed or pasted: saving checks the limit (ColumnFit::check).
    if (n > 0)
        ColumnFit::setLimit(edit, n);
}

int StoredLength(const QString &text) { return int(text.toUcs4().size()); }

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }
