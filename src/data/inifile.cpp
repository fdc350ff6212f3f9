/*
 * Keeps a sectioned key=value file as a list of text lines so that edits touch only the lines they
 * change. load() fills the list, value() and setValue() find a section header by its
 * case-insensitive name and scan the lines after it up to the next header, and save() writes the
 * list back. Calls before a successful load() work on an empty list.
 */
#include "data/inifile.h"
#include <QFile>
#include <QSaveFile>

IniFile::IniFile(const QString &path) : m_path(path) {}

bool IniFile::load()
{
    // Cleared before opening, so a failed load leaves no lines and a later setValue() starts a new
    // section.
    m_lines.clear();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return false;
    }
    const QString text = QString::fromUtf8(f.readAll());
    m_lines = text.split(QLatin1Char('\n'));
    for (QString &l : m_lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Without this, a file ending in a newline gives a last empty line, and save() would add one
    // more blank line on every round trip.
    while (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines[i].trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) &&
            t.mid(1, t.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

static bool isSectionLine(const QString &l)
{
    const QString t = l.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const int s = findSection(section);
    if (s < 0)
        return def;
    for (int i = s + 1; i < m_lines.size() && !isSectionLine(m_lines[i]); ++i) {
        const int eq = m_lines[i].indexOf(QLatin1Char('='));
        // A position above zero skips lines without '=' and lines whose key would be empty.
        if (eq > 0 && m_lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return m_lines[i].mid(eq + 1).trimmed();
    }
    return def;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    int s = findSection(section);
    if (s < 0) {
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(key + QLatin1Char('=') + value);
        return;
    }
    // The last non-blank line of the section, so a new key goes before the blank lines that
    // separate it from the next section.
    int last = s;
    for (int i = s + 1; i < m_lines.size() && !isSectionLine(m_lines[i]); ++i) {
        const int eq = m_lines[i].indexOf(QLatin1Char('='));
        if (eq > 0 && m_lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            // The key keeps its spelling as found; only the value is replaced.
            m_lines[i] = m_lines[i].left(eq).trimmed() + QLatin1Char('=') + value;
            return;
        }
        if (!m_lines[i].trimmed().isEmpty())
            last = i;
    }
    m_lines.insert(last + 1, key + QLatin1Char('=') + value);
}

bool IniFile::save() const
{
    QByteArray out;
    for (const QString &l : m_lines)
        out += l.toUtf8() + "\r\n";
    // Unchanged (each start writes the server's configuration): not written again.
    QFile current(m_path);
    if (current.open(QIODevice::ReadOnly) && current.size() == out.size() && current.readAll() == out)
        return true;
    // QSaveFile replaces the file only on commit(), so a failed write leaves the old file as it
    // was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    f.write(out);
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    return true;
}
