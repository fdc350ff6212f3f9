#include "data/localservice.h"
#include "data/inifile.h"
#include "data/servertls.h"
#include "data/settingscipher.h"
#include "ground/appconfig.h"
#include "ground/systemtext.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
QString findTool(const QStringList &names)
{
    for (const QString &n : names) {
        QString p = QStandardPaths::findExecutable(n);
        if (p.isEmpty())
            p = QStandardPaths::findExecutable(n, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (!p.isEmpty())
            return p;
    }
    return {};
}

// Whether a server has finished starting: only then does it send its first
// packet on the socket (the greeting, or an error such as too many
// connections). The socket is there before the server takes connections.
bool answers(const QString &socket)
{
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un addr{};
    if (path.size() >= qsizetype(sizeof(addr.sun_path)))
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr)) == 0) {
        pollfd p{fd, POLLIN, 0};
        char head[4];
        ok = ::poll(&p, 1, 2000) == 1 && ::recv(fd, head, sizeof(head), 0) > 0;
    }
    ::close(fd);
    return ok;
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    // A zombie or an unrelated process that reused the pid does not count.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray s = stat.readAll();
        const int close = s.lastIndexOf(')');
        if (close > 0 && close + 2 < s.size() && s[close + 2] == 'Z')
            return false;
        const int open = s.indexOf('(');
        const QByteArray comm = s.mid(open + 1, close - open - 1);
        if (!comm.contains("mariadb") && !comm.contains("mysqld"))
            return false;
    }
    return true;
}

// The server this program started is its child: one that ended is reaped.
bool childAlive(qint64 pid)
{
    if (pid > 0)
        ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
    return processAlive(pid);
}

// The last lines of what the log got from offset on (earlier runs stay out).
QString tailOf(const QString &path, int lines, qint64 offset = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (offset > 0 && offset <= f.size())
        f.seek(offset);
    const QStringList all = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return all.mid(qMax(0, all.size() - lines)).join(QLatin1Char('\n'));
}

qint64 sizeOf(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() ? fi.size() : 0;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}

LocalDbService::LocalDbService(const QString &programDir) : m_dir(QDir(programDir).absolutePath()) {}

QString LocalDbService::serverFolder() const { return m_dir + QStringLiteral("/mysql"); }
QString LocalDbService::configPath() const { return serverFolder() + QStringLiteral("/my.ini"); }
QString LocalDbService::dataDir() const { return m_dir + QStringLiteral("/data"); }
QString LocalDbService::pidPath() const { return serverFolder() + QStringLiteral("/mysqld.pid"); }
QString LocalDbService::errorLogPath() const { return serverFolder() + QStringLiteral("/mysqld.err"); }
QString LocalDbService::filesDir() const { return serverFolder() + QStringLiteral("/files"); }
QString LocalDbService::tmpDir() const { return serverFolder() + QStringLiteral("/tmp"); }
QString LocalDbService::privateDir() const { return serverFolder() + QStringLiteral("/tls"); }
QString LocalDbService::certPath() const { return privateDir() + QStringLiteral("/server-cert.pem"); }
QString LocalDbService::keyPath() const { return privateDir() + QStringLiteral("/server-key.pem"); }

namespace {
QString networkPasswordFile(const LocalDbService &s) { return s.privateDir() + QStringLiteral("/network.key"); }
}

QString LocalDbService::networkPassword() const
{
    QFile f(networkPasswordFile(*this));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return SettingsCipher(AppConfig::settingsPassphrase()).decryptUnicodeString(QString::fromLatin1(f.readAll()).trimmed());
}

bool LocalDbService::setNetworkPassword(const QString &password, QString *error)
{
    if (!makePrivateDir(privateDir(), error))
        return false;
    QSaveFile f(networkPasswordFile(*this));
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        f.write(SettingsCipher(AppConfig::settingsPassphrase()).encryptUnicodeString(password).toLatin1()) < 0 ||
        !f.commit()) {
        if (error)
            *error = QStringLiteral("无法保存网络密码：%1").arg(f.errorString());
        return false;
    }
    return true;
}

