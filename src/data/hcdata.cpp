#include "data/hcdata.h"
#include "ground/appconfig.h"
#include "ground/paths.h"
#include "data/clusternode.h"
#include "data/connsettings.h"
#include "data/earlyserver.h"
#include "data/listread.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "data/servertls.h"
#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <QThread>
#include <QUuid>
#include <QRandomGenerator>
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
QString readable(const QString &m)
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

// The first text in single quotes after marker ("... for column 'Name' ...").
QString quotedAfter(const QString &text, QLatin1String marker, bool last = false)
{
    const qsizetype at = last ? text.lastIndexOf(marker) : text.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype from = at + marker.size();
    const qsizetype to = text.indexOf(QLatin1Char('\''), from);
    return text.mid(from, to < 0 ? -1 : to - from);
}

// The client's code of a connection that is gone; the statement ran on a closed connection.
constexpr int kServerGone = 2006;
}

DbError::DbError(const QString &message, int code, const QString &server)
    : std::runtime_error(std::string()), m_serverText(readable(message)), m_code(code)
{
    if (m_code == 0) {
        m_message = m_serverText;
    } else {
        m_message = describe(m_code, m_serverText, server);
        if (!m_serverText.trimmed().isEmpty())
            m_message += QStringLiteral("\n详细信息：") + m_serverText.trimmed();
    }
    if (m_message.trimmed().isEmpty())
        m_message = QStringLiteral("数据库操作没有完成，数据库没有给出原因，请重试！");
    static_cast<std::runtime_error &>(*this) = std::runtime_error(m_message.toStdString());
}

DbError::DbError(const QSqlError &error, const QString &server)
    : DbError(error.text(), error.nativeErrorCode().toInt(), server)
{
}

DbError DbError::lost(const QString &server, const QString &detail)
{
    return DbError(detail, kServerGone, server);
}

QString DbError::key() const
{
    // "Duplicate entry 'x' for key 'name'"; MariaDB may name it table.key
    QString k = quotedAfter(m_serverText, QLatin1String("for key '"), true);
    if (const qsizetype dot = k.lastIndexOf(QLatin1Char('.')); dot >= 0)
        k = k.mid(dot + 1);
    return k;
}

QString DbError::duplicateValue() const
{
    if (!isDuplicateKey())
        return {};
    // The value may itself hold quotes: it ends before the last "' for key".
    const qsizetype from = m_serverText.indexOf(QLatin1String("entry '"));
    const qsizetype to = m_serverText.lastIndexOf(QLatin1String("' for key"));
    if (from < 0 || to < from + 7)
        return {};
    return m_serverText.mid(from + 7, to - from - 7);
}

bool DbError::isConnectionLost(int code, const QString &serverText)
{
    switch (code) {
    case 2002:  // cannot connect through the socket
    case 2003:  // cannot connect to the server
    case 2006:  // server has gone away
    case 2013:  // lost connection during the query
    case 2026:  // an encrypted connection broken off (the server went away)
    case 2055:  // lost connection, system error
    case 4031:  // disconnected by the server for inactivity
    case 1053:  // server shutdown in progress
    case 1927:  // connection killed
        return true;
    case 1047:  // a cluster node that is not part of the working cluster
        return serverText.contains(QLatin1String("WSREP"), Qt::CaseInsensitive);
    default:
        return false;
    }
}

