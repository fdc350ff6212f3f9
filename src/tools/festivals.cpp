/*
 * Tells which festivals fall on a given day, using three fixed tables: Gregorian month-day, lunar
 * month-day, and n-th weekday of a month. Each table is wrapped on first use in a FestivalTable,
 * which keeps the "key=text" lines in table order plus a hash from key to text. The list functions
 * return those lines. The per-day functions build a key from the date and look it up.
 * lunarFestival goes through fromSolar, so it answers only for dates the lunar calendar supports.
 * feast merges the three per-day answers and removes names repeated across them.
 */
#include "festivals.h"

#include "lunarcalendar.h"

#include <QHash>

namespace Lunar {

namespace {

// Keys are read as Latin-1, texts as UTF-8, when the table is wrapped.
struct Festival
{
    const char *key;
    const char *text;
};

const Festival SolarFestivals[] = {
    {"0101", "新年元旦"},
    {"0202", "世界湿地日"},
    {"0207", "国际声援南非日"},
    {"0210", "国际气象节"},
    {"0212", "林肯诞辰纪念日"},
    {"0214", "西方情人节"},
    {"0301", "国际海豹日"},
    {"0303", "全国爱耳日"},
    {"0308", "国际妇女节"},
    {"0312", "植树节 孙中山逝世纪念日"},
    {"0314", "国际警察日"},
    {"0315", "消费者权益日"},
    {"0317", "中国国医节 国际航海日"},
    {"0321", "世界森林日 世界儿歌日"},
    {"0322", "世界水日"},
    {"0323", "世界气象日"},
    {"0324", "世界防治结核病日"},
    {"0325", "全国中小学生安全教育日"},
    {"0330", "巴勒斯坦国土日"},
    {"0401", "愚人节"},
    {"0407", "世界卫生日"},
    {"0422", "世界地球日"},
    {"0423", "世界读书日"},
    {"0424", "亚非新闻工作者日"},
    {"0501", "国际劳动节"},
    {"0504", "中国五四青年节"},
    {"0505", "碘缺乏病防治日"},
    {"0508", "世界红十字日"},
    {"0512", "国际护士节"},
    {"0515", "国际家庭日"},
    {"0517", "世界电信日"},
    {"0518", "国际博物馆日"},
    {"0520", "全国学生营养日"},
    {"0523", "国际牛奶日"},
    {"0531", "世界无烟日"},
    {"0601", "国际儿童节"},
    {"0605", "世界环境日"},
    {"0606", "全国爱眼日"},
    {"0617", "世界防治荒漠化和干旱日"},
    {"0623", "国际奥林匹克日"},
    {"0625", "全国土地日"},
    {"0626", "国际禁毒日"},
    {"0701", "建党节 香港回归纪念日"},
    {"0702", "国际体育记者日"},
    {"0707", "抗日战争纪念日"},
    {"0711", "世界人口日"},
    {"0730", "非洲妇女日"},
    {"0801", "中国建军节"},
    {"0808", "中国男子节(爸爸节)"},
    {"0815", "日本投降纪念日"},
    {"0903", "中国抗日战争胜利纪念日"},
    {"0908", "国际扫盲日 国际新闻工作者日"},
    {"0909", "毛泽东逝世纪念日"},
    {"0910", "教师节"},
    {"0914", "世界清洁地球日"},
    {"0916", "国际臭氧层保护日"},
    {"0917", "国际和平日"},
    {"0918", "九一八事变纪念日"},
    {"0920", "全国爱牙日"},
    {"0927", "世界旅游日"},
    {"0928", "孔子诞辰"},
    {"1001", "国庆节 国际音乐日 国际老人节"},
    {"1002", "国际和平与民主自由斗争日"},
    {"1004", "世界动物日"},
    {"1008", "全国高血压日"},
    {"1009", "世界邮政日"},
    {"1010", "辛亥革命纪念日 世界精神卫生日"},
    {"1013", "世界保健日 国际教师节"},
    {"1014", "世界标准日"},
    {"1015", "国际盲人节(白手杖节)"},
    {"1016", "世界粮食日"},
    {"1017", "世界消除贫困日"},
    {"1022", "世界传统医药日"},
    {"1024", "联合国日"},
    {"1031", "世界勤俭日"},
    {"1107", "十月社会主义革命纪念日"},
    {"1108", "中国记者日"},
    {"1109", "全国消防安全宣传教育日"},
    {"1110", "世界青年节"},
    {"1111", "国际科学与和平周"},
    {"1112", "孙中山诞辰纪念日"},
    {"1114", "世界糖尿病日"},
    {"1117", "国际大学生节"},
    {"1121", "世界问候日 世界电视日"},
    {"1129", "国际声援巴勒斯坦人民国际日"},
    {"1201", "世界艾滋病日"},
    {"1203", "世界残疾人日"},
    {"1205", "国际志愿人员日"},
    {"1208", "国际儿童电视日"},
    {"1209", "世界足球日"},
    {"1210", "世界人权日"},
    {"1212", "西安事变纪念日"},
    {"1213", "南京大屠杀死难者国家公祭日"},
    {"1220", "澳门回归纪念日"},
    {"1221", "国际篮球日"},
    {"1224", "平安夜"},
    {"1225", "圣诞节"},
    {"1226", "毛泽东诞辰纪念日"},
    {"1229", "国际生物多样性日"},
};

// "0100" is no real month-day. Ordinary look-ups always build a month and day of at least 01, so
// only the New Year's Eve branch of lunarFestival ever asks for this key.
const Festival LunarFestivals[] = {
    {"0100", "除夕"},
    {"0101", "春节"},
    {"0115", "元宵节 中国情人节"},
    {"0202", "龙抬头节"},
    {"0323", "妈祖生辰 (天上圣母诞辰)"},
    {"0505", "端午节"},
    {"0707", "七夕中国情人节"},
    {"0715", "中元节"},
    {"0815", "中秋节"},
    {"0909", "重阳节"},
    {"1208", "腊八节"},
    {"1223", "灶君(祭灶)节"},
    {"1224", "小年"},
};

// Keys follow the MMnd form, for example "0520" = May, 2nd occurrence, Sunday, and "1144" =
// November, 4th Thursday.
const Festival WeekFestivals[] = {
    {"0110", "黑人日"},
    {"0150", "世界麻风日"},
    {"0520", "国际母亲节"},
    {"0530", "全国助残日"},
    {"0630", "父亲节"},
    {"0911", "劳动节"},
    {"0932", "国际和平日"},
    {"0940", "国际聋人节 世界儿童日"},
    {"0950", "世界海事日"},
    {"1011", "国际住房日"},
    {"1013", "国际减轻自然灾害日(减灾日)"},
    {"1144", "感恩节"},
};

class FestivalTable
{
public:
    // A template over the array size, so each table is walked without a count. With a duplicate
    // key, both lines stay in the list, but the hash keeps only the text inserted last.
    template<std::size_t N>
    explicit FestivalTable(const Festival (&entries)[N])
    {
        for (const Festival &f : entries) {
            const QString key = QString::fromLatin1(f.key);
            const QString text = QString::fromUtf8(f.text);
            m_lines.append(key + QLatin1Char('=') + text);
            m_texts.insert(key, text);
        }
    }