QString LocalDbService::newNetworkPassword()
{
    // Letters and digits that cannot be mistaken for each other when read off the screen.
    static const QString chars = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    QString p;
    for (int i = 0; i < 16; ++i)
        p += chars[int(QRandomGenerator::system()->bounded(quint32(chars.size())))];
    return p;
}

QString LocalDbService::socketDir() const
{
    const QString d = serverFolder() + QStringLiteral("/run");
    if ((d + QStringLiteral("/mysqld.sock")).toLocal8Bit().size() < 100)
        return d;
    // Unix socket paths are limited in length; use a short name tied to this
    // folder and this account.
    const QByteArray h = QCryptographicHash::hash(m_dir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir::tempPath() + QStringLiteral("/hcperson-%1-").arg(::geteuid()) + QString::fromLatin1(h);
}

QString LocalDbService::socketPath() const { return socketDir() + QStringLiteral("/mysqld.sock"); }

bool LocalDbService::runningAsRoot() { return ::geteuid() == 0; }

QString LocalDbService::localAccount()
{
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("root");
}

bool LocalDbService::makePrivateDir(const QString &path, QString *error) const
{
    const QByteArray p = QFile::encodeName(path);
    if (!QDir().mkpath(path)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹：%1").arg(path);
        return false;
    }
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        if (error)
            *error = QStringLiteral("文件夹 %1 不属于当前用户，数据库服务不能使用它。").arg(path);
        return false;
    }
    QFile::setPermissions(path, kOwnerOnly);
    return true;
}

bool LocalDbService::makeFolders(QString *error) const
{
    if (!QDir().mkpath(serverFolder())) {
        if (error)
            *error = QStringLiteral("无法创建文件夹：%1").arg(serverFolder());
        return false;
    }
    return makePrivateDir(socketDir(), error) && makePrivateDir(filesDir(), error) && makePrivateDir(tmpDir(), error) &&
           makePrivateDir(privateDir(), error);
}

void LocalDbService::setPlaces(IniFile &ini) const
{
    const QString s = QStringLiteral("mysqld");
    ini.setValue(s, QStringLiteral("datadir"), dataDir());
    ini.setValue(s, QStringLiteral("basedir"), QStringLiteral("/usr"));
    ini.setValue(s, QStringLiteral("socket"), socketPath());
    ini.setValue(s, QStringLiteral("pid-file"), pidPath());
    ini.setValue(s, QStringLiteral("log-error"), errorLogPath());
    ini.setValue(s, QStringLiteral("secure_file_priv"), filesDir());
    // A folder of its own for temporary tables: a server starting elsewhere on
    // this machine clears the "#sql" files of a shared temporary folder.
    ini.setValue(s, QStringLiteral("tmpdir"), tmpDir());
    ini.setValue(QStringLiteral("client"), QStringLiteral("socket"), socketPath());
}