QString DbError::describe(int code, const QString &serverText, const QString &server)
{
    if (isConnectionLost(code, serverText)) {
        const QString named = server.isEmpty() ? QString() : QStringLiteral("（%1）").arg(server);
        if (code == 1047)
            return QStringLiteral("数据库服务器%1暂时不能提供数据（它与其他数据库服务器失去了联系），请稍后重试或连接其他服务器！").arg(named);
        return QStringLiteral("与数据库服务器%1的连接已断开，请检查网络和数据库服务器后重试！").arg(named);
    }
    switch (code) {
    case 1213:
    case 1205:
        return QStringLiteral("另一工作站正在同时修改相同的数据，本次操作没有完成，请重试！");
    case 1290:
    case 1836:
        return QStringLiteral("数据库服务器目前是只读的，不能保存修改，请与管理员联系！");
    case 1045:
        return QStringLiteral("数据库服务器拒绝了登录（用户名或密码不对），请与管理员联系！");
    case 1044:
    case 1142:
    case 1143:
        return QStringLiteral("数据库服务器拒绝了这项操作：没有相应的权限，请与管理员联系！");
    case 1146: {
        QString table = quotedAfter(serverText, QLatin1String("Table '"));
        if (const qsizetype dot = table.lastIndexOf(QLatin1Char('.')); dot >= 0)
            table = table.mid(dot + 1);
        return table.isEmpty() ? QStringLiteral("数据库中缺少需要的数据表，请与管理员联系检查数据库！")
                               : QStringLiteral("数据库中缺少数据表“%1”，请与管理员联系检查数据库！").arg(table);
    }
    case 1030:
    case 1021:
    case 28:
        return QStringLiteral("数据库服务器的磁盘空间已满，数据不能保存，请与管理员联系！");
    case 1062: {
        const qsizetype from = serverText.indexOf(QLatin1String("entry '"));
        const qsizetype to = serverText.lastIndexOf(QLatin1String("' for key"));
        if (from >= 0 && to >= from + 7)
            return QStringLiteral("“%1”与数据库中已有的记录重复，不能保存！").arg(serverText.mid(from + 7, to - from - 7));
        return QStringLiteral("与数据库中已有的记录重复，不能保存！");
    }
    case 1406: {
        const QString column = quotedAfter(serverText, QLatin1String("column '"));
        return column.isEmpty() ? QStringLiteral("填写的内容太长，超出了数据库允许的长度，不能保存！")
                                : QStringLiteral("“%1”填写的内容太长，超出了数据库允许的长度，不能保存！").arg(column);
    }
    default:
        return QStringLiteral("数据库服务器拒绝了这项操作（错误号 %1），操作没有完成！").arg(code);
    }
}

void RetryOnConflict(const std::function<void()> &work)
{
    // Inside a caller's transaction the earlier statements are gone with the
    // conflict: only the caller can start over.
    const bool outer = DM && DM->inTransaction();
    try {
        work();
    } catch (const DbError &e) {
        if (!e.isConflict() || outer)
            throw;
        if (DM)
            DM->dropTransaction();
        // The other workstation's save finishes meanwhile; a little jitter
        // keeps two retrying workstations from meeting again.
        QThread::msleep(20 + QRandomGenerator::global()->bounded(80));
        work();
    }
}

ConnParams ConnParams::make(bool local, const QString &host, const QString &port, const QList<ServerAddress> &backup)
{
    ConnParams p;
    p.local = local;
    p.host = local ? QStringLiteral("127.0.0.1") : host.trimmed();
    p.port = port.trimmed().toInt();
    if (!local)
        p.backup = backup;
    return p;
}

ConnParams ConnParams::fromSettings(const ConnSettings &s, bool local, const QList<ServerAddress> &backup)
{
    ConnParams p = make(local, s.server, s.port, backup);
    if (!local) {
        p.password = s.password;
        p.fingerprints = s.fingerprints();
    }
    return p;
}

QList<ServerAddress> ConnParams::servers() const
{
    QList<ServerAddress> list{{host, port}};
    if (!local)
        for (const ServerAddress &s : backup)
            if (!list.contains(s))
                list << s;
    return list;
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

namespace {
// Seconds a network connection may take to be made: a server computer that is
// off must not hold the workstation long before the next one is tried.
constexpr int kConnectTimeoutSec = 5;

// How a connection logs in: local mode through this folder's socket; network
// mode with the network account's password, encrypted, checked against the
// server's certificate file (caFile).
struct Login {
    QString socket;
    QString password;
    QString caFile;
    QString user;  // an operator's account; empty: the mode's own
};

void applyParams(QSqlDatabase &d, bool local, const ServerAddress &s, const Login &login)
{
    d.setDatabaseName(Schema::databaseName());
    d.setPort(s.port);
    if (local) {
        // This machine's server, through its socket, as the account running the program.
        d.setHostName(QStringLiteral("localhost"));
        d.setUserName(login.user.isEmpty() ? LocalDbService::localAccount() : login.user);
        d.setPassword(login.user.isEmpty() ? QString() : login.password);
        d.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + login.socket);
    } else {
        d.setHostName(s.host);
        d.setUserName(login.user.isEmpty() ? QStringLiteral("dbremote") : login.user);
        d.setPassword(login.password);
        // A certificate file makes the client library encrypt and refuse
        // any other certificate.
        d.setConnectOptions(QStringLiteral("SSL_CA=%1;MYSQL_OPT_CONNECT_TIMEOUT=%2").arg(login.caFile).arg(kConnectTimeoutSec));
    }
}

// A node of a cluster that has left the working cluster answers but serves no data.
bool clusterNodeReady(const QSqlDatabase &d)
{
    // wsrep_ready reads OFF also on a server that is no cluster node: only
    // wsrep_on tells.
    QSqlQuery q(d);
    if (!q.exec(QStringLiteral("select @@wsrep_on, (select variable_value from information_schema.global_status "
                               "where variable_name='WSREP_READY')")) ||
        !q.next() || q.value(0).toInt() == 0)
        return true;
    return q.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
}
}

