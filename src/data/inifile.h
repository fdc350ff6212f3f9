#pragma once
#include <QString>
#include <QStringList>

// A sectioned key=value file edited in place, like the system profile
// service: other lines stay as they are, keys are found case-insensitively,
// CR LF line ends.
class IniFile {
public:
    explicit IniFile(const QString &path);
    bool load();  // false when the file does not exist or cannot be read
    QString value(const QString &section, const QString &key, const QString &def = {}) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    bool save() const;  // false when the file cannot be written
    QString errorString() const { return m_error; }

private:
    int findSection(const QString &section) const;
    QString m_path;
    QStringList m_lines;
    mutable QString m_error;
};