bool LocalDbService::writePlaces(int defaultPort, QString *error)
{
    if (!makeFolders(error))
        return false;
    IniFile ini(configPath());
    ini.load();
    setPlaces(ini);
    if (ini.value(QStringLiteral("mysqld"), QStringLiteral("port")).trimmed().isEmpty())
        ini.setValue(QStringLiteral("mysqld"), QStringLiteral("port"), QString::number(defaultPort));
    if (!ini.save()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    return true;
}

bool LocalDbService::isClusterNode() const
{
    IniFile ini(configPath());
    if (!ini.load())
        return false;
    const QString on = ini.value(QStringLiteral("mysqld"), QStringLiteral("wsrep_on")).trimmed().toUpper();
    return on == QLatin1String("ON") || on == QLatin1String("1") || on == QLatin1String("TRUE");
}

bool LocalDbService::writeConfig(int port, const QStringList &extraKeys, QString *error)
{
    if (!makeFolders(error))
        return false;
    // Workstations reach the server only encrypted, with this folder's own certificate.
    if (!ServerTls::ensureCertificate(certPath(), keyPath(), error))
        return false;
    if (QFileInfo::exists(dataDir()))
        QFile::setPermissions(dataDir(), kOwnerOnly);
    IniFile ini(configPath());
    ini.load();
    const QString s = QStringLiteral("mysqld");
    setPlaces(ini);
    ini.setValue(s, QStringLiteral("port"), QString::number(port));
    ini.setValue(s, QStringLiteral("ssl_cert"), certPath());
    ini.setValue(s, QStringLiteral("ssl_key"), keyPath());
    for (const QString &kv : extraKeys) {
        const int eq = kv.indexOf(QLatin1Char('='));
        ini.setValue(s, eq < 0 ? kv : kv.left(eq), eq < 0 ? QString() : kv.mid(eq + 1));
    }
    if (!ini.save()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    return true;
}

bool LocalDbService::isInitialised() const
{
    return QFileInfo::exists(dataDir() + QStringLiteral("/mysql/user.frm")) ||
           QFileInfo::exists(dataDir() + QStringLiteral("/mysql/global_priv.frm"));
}

bool LocalDbService::initialise(QString *error)
{
    const QString tool = findTool({QStringLiteral("mariadb-install-db"), QStringLiteral("mysql_install_db")});
    if (tool.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有找到数据库初始化程序 mariadb-install-db，请重新安装软件解决！");
        return false;
    }
    // Only the account that runs the program gets in, through the socket.
    QStringList args{QStringLiteral("--defaults-file=") + configPath(),
                     QStringLiteral("--auth-root-authentication-method=socket"),
                     QStringLiteral("--auth-root-socket-user=") + localAccount(),
                     QStringLiteral("--skip-test-db")};
    if (runningAsRoot())
        args << QStringLiteral("--user=root");
    // A second attempt on a fresh folder when the first one fails half-way;
    // a folder that held anything before is never emptied.
    const bool wasEmpty = QDir(dataDir()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (int attempt = 1;; ++attempt) {
        QDir().mkpath(dataDir());
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const qint64 logOffset = sizeOf(errorLogPath());
        p.start(tool, args);
        if (p.waitForStarted(30000) && p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit &&
            p.exitCode() == 0) {
            QFile::setPermissions(dataDir(), kOwnerOnly);
            return true;
        }
        if (attempt == 2 || !wasEmpty) {
            if (error)
                *error = QStringLiteral("数据库初始化失败：\n") + QString::fromLocal8Bit(p.readAll()).right(1500) +
                         QStringLiteral("\n") + tailOf(errorLogPath(), 8, logOffset);
            return false;
        }
        QDir(dataDir()).removeRecursively();
    }
}

qint64 LocalDbService::runningPid() const
{
    QFile f(pidPath());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 pid = QString::fromLatin1(f.readAll()).trimmed().toLongLong();
    if (!processAlive(pid))
        return 0;
    // The pid of a server killed earlier may now belong to another folder's
    // server or to a client tool: only a server started with this
    // folder's configuration counts. A process on its way out has no
    // command line left and still holds the data files.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return pid;
    const QByteArray args = cmdline.readAll();
    if (args.isEmpty())
        return pid;
    const QDir cwd(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget());
    const QString mine = QFileInfo(configPath()).canonicalFilePath();
    for (const QByteArray &arg : args.split('\0'))
        if (arg.startsWith("--defaults-file=") &&
            QFileInfo(cwd, QFile::decodeName(arg.mid(16))).canonicalFilePath() == mine)
            return pid;
    return 0;
}

bool LocalDbService::start(QString *error, const QStringList &extraArgs)
{
    // Started already (its pid file may not be written yet).
    if ((m_startedPid != 0 && childAlive(m_startedPid)) || runningPid() != 0)
        return true;
    const QString server = findTool({QStringLiteral("mariadbd"), QStringLiteral("mysqld")});
    if (server.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有找到数据库服务程序 mariadbd，请重新安装软件解决！");
        return false;
    }
    QStringList args{QStringLiteral("--defaults-file=") + configPath()};
    if (runningAsRoot())
        args << QStringLiteral("--user=root");
    args << extraArgs;
    if (!makePrivateDir(socketDir(), error))
        return false;
    // An admin connection to an earlier server of this folder is stale.
    closeAdmin();
    m_logOffset = sizeOf(errorLogPath());
    // A child of this program in a process group of its own: the terminal's
    // signals do not reach it, and it shares the program's session, whose
    // share of the processor it needs most while the program starts.
    std::vector<QByteArray> argBytes{QFile::encodeName(server)};
    for (const QString &a : args)
        argBytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&reset, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &reset);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) {
        if (error)
            *error = QStringLiteral("无法启动数据库服务：%1").arg(QString::fromLocal8Bit(strerror(failed)));
        return false;
    }
    m_startedPid = pid;
    return true;
}

QString LocalDbService::adminConnectionName() const { return QStringLiteral("hc_admin_") + m_dir; }

bool LocalDbService::openAdmin(QString *error)
{
    QSqlDatabase db = QSqlDatabase::contains(adminConnectionName())
                          ? QSqlDatabase::database(adminConnectionName(), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), adminConnectionName());
    if (db.isOpen())
        return true;
    db.setHostName(QStringLiteral("localhost"));
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=%1;MYSQL_OPT_CONNECT_TIMEOUT=5").arg(socketPath()));
    // A data folder from before socket authentication still has a root
    // without a password; the accounts are brought up to date once connected.
    QStringList users{localAccount()};
    if (users.first() != QLatin1String("root"))
        users << QStringLiteral("root");
    for (const QString &user : users) {
        db.setUserName(user);
        if (db.open())
            return true;
    }
    if (error)
        *error = db.lastError().text();
    return false;
}