QString TDM::networkPassword() const
{
    return m_params.password.isEmpty() ? AppConfig::databasePassword() : m_params.password;
}

QString TDM::wrongPasswordText(const QString &server)
{
    return QStringLiteral("数据库服务器（%1）拒绝了连接：网络密码不对。\n请向超级用户询问服务器电脑上“其它参数设置”中显示的网络密码，"
                          "在连接设置中重新填写。")
        .arg(server);
}

QString TDM::noTlsText(const QString &server)
{
    return QStringLiteral("数据库服务器（%1）不提供加密连接（TLS），为了数据安全没有连接！\n"
                          "请在服务器电脑上用本版本的软件重新启动一次数据库服务后再连接。")
        .arg(server);
}

QString TDM::certificateChangedText(const QString &server, const QString &trusted, const QString &seen)
{
    return QStringLiteral("数据库服务器（%1）的加密证书与第一次连接时记下的不同，为了数据安全没有连接！\n\n"
                          "记下的证书指纹：\n%2\n\n服务器现在的证书指纹：\n%3\n\n"
                          "如果是超级用户更换了服务器的证书，请超级用户在连接设置中接受新证书；"
                          "否则可能有其他电脑冒充服务器，请与管理员联系。")
        .arg(server, ServerTls::readable(trusted), ServerTls::readable(seen));
}

bool TDM::openOn(const ServerAddress &s, QString *error)
{
    QSqlDatabase d = QSqlDatabase::contains(connectionName())
                         ? QSqlDatabase::database(connectionName(), false)
                         : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName());
    d.close();
    const bool local = m_params.local;
    Login login;
    QString seen;
    login.user = m_params.user;
    if (local) {
        login.socket = localSocket();
        login.password = m_params.userPassword;
    } else {
        // The certificate the server shows, compared with the one trusted for it.
        const ServerTls::Peer peer = ServerTls::fetch(s.host, s.port, kConnectTimeoutSec * 1000);
        if (!peer.error.isEmpty()) {
            if (error)
                *error = peer.error;
            return false;
        }
        if (!peer.offersTls || peer.fingerprint.isEmpty()) {
            m_refusal = Refusal::NoTls;
            if (error)
                *error = noTlsText(s.text());
            return false;
        }
        seen = peer.fingerprint;
        const QString key = ConnSettings::fingerprintKey(s);
        const QString trusted = m_params.fingerprints.value(key);
        if (!trusted.isEmpty() && trusted != seen) {
            m_refusal = Refusal::CertificateChanged;
            m_certChange = {s, trusted, seen};
            if (error)
                *error = certificateChangedText(s.text(), trusted, seen);
            return false;
        }
        if (!m_certDir)
            m_certDir = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/hcperson-tls-XXXXXX"));
        QString hex = seen;
        hex.remove(QLatin1Char(':'));
        const QString file = m_certDir->filePath(hex + QStringLiteral(".pem"));
        QFile f(file);
        if (!m_certDir->isValid() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(peer.pem) < 0) {
            if (error)
                *error = QStringLiteral("无法写入临时文件：%1").arg(f.errorString());
            return false;
        }
        f.close();
        m_caFiles.insert(key, file);
        login.caFile = file;
        login.password = m_params.user.isEmpty() ? networkPassword() : m_params.userPassword;
    }
    applyParams(d, local, s, login);
    if (!d.open()) {
        const int code = d.lastError().nativeErrorCode().toInt();
        m_lastOpenCode = code;
        const bool networkAccount = !local && m_params.user.isEmpty();
        if (networkAccount && code == 1045)
            m_refusal = Refusal::Password;
        if (error)
            *error = networkAccount && code == 1045 ? wrongPasswordText(s.text()) + QStringLiteral("\n详细信息：") + d.lastError().text()
                                            : d.lastError().text();
        return false;
    }
    if (!local) {
        // Only an encrypted session counts, whatever the client library did.
        QSqlQuery tls(d);
        if (!tls.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) || !tls.next() ||
            tls.value(1).toString().isEmpty()) {
            d.close();
            m_refusal = Refusal::NoTls;
            if (error)
                *error = noTlsText(s.text());
            return false;
        }
        const QString key = ConnSettings::fingerprintKey(s);
        if (m_params.fingerprints.value(key).isEmpty()) {
            m_params.fingerprints.insert(key, seen);
            m_learned = true;
        }
    }
    if (!local && !clusterNodeReady(d)) {
        d.close();
        if (error)
            *error = DbError(QStringLiteral("WSREP has not yet prepared node for application use"), 1047, s.text()).message();
        return false;
    }
    QSqlQuery q(d);
    q.exec(QStringLiteral("SET NAMES utf8mb4 COLLATE ") + Schema::collation());
    return true;
}

