/*
 * Validates 15- and 18-character identity numbers and names their regions. parse checks the
 * digits, the birth date and the sex digit, and for 18 characters the check character from
 * checkCharacter. RegionTable keeps code,name pairs from a region file decoded by byte-order mark,
 * UTF-8 or GB18030. lookup joins the province, city and county names, and find's binary search
 * needs the file's codes in ascending order.
 */
#include "records/shengfenid.h"
#include "ground/paths.h"
#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

namespace IdNumber {

namespace {
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A region file is a few hundred kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;
}

QChar checkCharacter(const QString &first17)
{
    // The weighted digit sum modulo 11 picks the character: for 10000000000000000 the sum is 7,
    // and map[7] is '5'.
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char map[] = "10X98765432";
    // A null QChar for bad input, which no text character equals in parse.
    if (first17.size() != 17 || !allDigits(first17))
        return {};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (first17[i].unicode() - '0') * weights[i];
    return QLatin1Char(map[sum % 11]);
}

bool parse(const QString &text, TIDNumInfo *info)
{
    TIDNumInfo r;
    // info is reset before any check, so a refused number leaves it holding defaults.
    if (info)
        *info = r;
    const qsizetype n = text.size();
    if (n != 15 && n != 18)
        return false;
    if (n == 15) {
        if (!allDigits(text))
            return false;
        r.IDNumType = idnum15;
        r.ChecksumRst = csNoChecksum;
    } else {
        const QChar last = text[17];
        const bool lastOk = (last >= QLatin1Char('0') && last <= QLatin1Char('9')) || last == QLatin1Char('X') ||
                            last == QLatin1Char('x');
        if (!allDigits(QStringView(text).left(17)) || !lastOk)
            return false;
        r.IDNumType = idnum18;
    }
    r.RegionCode = text.left(6);
    int y, m, d;
    if (n == 18) {
        y = text.mid(6, 4).toInt();
        m = text.mid(10, 2).toInt();
        d = text.mid(12, 2).toInt();
    } else {
        // Fifteen-digit numbers carry a two-digit year, read as 19xx: 850312 gives 1985-03-12.
        y = 1900 + text.mid(6, 2).toInt();
        m = text.mid(8, 2).toInt();
        d = text.mid(10, 2).toInt();
    }
    if (!QDate::isValid(y, m, d))
        return false;
    r.BirthDay = QDate(y, m, d);
    // The sex digit sits just before the check character in 18 characters, or last in 15; odd
    // means male.
    const int sexDigit = text[n == 18 ? 16 : 14].unicode() - '0';
    r.Sex = sexDigit % 2 ? sexMale : sexFemale;
    if (n == 18) {
        // toUpper lets a lower-case x match the X that checkCharacter returns.
        if (checkCharacter(text.left(17)) != text[17].toUpper())
            return false;
        r.ChecksumRst = csChecksumCorrect;
    }
    if (info)
        *info = r;
    return true;
}

TSepRegionCode separate(const QString &code)
{
    return {code.mid(0, 2), code.mid(2, 2), code.mid(4, 2)};
}

QString RegionTable::decode(const QByteArray &bytes)
{
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder dec(*enc, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString s = dec.decode(bytes);
        // The byte-order mark is dropped in case the decoder kept it as U+FEFF.
        if (s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        return s;
    }
    // Without a mark: UTF-8 when it decodes cleanly, else GB18030 when available and clean, else
    // the UTF-8 text with replacement characters.
    QStringDecoder utf8(QStringConverter::Utf8);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        QString g = gb.decode(bytes);
        if (!gb.hasError())
            return g;
    }
    return s;
}

int RegionTable::loadBytes(const QByteArray &bytes)
{
    m_entries.clear();
    const QString text = decode(bytes);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QList<QStringView> parts = line.split(QLatin1Char(','));
        // Lines other than a six-digit code, one comma and a non-empty name are skipped, as are
        // blank lines and # lines.
        if (parts.size() != 2 || parts[0].size() != 6 || !allDigits(parts[0]) || parts[1].isEmpty())
            continue;
        m_entries.append({parts[0].toString(), parts[1].toString()});
    }
    return m_entries.size();
}

int RegionTable::load(const QString &path)
{
    QFile f(path);
    // An unreadable or oversized file empties the table and gives 0.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize) {
        m_entries.clear();
        return 0;
    }
    return loadBytes(f.readAll());
}

int RegionTable::find(const QString &code) const
{
    // Codes compare as integers; a non-numeric code becomes 0.
    const int value = code.toInt();
    int low = 0, high = int(m_entries.size()) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int v = m_entries[mid].RegionCode.toInt();
        if (v == value)
            return mid;
        if (v < value)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

QString RegionTable::lookup(const QString &code) const
{
    if (code.size() != 6 || !allDigits(code) || m_entries.isEmpty())
        return {};
    const TSepRegionCode sep = separate(code);
    // Province codes of 10 or less give an empty name.
    if (sep.ProvinceCode.toInt() <= 10)
        return {};
    // For 110105 the province entry is 110000, the city 110100 and the county 110105.
    const int p = find(sep.ProvinceCode + QStringLiteral("0000"));
    if (p < 0)
        return {};
    QString out = m_entries[p].RegionStr;
    // Grouping entries name no place: 市辖区, 县 and the province's directly
    // administered county-level cities (省直辖县级行政区划).
    auto append = [&out](const QString &name) {
        if (name != QStringLiteral("市辖区") && name != QStringLiteral("县") &&
            !name.endsWith(QStringLiteral("直辖县级行政区划")))
            out += name;
    };
    // A province or city code itself names its level once, not again as
    // its own city or county.
    if (sep.CityCode == QLatin1String("00"))
        return out;
    const int c = find(sep.ProvinceCode + sep.CityCode + QStringLiteral("00"));
    if (c < 0)
        return out;
    append(m_entries[c].RegionStr);
    if (sep.CountyCode == QLatin1String("00"))
        return out;
    const int k = find(code);
    // A county code missing from the table leaves the province and city names.
    if (k >= 0)
        append(m_entries[k].RegionStr);
    return out;
}

QString regionFilePath() { return AppPaths::file(QStringLiteral("regioncode.dat")); }

}
