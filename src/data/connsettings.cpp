#include "data/connsettings.h"
#include "ground/appconfig.h"
#include "ground/paths.h"
#include "data/inifile.h"
#include "data/settingscipher.h"
#include <QFile>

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
    if (!ini.save()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    return true;
}

bool ConnSettings::stageNumber(int *value, QString *error) const
{
    bool ok = false;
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