bool TDM::connectTo(const ConnParams &p, QString *error)
{
    disconnect();
    // Whatever ran on the old connection is gone with it.
    m_transactions = 0;
    ++m_txGeneration;
    const ConnParams previous = m_params;
    m_params = p;
    m_refusal = Refusal::None;
    m_learned = false;
    const QList<ServerAddress> list = p.servers();
    QStringList failures;
    for (const ServerAddress &s : list) {
        QString e;
        if (openOn(s, &e)) {
            m_current = s;
            m_hasParams = true;
            m_connectError.clear();
            return true;
        }
        failures << (list.size() > 1 ? s.text() + QStringLiteral("：") + e : e);
    }
    // A failed attempt leaves the earlier server and list for the next reconnect.
    if (m_hasParams)
        m_params = previous;
    m_connectError = failures.join(QLatin1Char('\n'));
    if (error)
        *error = m_connectError;
    return false;
}

bool TDM::switchAccount(const QString &user, const QString &password, int *code, QString *error)
{
    const ConnParams before = m_params;
    ConnParams p = m_params;
    p.user = user;
    p.userPassword = password;
    m_lastOpenCode = 0;
    if (connectTo(p, error))
        return true;
    if (code)
        *code = m_lastOpenCode;
    // The connection before goes on (the login screen still needs it).
    QString again;
    connectTo(before, &again);
    return false;
}