void LocalDbService::closeAdmin()
{
    if (QSqlDatabase::contains(adminConnectionName())) {
        { QSqlDatabase::database(adminConnectionName(), false).close(); }
        QSqlDatabase::removeDatabase(adminConnectionName());
    }
}

bool LocalDbService::waitReady(int timeoutMs, QString *error)
{
    QDeadlineTimer deadline(timeoutMs);
    QString last;
    // The database driver is loaded while the server starts, not once it is up.
    if (!QSqlDatabase::contains(adminConnectionName()))
        QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), adminConnectionName());
    while (true) {
        if (QFileInfo::exists(socketPath()) && openAdmin(&last))
            return true;
        if (m_startedPid != 0 && !childAlive(m_startedPid)) {
            if (error) {
                // The server log's cause in Chinese (a port taken, a full disk), the log itself as detail.
                const QString log = tailOf(errorLogPath(), 8, m_logOffset);
                const QString why = SystemText::reason(log);
                *error = QStringLiteral("数据库服务启动失败：\n") +
                         (why.isEmpty() ? log : why + QStringLiteral("\n\n详细信息：\n") + log);
            }
            return false;
        }
        if (deadline.hasExpired()) {
            if (error)
                *error = QStringLiteral("数据库服务在规定时间内没有启动完成，请检查！\n") + last;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The socket appears when the server accepts connections: look often.
        QThread::msleep(1);
    }
}

QString LocalDbService::startLog() const { return tailOf(errorLogPath(), 400, m_logOffset); }

bool LocalDbService::release(int timeoutMs)
{
    if (m_startedPid == 0 || isClusterNode()) {
        closeAdmin();
        m_startedPid = 0;
        return true;
    }
    return stop(timeoutMs);
}

bool LocalDbService::stop(int timeoutMs)
{
    closeAdmin();
    // Also a server left running by an earlier run of the program.
    const qint64 pid = m_startedPid != 0 ? m_startedPid : runningPid();
    m_startedPid = 0;
    if (pid == 0)
        return true;
    if (!childAlive(pid))
        return true;
    QDeadlineTimer deadline(timeoutMs);
    // The server may hang for good when told to stop while it still starts:
    // it is told once it answers.
    bool started = false;
    while (childAlive(pid) && !(started = answers(socketPath())) && !deadline.hasExpired())
        QThread::msleep(20);
    // SIGTERM is the server's clean shutdown.
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    while (childAlive(pid)) {
        if (deadline.hasExpired()) {
            if (started)
                return false;
            // One that never finished starting has nothing to save.
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            QDeadlineTimer gone(5000);
            while (childAlive(pid) && !gone.hasExpired())
                QThread::msleep(20);
            return !childAlive(pid);
        }
        QThread::msleep(50);
    }
    return true;
}