    QStringList lines() const { return m_lines; }
    QString text(const QString &key) const { return m_texts.value(key); }

private:
    QStringList m_lines;
    QHash<QString, QString> m_texts;
};

// Built on the first call only. Dates never asked about cost nothing.
const FestivalTable &solarTable()
{
    static const FestivalTable table(SolarFestivals);
    return table;
}

const FestivalTable &lunarTable()
{
    static const FestivalTable table(LunarFestivals);
    return table;
}

const FestivalTable &weekTable()
{
    static const FestivalTable table(WeekFestivals);
    return table;
}

// Pads to two digits with zeros, for example 3 -> "03". Values of 100 or more would give longer
// keys that match nothing.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QStringList solarFestivalList()
{
    return solarTable().lines();
}

QStringList lunarFestivalList()
{
    return lunarTable().lines();
}

QStringList weekFestivalList()
{
    return weekTable().lines();
}

QString solarFestival(QDate date)
{
    if (!date.isValid())
        return {};
    // Key MMDD, for example 12 March -> "0312".
    return solarTable().text(twoDigits(date.month()) + twoDigits(date.day()));
}

QString lunarFestival(QDate date)
{
    // An invalid date, or one outside the supported years, gives an invalid LunarDate and so no
    // festival.
    const LunarDate lunar = fromSolar(date);
    if (!lunar.isValid())
        return {};
    // New Year's Eve: the day before the first of month 1.
    const LunarDate next = fromSolar(date.addDays(1));
    if (next.isValid() && next.month == 1 && next.day == 1 && !next.leap)
        return lunarTable().text(QStringLiteral("0100"));
    // Festivals are kept in ordinary months only.
    if (lunar.leap)
        return {};
    // For example, lunar month 8 day 15 -> "0815".
    return lunarTable().text(twoDigits(lunar.month) + twoDigits(lunar.day));
}

QString weekFestival(QDate date)
{
    if (!date.isValid())
        return {};
    const QString month = twoDigits(date.month());
    // QDate numbers Monday 1 … Sunday 7; % 7 turns Sunday into 0, as the week keys expect.
    const QString weekday = QString::number(date.dayOfWeek() % 7);
    QStringList texts;
    // n = 1..4 by order; a fifth occurrence is only reached as "the last one".
    const int order = (date.day() - 1) / 7 + 1;
    if (order <= 4)
        texts.append(weekTable().text(month + QString::number(order) + weekday));
    // The day is the last such weekday when a week later falls past the month's end. For example,
    // the 25th of a 31-day month gives 32 > 31, so both the "4" and the "5" keys are tried.
    if (date.day() + 7 > date.daysInMonth())
        texts.append(weekTable().text(month + QLatin1Char('5') + weekday));
    // Drops the empty results of missed look-ups, so join adds no stray blanks.
    texts.removeAll(QString());
    return texts.join(QLatin1Char(' '));
}

QString feast(QDate date)
{
    // A festival named by two lists (a fixed date and a weekday rule on the
    // same day) is named once.
    QStringList names;
    // Texts are split on blanks so that names are compared one by one. The first occurrence keeps
    // its place, in the order lunar, solar, week.
    for (const QString &text : {lunarFestival(date), solarFestival(date), weekFestival(date)})
        for (const QString &name : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!names.contains(name))
                names.append(name);
    return names.join(QLatin1Char(' '));
}

} // namespace Lunar