bool TDM::probeAccount(const QString &user, const QString &password, int *code, QString *error) const
{
    const QString name = QStringLiteral("hc_probe");
    bool ok = false;
    {
        QSqlDatabase d = QSqlDatabase::cloneDatabase(db(), name);
        d.setUserName(user);
        d.setPassword(password);
        ok = d.open();
        if (!ok) {
            if (code)
                *code = d.lastError().nativeErrorCode().toInt();
            if (error)
                *error = d.lastError().text();
        }
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void TDM::accountPasswordChanged(const QString &user, const QString &password)
{
    if (m_params.user != user)
        return;
    m_params.userPassword = password;
    if (QSqlDatabase::contains(connectionName()))
        db().setPassword(password);
}

QString TDM::accountName() const
{
    if (!m_params.user.isEmpty())
        return m_params.user;
    return m_params.local ? LocalDbService::localAccount() : QStringLiteral("dbremote");
}

QString TDM::currentServer() const
{
    if (m_hasParams)
        return m_params.local ? QStringLiteral("本机") : m_current.text();
    return {};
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
    if (localServerDown()) {
        const bool up = reviveLocalServer(&error);
        if (!up) {
            m_connectError = error;
            qWarning("database server not started again: %s", qPrintable(error));
            return false;
        }
    }
    // From the first server of the list: the one the office works on, when it is back.
    const ServerAddress was = m_current;
    const ConnParams p = m_params;
    if (!connectTo(p, &error)) {
        m_current = was;
        qWarning("database connection not made again: %s", qPrintable(error));
        return false;
    }
    keepLearnedFingerprints();
    return true;
}

void TDM::ensureOpen() const
{
    if (isConnected())
        return;
    if (inTransaction() || !m_hasParams)
        throw DbError::lost(currentServer());
    auto *self = const_cast<TDM *>(this);
    if (!self->reconnect())
        throw DbError::lost(currentServer(), m_connectError);
}

DbError TDM::failure(const QSqlError &e, const QString &sql) const
{
    const int code = e.nativeErrorCode().toInt();
    // A refusal of the account's rights: which statement, for whoever looks
    // after the rights (the statement's text, no values).
    if (code == 1142 || code == 1143 || code == 1370)
        qWarning("the server refused %s: %s", qPrintable(accountName()), qPrintable(sql.simplified().left(300)));
    if (code == 0 && e.text().trimmed().isEmpty() && !isConnected())
        return DbError::lost(currentServer(), m_connectError);
    return DbError(e, currentServer());
}

void TDM::dropTransaction()
{
    if (m_transactions == 0)
        return;
    if (isConnected())
        db().rollback();
    m_transactions = 0;
    ++m_txGeneration;
}

namespace {
bool connectionLost(const QSqlError &e) { return DbError::isConnectionLost(e.nativeErrorCode().toInt(), e.text()); }
}

// Inside a transaction the earlier statements are lost with the connection:
// the save fails whole. Outside one the connection is made again once.
bool TDM::retryAfterLoss(const QSqlError &first, const std::function<bool()> &again) const
{
    if (!connectionLost(first) || inTransaction())
        return false;
    if (!const_cast<TDM *>(this)->reconnect())
        throw DbError::lost(currentServer(), first.text());
    return again();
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
    ListRead::closeConnection();
    if (QSqlDatabase::contains(connectionName()))
        db().close();
}

QSqlQuery TDM::run(const QString &sql, const QVariantList &binds) const
{
    // Results are read once, front to back; the client holds the whole result,
    // so size() is still known. Every statement is prepared, also without
    // values: the binary protocol hands dates and numbers over without text
    // parsing, which is what large lists spend their time on.
    ensureOpen();
    QSqlQuery q;
    if (runOnce(q, sql, binds) || retryAfterLoss(q.lastError(), [&] { return runOnce(q, sql, binds); }))
        return q;
    throw failure(q.lastError(), sql);
}

QSqlQuery TDM::prepare(const QString &sql) const
{
    ensureOpen();
    QSqlQuery q;
    const auto attempt = [&] {
        q = QSqlQuery(db());
        q.setForwardOnly(true);
        return q.prepare(sql);
    };
    if (attempt() || retryAfterLoss(q.lastError(), attempt))
        return q;
    throw failure(q.lastError(), sql);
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
        throw DM ? DM->failure(q.lastError()) : DbError(q.lastError());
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

QString TDM::textWithValues(const QString &sql, const QVariantList &binds) const
{
    return binds.isEmpty() ? sql : withValues(db(), sql, binds);
}

// A one-off statement as text with its values written in; reconnects once
// outside a transaction when the connection was lost, like run().
QSqlQuery TDM::runAsText(const QString &sql, const QVariantList &binds) const
{
    ensureOpen();
    const QString text = textWithValues(sql, binds);
    if (text.isEmpty())
        return run(sql, binds);
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (q.exec(text) || retryAfterLoss(q.lastError(), [&] {
            q = QSqlQuery(db());
            q.setForwardOnly(true);
            const QString again = textWithValues(sql, binds);
            return q.exec(again.isEmpty() ? text : again);
        }))
        return q;
    throw failure(q.lastError(), sql);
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
        m_service->release();
        m_service.reset();
    }
}

static void status(const std::function<void(const QString &)> &progress, const QString &text)
{
    if (progress)
        progress(text);
}

bool TDM::prepareServer(const std::function<void(const QString &)> &progress, int port, QString *error)
{
    int earlyPort = 0;
    m_service = EarlyServer::take(&earlyPort);
    const bool configured = m_service && earlyPort == port;
    if (!m_service)
        m_service = std::make_unique<LocalDbService>(AppPaths::programDir());
    MySqlDir = m_service->serverFolder();
    if (!configured && !m_service->writeConfig(port, {}, error))
        return false;
    status(progress, QStringLiteral("开始加载数据库..."));
    if (!m_service->isInitialised() && m_service->runningPid() == 0 && !m_service->initialise(error))
        return false;
    status(progress, QStringLiteral("数据库加载完成"));
    status(progress, QStringLiteral("开始启动MySql服务..."));
    const ClusterNode::SavedState saved = ClusterNode::savedState(m_service->dataDir());
    if (!m_service->start(error) || !m_service->waitReady(AppConfig::serverStartTimeoutMs(), error)) {
        explainFailedStart(saved, error);
        return false;
    }
    // A joining cluster node serves once it holds what the others have.
    if (!ClusterNode::waitSynced(QSqlDatabase::database(m_service->adminConnectionName(), false),
                                 AppConfig::serverStartTimeoutMs(), progress, error)) {
        m_service->closeAdmin();
        return false;
    }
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

TDM::StartResult TDM::create(const std::function<void(const QString &)> &progress)
{
    using Next = StartResult::Next;
    using Message = StartResult::Message;
    if (!QFile::exists(localFilePath())) {
        return {Next::End, Message::Error, QStringLiteral("错误"), QStringLiteral("没有找到临时数据库文件，请重新安装软件解决！")};
    }
    if (const QString fault = localFileFault(); !fault.isEmpty()) {
        return {Next::End, Message::Error, QStringLiteral("错误"), fault};
    }
    QString error;
    // The settings are read before the server starts: the local server
    // listens on their port, and only local mode depends on it.
    const bool haveSettings = ConnSettings::exists();
    ConnSettings settings;
    int port = AppConfig::number(QStringLiteral("Server/DefaultPort"));
    int stage = 0;
    QList<ServerAddress> backup;
    if (haveSettings) {
        settings = ConnSettings::read(ConnSettings::filePath());
        if (!settings.portNumber(&port, &error) || !settings.stageNumber(&stage, &error)) {
            return {Next::End, Message::Failure, {}, error};
        }
        // Further servers matter only to a workstation of the network.
        if (stage != 1 && !settings.backupServers(port, &backup, &error)) {
            return {Next::End, Message::Failure, {}, error};
        }
    }
    // A workstation of the network runs no server of its own.
    const bool networkMode = haveSettings && stage != 1;
    if (!networkMode && !prepareServer(progress, port, &error)) {
        return {Next::End, Message::Failure, {}, error};
    }
    if (haveSettings) {
        ServerHost = settings.server;
        IsLocalServer = stage == 1;
        if (!connectTo(ConnParams::fromSettings(settings, IsLocalServer, backup), &error)) {
            // A server that refused this workstation (password, certificate,
            // no encryption): the settings are put right in the dialog.
            return {m_refusal == Refusal::None ? Next::End : Next::AskConnection, Message::Failure, {}, error};
        }
        keepLearnedFingerprints();
        return {Next::Connected, Message::None, {}, {}};
    }
    // No settings file: the connection dialog of the start-up asks for the server.
    return {Next::AskConnection, Message::None, {}, {}};
}

void TDM::keepLearnedFingerprints()
{
    if (!m_learned || !ConnSettings::exists())
        return;
    ConnSettings s = ConnSettings::read(ConnSettings::filePath());
    QHash<QString, QString> fps = s.fingerprints();
    for (auto it = m_params.fingerprints.cbegin(); it != m_params.fingerprints.cend(); ++it)
        if (!fps.contains(it.key()))
            fps.insert(it.key(), it.value());
    s.certs = ConnSettings::fingerprintsText(fps);
    QString error;
    if (ConnSettings::write(ConnSettings::filePath(), s, &error))
        m_learned = false;
    else
        qWarning("connection settings not written: %s", qPrintable(error));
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
    m_generation = DM->m_txGeneration;
    ++DM->m_transactions;
}

DbTransaction::~DbTransaction()
{
    // A transaction already dropped (a new connection, a retry) is not this one's to end.
    if (m_own && !m_done && m_generation == DM->m_txGeneration) {
        DM->db().rollback();
        if (DM->m_transactions > 0)
            --DM->m_transactions;
    }
}

void DbTransaction::commit()
{
    if (!m_own || m_done)
        return;
    if (m_generation != DM->m_txGeneration)
        throw DbError::lost(DM->currentServer());
    if (!DM->db().commit())
        throw DM->failure(DM->db().lastError());  // rolled back when this goes out of scope
    m_done = true;
    if (DM->m_transactions > 0)
        --DM->m_transactions;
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

// The local file's errors carry no server number: their text is shown as it is.
QSqlQuery TempDb::run(const QString &sql, const QVariantList &binds) const
{
    if (!isOpen())
        throw DbError(db().lastError().text());
    QSqlQuery q(db());
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        throw DbError(q.lastError().text());
    return q;
}

int StoredLength(const QString &text) { return int(text.toUcs4().size()); }
