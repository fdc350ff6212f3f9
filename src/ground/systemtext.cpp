/*
 * Turns English error texts from the database tools, the database server and the file system into
 * Chinese sentences for the clerk. causeOf scans a fixed phrase table, ignoring case, and takes
 * the first listed phrase that occurs anywhere in the text. reason words that cause and puts the
 * file, folder or port concerned into brackets through named. explain and notWritable add the
 * original text as detail. The table order decides between phrases: a text holding both a
 * disk-full phrase and a permission phrase counts as disk full.
 */
#include "ground/systemtext.h"
#include <QRegularExpression>

namespace {
// None means no phrase matched; reason then returns an empty string.
enum class Cause { None, DiskFull, NotWritable, NotFound, DamagedFile, PortTaken, ConnectionLost, CannotConnect, AccessDenied };

struct Pattern {
    const char *text;
    Cause cause;
};

// Phrases of the tools, the server and the C library; the first match wins.
const Pattern kPatterns[] = {
    {"errno 28", Cause::DiskFull},
    {"errno: 28", Cause::DiskFull},
    {"error 28", Cause::DiskFull},
    {"No space left on device", Cause::DiskFull},
    {"Disk full", Cause::DiskFull},
    {"database or disk is full", Cause::DiskFull},
    {"file is not a database", Cause::DamagedFile},
    {"database disk image is malformed", Cause::DamagedFile},
    {"Address already in use", Cause::PortTaken},
    {"Bind on TCP/IP port", Cause::PortTaken},
    {"another server running on port", Cause::PortTaken},
    {"server has gone away", Cause::ConnectionLost},
    {"Lost connection to", Cause::ConnectionLost},
    {"Connection was killed", Cause::ConnectionLost},
    {"Can't connect to", Cause::CannotConnect},
    {"Access denied", Cause::AccessDenied},
    {"Permission denied", Cause::NotWritable},
    {"errno 13", Cause::NotWritable},
    {"errno: 13", Cause::NotWritable},
    {"Read-only file system", Cause::NotWritable},
    {"errno 30", Cause::NotWritable},
    {"attempt to write a readonly database", Cause::NotWritable},
    {"No such file or directory", Cause::NotFound},
};

Cause causeOf(const QString &text)
{
    // Entries are tested in table order, so "Access denied" is tried before "Permission denied"
    // and maps to the server-access cause.
    for (const Pattern &p : kPatterns)
        if (text.contains(QLatin1String(p.text), Qt::CaseInsensitive))
            return p.cause;
    return Cause::None;
}

// An empty name gives an empty string, so the message reads without the bracketed part.
QString named(const QString &what) { return what.isEmpty() ? QString() : QStringLiteral("〖%1〗").arg(what); }

// The port of the server log's "... running on port: 3310 ?".
QString portIn(const QString &text)
{
    // The pattern is static, so it is compiled once. The optional colon and spaces match both
    // "port: 3310" and "port 3310", and only the first number after "port" is captured.
    static const QRegularExpression re(QStringLiteral("port:?\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}
}

QString SystemText::reason(const QString &original, const QString &what)
{
    switch (causeOf(original)) {
    case Cause::None:
        return {};
    case Cause::DiskFull:
        // When no name is given, the generic word for "file" stands in its place.
        return QStringLiteral("磁盘空间已满，无法写入%1，请清理磁盘空间后再试！").arg(what.isEmpty() ? QStringLiteral("文件") : named(what));
    case Cause::NotWritable:
        return what.isEmpty() ? QStringLiteral("没有写入权限（文件夹不可写或为只读），请另选位置或检查权限！")
                              : QStringLiteral("%1不可写（没有写入权限或为只读），请另选位置或检查权限！").arg(named(what));
    case Cause::NotFound:
        return QStringLiteral("找不到文件或文件夹%1！").arg(named(what));
    case Cause::DamagedFile:
        return QStringLiteral("文件%1已损坏，不是有效的数据库文件！").arg(named(what));
    case Cause::PortTaken: {
        // A name passed in wins over a port read from the text. With neither, the sentence carries
        // no number; otherwise the number is padded with spaces.
        const QString port = what.isEmpty() ? portIn(original) : what;
        return QStringLiteral("本机端口%1已被其他程序占用，数据库服务无法启动！请关闭占用该端口的程序，或在连接设置中改用其他端口。")
            .arg(port.isEmpty() ? QString() : QStringLiteral(" ") + port + QStringLiteral(" "));
    }
    case Cause::ConnectionLost:
        return QStringLiteral("与数据库服务器的连接已断开（服务器已停止或网络中断），请检查数据库服务和网络后再试！");
    case Cause::CannotConnect:
        return QStringLiteral("无法连接到数据库服务器，请检查数据库服务是否已启动、网络是否通畅！");
    case Cause::AccessDenied:
        return QStringLiteral("数据库服务器拒绝了访问（用户名、密码或权限不正确）！");
    }
    // Covers any value outside the listed enumerators, so the function always returns.
    return {};
}

QString SystemText::explain(const QString &original, const QString &what)
{
    const QString r = reason(original, what);
    // A text with no known cause is returned exactly as it came: untrimmed and with no detail
    // heading.
    if (r.isEmpty())
        return original;
    return r + QStringLiteral("\n\n详细信息：") + original.trimmed();
}

QString SystemText::notWritable(const QString &original, const QString &folder)
{
    // Only a disk-full text keeps its own reason, with the folder named. Every other text,
    // including one with no known cause, gets the generic not-writable sentence: the canonical
    // phrase is passed in with no name, so the folder is not mentioned.
    const QString r = causeOf(original) == Cause::DiskFull ? reason(original, folder) : reason(QStringLiteral("Permission denied"));
    return r + QStringLiteral("\n\n详细信息：") + original.trimmed();
}

bool SystemText::connectionLost(const QString &text) { return causeOf(text) == Cause::ConnectionLost; }
