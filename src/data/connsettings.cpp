/*
 * Reads and writes the settings file's connection section, and turns its texts into checked
 * numbers, server lists and a fingerprint table. Each value is enciphered on its own with a cipher
 * built from the configured passphrase. read() and write() both go through IniFile, which is
 * loaded first, so write() sees what the file already holds before it sets its keys.
 * parseServers() and serversText() convert between typed text and ServerAddress lists, dropping
 * duplicates by ServerAddress's case-insensitive equality. fingerprints() and fingerprintsText()
 * do the same for the certificate entries.
 */
#include "data/connsettings.h"
#include "ground/appconfig.h"
#include "ground/paths.h"
#include "data/inifile.h"
#include "data/settingscipher.h"
#include <QFile>
#include <QRegularExpression>

static const char *kSection = "Ser_PersonSet";

QString ConnSettings::filePath() { return AppPaths::file(fileName()); }
bool ConnSettings::exists() { return QFile::exists(filePath()); }

ConnSettings ConnSettings::read(const QString &path)
{
    IniFile ini(path);
    ini.load();
    const SettingsCipher cipher(AppConfig::settingsPassphrase());
    const QString sec = QLatin1String(kSection);
    ConnSettings s;
    s.port = cipher.decryptUnicodeString(ini.value(sec, QStringLiteral("dk")));
    s.server = cipher.decryptUnicodeString(ini.value(sec, QStringLiteral("Server")));
    s.stage = cipher.decryptUnicodeString(ini.value(sec, QStringLiteral("Stage")));
    s.backup = cipher.decryptUnicodeString(ini.value(sec, QStringLiteral("Backup")));
    s.password = cipher.decryptUnicodeString(ini.value(sec, QStringLiteral("Pwd")));
    s.certs = cipher.decryptUnicodeString(ini.value(sec, QStringLiteral("Cert")));
    return s;
}

bool ConnSettings::write(const QString &path, const ConnSettings &s, QString *error)
{
    IniFile ini(path);
    ini.load();
    const SettingsCipher cipher(AppConfig::settingsPassphrase());
    const QString sec = QLatin1String(kSection);
    ini.setValue(sec, QStringLiteral("Server"), cipher.encryptUnicodeString(s.server));
    ini.setValue(sec, QStringLiteral("dk"), cipher.encryptUnicodeString(s.port));
    ini.setValue(sec, QStringLiteral("Stage"), cipher.encryptUnicodeString(s.stage));
    // A file of one server stays exactly the three keys; an earlier value is emptied.
    const QString absent = QStringLiteral("\x01");
    const QList<std::pair<QString, QString>> more{{QStringLiteral("Backup"), s.backup.trimmed()},
                                                  {QStringLiteral("Pwd"), s.password},
                                                  {QStringLiteral("Cert"), s.certs.trimmed()}};
    for (const auto &[key, value] : more)
        if (!value.isEmpty() || ini.value(sec, key, absent) != absent)
            ini.setValue(sec, key, cipher.encryptUnicodeString(value));
    if (!ini.save()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    // It holds the network account's password.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool ConnSettings::stageNumber(int *value, QString *error) const
{
    bool ok = false;
    // Any integer passes, negative ones too, and surrounding spaces are trimmed, so " 1 " reads as
    // 1.
    const int v = stage.trimmed().toInt(&ok);
    if (!ok) {
        if (error)
            *error = notANumberText(stage);
        return false;
    }
    *value = v;
    return true;
}

bool ConnSettings::portNumber(int *value, QString *error) const
{
    bool ok = false;
    const int v = port.trimmed().toInt(&ok);
    // "0" and "70000" fail with the same message as "abc"; "3310" gives 3310.
    if (!ok || v < 1 || v > 65535) {
        if (error)
            *error = notANumberText(port);
        return false;
    }
    *value = v;
    return true;
}

QString ConnSettings::notANumberText(const QString &value)
{
    return QStringLiteral("“%1”不是有效的整数。").arg(value);
}

QString ServerAddress::text() const
{
    // An IPv6 host is bracketed so the port's colon stays unambiguous: "fe80::1" on port 3310
    // gives "[fe80::1]:3310", which parseServers() reads back.
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return h + QLatin1Char(':') + QString::number(port);
}

bool ConnSettings::backupServers(int defaultPort, QList<ServerAddress> *out, QString *error) const
{
    return parseServers(backup, defaultPort, out, error);
}

bool ConnSettings::parseServers(const QString &text, int defaultPort, QList<ServerAddress> *out, QString *error)
{
    // Runs of separators collapse and empty parts are skipped, so an empty text gives an empty
    // list and true.
    static const QRegularExpression separators(QStringLiteral("[,;，；、\\s]+"));
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9._-]+$"));
    static const QRegularExpression v6Chars(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    QList<ServerAddress> list;
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        ServerAddress a;
        a.port = defaultPort;
        QString host = entry;
        QString port;
        // "[::1]:3311" gives host "::1" and port 3311, while "[::1]" keeps defaultPort. "[::1]x"
        // or a missing ']' leaves the host empty, which fails below.
        if (entry.startsWith(QLatin1Char('['))) {
            const qsizetype close = entry.indexOf(QLatin1Char(']'));
            host = close < 0 ? QString() : entry.mid(1, close - 1);
            const QString rest = close < 0 ? QString() : entry.mid(close + 1);
            if (rest.startsWith(QLatin1Char(':')))
                port = rest.mid(1);
            else if (!rest.isEmpty())
                host.clear();
        } else if (entry.count(QLatin1Char(':')) == 1) {
            host = entry.section(QLatin1Char(':'), 0, 0);
            port = entry.section(QLatin1Char(':'), 1);
            if (port.isEmpty())
                host.clear();
        }
        bool ok = !host.isEmpty() && (hostChars.match(host).hasMatch() || v6Chars.match(host).hasMatch());
        if (ok && !port.isEmpty()) {
            a.port = port.toInt(&ok);
            ok = ok && a.port >= 1 && a.port <= 65535;
        }
        // The first bad entry stops the parse, and out keeps whatever it held before.
        if (!ok) {
            if (error)
                *error = QStringLiteral("备用服务器“%1”的写法不正确，请填写“服务器电脑名或IP”或“服务器电脑名或IP:端口”！").arg(entry);
            return false;
        }
        a.host = host;
        // Duplicates keep the first one's place: with defaultPort 3310, "A, a:3310" yields a
        // single entry.
        if (!list.contains(a))
            list << a;
    }
    if (out)
        *out = list;
    return true;
}

QString ConnSettings::serversText(const QList<ServerAddress> &list)
{
    QStringList parts;
    for (const ServerAddress &a : list)
        parts << a.text();
    // "; " is one of the separators parseServers() splits on, so the text parses back into the
    // same list.
    return parts.join(QStringLiteral("; "));
}

QHash<QString, QString> ConnSettings::fingerprints() const
{
    QHash<QString, QString> out;
    // Entries with no '=', or with '=' first, are skipped. Keys are lowercased to match
    // fingerprintKey() and values uppercased; a later entry for the same key overwrites an earlier
    // one.
    for (const QString &entry : certs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(entry.left(eq).trimmed().toLower(), entry.mid(eq + 1).trimmed().toUpper());
    }
    return out;
}

QString ConnSettings::fingerprintsText(const QHash<QString, QString> &fps)
{
    QStringList keys = fps.keys();
    // Sorting makes the text independent of the hash's order, so the same table always writes the
    // same text.
    keys.sort();
    QStringList parts;
    for (const QString &k : keys)
        parts << k + QLatin1Char('=') + fps.value(k);
    return parts.join(QLatin1Char(';'));
}
