/*
 * Checks personnel records read from a worksheet and stores them in the baseinfo table. fields()
 * lists each baseinfo column with the header captions it accepts, its kind and its message label;
 * a field's index in that list is the id used everywhere else. recognise() turns header row 1 into
 * a Layout of (sheet column, field index) pairs. check() walks each mapped column from row 2 to
 * the last row and returns the first problem it finds. store() then inserts the rows in blocks
 * through the MySQL client library, inside one transaction together with an audit entry, so it
 * should be given a layout that check() has already passed.
 */
#include "output/importdata.h"
#include "data/clock.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "ground/seniority.h"
#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringEncoder>
#include <mysql.h>
#include <string>
#include <vector>
#include <optional>

namespace ImportData {

namespace {
// The start of every row message; store() compares error messages against it to tell whether a
// text already names its row.
QString rowPrefix(int row) { return QStringLiteral("要导入的EXCEL数据中，第%1").arg(row); }
// The client's codes and texts for a connection that is gone.
const QString kDateTail = QStringLiteral("格式不是日期型，日期格式为“yyyy-mm-dd”！");
// Counts active (sflz=0) records with a given number; both the per-row look-up in check() and
// activeNumberExists() use it, so they agree.
const QString kActiveSql = QStringLiteral("select count(*) as bh_count from baseinfo where bid=? and sflz=0");

// One statement prepared for a whole pass and executed once per row.
class Prepared {
public:
    // Only the text is kept here; the query is prepared on the first exec(), so a Prepared that is
    // never executed never touches the database.
    explicit Prepared(const QString &sql) : m_sql(sql) {}
    // Prepares on the first call, binds the values by position, executes, and throws DbError on
    // any failure; the returned query is reused and re-run by the next exec().
    QSqlQuery &exec(const QVariantList &binds)
    {
        if (!m_q) {
            m_q.emplace(DM->db());
            m_q->setForwardOnly(true);
            // On a failed prepare the query is dropped, so the next exec() tries to prepare again
            // instead of using a half-built query.
            if (!m_q->prepare(m_sql)) {
                const QSqlError e = m_q->lastError();
                m_q.reset();
                throw DbError(e);
            }
        }
        // Positions 0..n-1 overwrite the previous call's values, so every call must pass as many
        // values as the statement has placeholders.
        for (int i = 0; i < binds.size(); ++i)
            m_q->bindValue(i, binds.at(i));
        if (!m_q->exec())
            throw DbError(m_q->lastError());
        return *m_q;
    }

private:
    QString m_sql;
    std::optional<QSqlQuery> m_q;
};
}

// Built once. The order is significant: recognise() keys and Layout refer to fields by their index
// here. Each entry gives the baseinfo column, the captions accepted for it, its kind and the label
// used in messages.
const QList<Field> &fields()
{
    static const QList<Field> f = {
        {"BID", {"员工编号", "编号", "编 号", "编  号"}, Kind::Text, "编号"},
        {"Name", {"员工姓名", "姓名", "姓 名", "姓  名"}, Kind::Text, "姓名"},
        {"Cym", {"曾用名"}, Kind::Text, "曾用名"},
        {"Sex", {"性别"}, Kind::Text, "性别"},
        {"BirthDate", {"出生日期", "生日", "出生时间"}, Kind::Date, "出生日期"},
        {"NativePlace", {"籍贯"}, Kind::Text, "籍贯"},
        {"Nation", {"民族"}, Kind::Text, "民族"},
        {"Polity", {"政治面貌"}, Kind::Text, "政治面貌"},
        {"PolityDate", {"入党团时间", "入党时间", "入团时间"}, Kind::Date, "入党团时间"},
        {"Marriage", {"婚姻状况"}, Kind::Text, "婚姻状况"},
        {"Literacy", {"文化程度"}, Kind::Text, "文化程度"},
        {"School", {"毕业学校"}, Kind::Text, "毕业学校"},
        {"Specialty", {"所学专业"}, Kind::Text, "所学专业"},
        {"Bysj", {"毕业时间", "毕业日期"}, Kind::Date, "毕业时间"},
        {"Hukou", {"户口所在地"}, Kind::Text, "户口所在地"},
        {"CodeID", {"身份证号码", "身份证号", "身份证"}, Kind::Text, "身份证号码"},
        {"JobDate", {"参加工作时间", "参加工作日期", "工作日期"}, Kind::Date, "参加工作时间"},
        {"gl", {"工龄"}, Kind::Whole, "工龄"},
        {"Phone1", {"联系电话", "电话"}, Kind::Text, "联系电话"},
        {"Mobile", {"手机号码", "手机"}, Kind::Text, "手机号码"},
        {"Email", {"电子邮件", "邮箱", "电子邮箱"}, Kind::Text, "电子邮件"},
        {"Interest", {"兴趣爱好", "爱好"}, Kind::Text, "兴趣爱好"},
        {"Address", {"家族住址", "家庭住址", "住址"}, Kind::Text, "家庭住址"},
        {"dah", {"档案号"}, Kind::Text, "档案号"},
        {"regdate", {"登记日期", "登记日", "登记时间"}, Kind::Date, "登记日期"},
        {"reguser", {"登记人"}, Kind::Text, "登记人"},
        {"Department", {"部门"}, Kind::Text, "部门"},
        {"Technical", {"职称"}, Kind::Text, "职称"},
        {"TechnicalDate", {"职称聘任时间", "聘任时间", "职称聘任"}, Kind::Date, "职称聘任时间"},
        {"Business", {"职务"}, Kind::Text, "职务"},
        {"BusinessDate", {"职务任职时间", "任职时间", "职务任职"}, Kind::Date, "职务任职时间"},
        {"WorkType", {"工种"}, Kind::Text, "工种"},
        {"EmployDate", {"入本单位时间", "本单位时间", "进入本单位时间"}, Kind::Date, "入本单位时间"},
        {"bdwgl", {"本单位工龄", "本单位的工龄"}, Kind::Whole, "本单位工龄"},
        {"Hkgk", {"户口是否挂靠", "户口挂靠"}, Kind::Text, "户口是否挂靠"},
        {"Hkgksj", {"户口挂靠时间", "户口挂靠日期"}, Kind::Date, "户口挂靠时间"},
        {"Zzdjqk", {"转正定级情况", "转正定级"}, Kind::Text, "转正定级情况"},
        {"Jhsyqk", {"计划生育情况", "计划生育"}, Kind::Text, "计划生育情况"},
        {"Hkqcsj", {"户口迁出时间", "户口迁出日期", "户口迁出"}, Kind::Date, "户口迁出时间"},
        {"Ndkhqk", {"年度考核情况", "年度考核"}, Kind::Text, "年度考核情况"},
        {"Gongzi", {"工资银行帐号", "工资银行账号", "银行账号"}, Kind::Text, "工资银行帐号"},
        {"Zhufang", {"住房公积金帐号", "住房公积金账号", "公积金账号", "住房公积金"}, Kind::Text, "住房公积金帐号"},
        {"Yanglao", {"养老保险帐号", "养老保险账号", "养老保险"}, Kind::Text, "养老保险帐号"},
        {"Yiliao", {"医疗保险帐号", "医疗保险账号", "医疗保险"}, Kind::Text, "医疗保险帐号"},
        {"grjl", {"个人简历"}, Kind::Text, "个人简历"},
        {"jtcy", {"家庭成员"}, Kind::Text, "家庭成员"},
        {"xljy", {"学历教育"}, Kind::Text, "学历教育"},
        {"jckh", {"奖惩考核"}, Kind::Text, "奖惩考核"},
        {"gzjl", {"工作经历"}, Kind::Text, "工作经历"},
    };
    return f;
}

// Case-insensitive, first match wins; 0 means the sheet has no column for it, which callers treat
// as false and value() as absent.
int Layout::columnOf(const QString &baseinfoColumn) const
{
    for (const auto &c : columns)
        if (fields().at(c.second).column.compare(baseinfoColumn, Qt::CaseInsensitive) == 0)
            return c.first;
    return 0;
}

// "编  号" and "编号" give the same key, so captions match however they are spaced; an all-blank
// caption gives an empty key.
QString captionKey(const QString &caption)
{
    QString key;
    key.reserve(caption.size());
    for (const QChar c : caption)
        if (!c.isSpace())  // half- and full-width blanks alike
            key += c;
    return key;
}

// For each non-empty caption in row 1, a built-in caption match takes precedence; only captions
// that match no built-in field are looked up in custom, whose keys are baseinfo column names and
// whose values are captions. Captions matching neither are ignored.
Layout recognise(const WorkSheet &sheet, const QHash<QString, QString> &custom)
{
    // Computed once, parallel to fields() by index.
    static const QList<QStringList> keys = [] {
        QList<QStringList> k;
        for (const Field &f : fields()) {
            QStringList one;
            for (const QString &c : f.captions)
                one << captionKey(c);
            k << one;
        }
        return k;
    }();
    // Entries naming no field or with a blank caption are dropped; when two entries have the same
    // caption key, the later insert replaces the earlier one.
    QHash<QString, int> customField;  // caption key -> field
    for (auto it = custom.cbegin(); it != custom.cend(); ++it)
        for (int f = 0; f < fields().size(); ++f)
            if (fields().at(f).column.compare(it.key(), Qt::CaseInsensitive) == 0 && !captionKey(it.value()).isEmpty())
                customField.insert(captionKey(it.value()), f);
    Layout layout;
    // A missing header row gives an empty row and so an empty layout.
    const auto row = sheet.cells.value(1);
    QList<int> taken;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        const QString caption = captionKey(it.value());
        if (caption.isEmpty())
            continue;
        // When the caption is a built-in one, the custom mapping is not consulted even if it names
        // the same caption.
        bool fixed = false;
        for (const QStringList &k : keys)
            fixed |= k.contains(caption);
        for (int f = 0; f < fields().size(); ++f) {
            // Example: with custom {"dah": "Archive No"}, caption "Archive No" is not built in, so
            // customField sends it to field 23 (dah).
            if (fixed ? keys.at(f).contains(caption) : customField.value(caption, -1) == f) {
                if (!taken.contains(f)) {  // the first column with a field's caption is used
                    taken.append(f);
                    layout.columns.append({it.key(), f});
                }
                // Breaking even when the field is taken means a second column with the same
                // caption is skipped rather than tried against later fields.
                break;
            }
        }
    }
    return layout;
}

// Rows below the header; a sheet whose last row is 0 or 1 has none.
int dataRows(const WorkSheet &sheet) { return std::max(0, sheet.lastRow() - 1); }

QString value(const WorkSheet &sheet, int row, int col) { return col > 0 ? sheet.view(row, col).trimmed().toString() : QString(); }

namespace {
// Digits '0'-'9' from text[from] on, count of them in *n; the value.
int digitsAt(QStringView text, qsizetype from, qsizetype *n)
{
    // At most 9 digits are read, so the value stays below 10^9 and fits in an int. Example:
    // "2023-5-7" from 0 gives 2023 with *n = 4.
    int v = 0;
    qsizetype i = from;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - from < 9; ++i)
        v = v * 10 + (text[i].unicode() - u'0');
    *n = i - from;
    return v;
}
}

// "2023-5-7" gives 7 May 2023; "2023/05/07" fails at text[4]; "2023-02-30" gives an invalid QDate,
// so a null date. Eight characters is the shortest possible form.
QDate parseDate(QStringView text)
{
    // yyyy-m-d with one or two digits for month and day
    qsizetype n = 0;
    const int y = digitsAt(text, 0, &n);
    if (n != 4 || text.size() < 8 || text[4] != u'-')
        return {};
    qsizetype at = 5;
    const int m = digitsAt(text, at, &n);
    // The month must be followed by something, and that must be a dash.
    if (n < 1 || n > 2 || at + n >= text.size() || text[at + n] != u'-')
        return {};
    at += n + 1;
    const int d = digitsAt(text, at, &n);
    // The day must end the text, so trailing blanks are rejected; callers trim first.
    if (n < 1 || n > 2 || at + n != text.size())
        return {};
    const QDate date(y, m, d);
    // Four digits also allow "0999", which the year check rejects.
    return date.isValid() && date.year() >= 1000 ? date : QDate();
}

// One optional sign, then at least one ASCII digit and nothing else; toInt() then catches
// overflow. "+12" gives 12, "-" and "1.0" fail, "99999999999" passes the digit loop but fails
// toInt(). out may be null.
bool isWhole(QStringView text, int *out)
{
    const qsizetype from = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    if (from == text.size())
        return false;
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok && out)
        *out = v;
    return ok;
}

// Columns are checked in layout order, rows in order within each column, so a bad date in an early
// column is reported before a blank name in a later one. progress is given row-1 for each cell and
// starts again for each column.
Issue check(const WorkSheet &sheet, const Layout &layout, const std::function<bool(const QString &)> &activeExists,
            const Progress &progress)
{
    const int last = sheet.lastRow();
    // The database look-up keeps its statement for the whole pass.
    Prepared lookup(kActiveSql);
    std::function<bool(const QString &)> exists = activeExists;
    // Numbers already taken, looked up a block of sheet rows at a time: a
    // block none of whose numbers is taken needs no look-up per row; in a
    // block with a hit each row is looked up as before (the column's own
    // comparison decides).
    QSet<QString> suspect;
    // The block pre-check is used only when the caller passed activeNumberExists itself as a plain
    // function pointer; any other callable is used unchanged, once per number.
    if (auto fn = activeExists.target<bool (*)(const QString &)>(); fn && *fn == &activeNumberExists) {
        // Without a BID column suspect stays empty; the replaced look-up is then never reached,
        // since only the BID column uses it.
        if (const int bidCol = layout.columnOf(QStringLiteral("BID"))) {
            constexpr int block = 500;
            QStringList chunk;
            // One IN query per chunk of up to 500 numbers; a single hit marks every number of that
            // chunk as suspect. Example: 1,200 numbers go as 500, 500 and 200; if only the second
            // chunk has a hit, only its 500 numbers are queried one by one.
            auto flush = [&] {
                if (chunk.isEmpty())
                    return;
                QVariantList binds;
                QStringList marks;
                for (const QString &n : chunk) {
                    binds << n;
                    marks << QStringLiteral("?");
                }
                QSqlQuery q = DM->run(QStringLiteral("select 1 from baseinfo where sflz=0 and bid in (%1) limit 1")
                                          .arg(marks.join(u',')),
                                      binds);
                if (q.next())
                    for (const QString &n : chunk)
                        suspect.insert(n);
                chunk.clear();
            };
            sheet.forColumn(bidCol, 2, last, [&](int, QStringView cell) {
                // Blank numbers and numbers with a quote are left out, since the checks below pass
                // or reject them before any look-up.
                if (!cell.trimmed().isEmpty() && !cell.contains(u'\''))
                    chunk << cell.toString();
                if (chunk.size() >= block)
                    flush();
                return true;
            });
            flush();
        }
        // Captures locals by reference, so it is valid only while check() runs. A number outside
        // suspect needs no query; one inside is queried exactly, since the chunk's hit may have
        // come from another number.
        exists = [&lookup, &suspect](const QString &n) {
            if (!suspect.contains(n))
                return false;
            QSqlQuery &q = lookup.exec({n});
            return q.next() && q.value(0).toInt() > 0;
        };
    }
    enum class Rule { Number, Name, Whole, YesNo, Date, None };
    for (const auto &[col, fi] : layout.columns) {
        const Field &f = fields().at(fi);
        const QString name = f.column.toLower();
        // Picked by lower-cased column name; columns with Rule::None get only the length check.
        const Rule rule = name == QLatin1String("bid")                                     ? Rule::Number
                          : name == QLatin1String("name")                                  ? Rule::Name
                          : name == QLatin1String("gl") || name == QLatin1String("bdwgl") ? Rule::Whole
                          : name == QLatin1String("hkgk")                                  ? Rule::YesNo
                          : f.kind == Kind::Date                                           ? Rule::Date
                                                                                           : Rule::None;
        // Keyed by the case-folded number, holding its first row: "A01" on row 3 and "a01" on row
        // 7 report row 7 as repeating row 3.
        QHash<QString, int> seen;  // numbers of this sheet, compared as the database does
        // A length of 0 or less turns the length check off.
        const int maxLen = DM->columnLength(QStringLiteral("baseinfo"), f.column);
        Issue issue;
        sheet.forColumn(col, 2, last, [&](int row, QStringView cell) {
            if (progress)
                progress(row - 1);
            // texts are stored as they stand; dates and numbers are read trimmed
            const QStringView v = f.kind == Kind::Text ? cell : cell.trimmed();
            // Records the issue and returns false, which stops the walk at that row.
            auto fail = [&](const QString &tail) {
                issue = Issue{row, rowPrefix(row) + tail};
                return false;
            };
            // a character takes one or two UTF-16 units: only a longer text can be too long
            if (f.kind != Kind::Date && maxLen > 0 && v.size() > maxLen && StoredLength(v.toString()) > maxLen)
                return fail(QStringLiteral("行的%1超过了%2个字，不能导入！").arg(f.label).arg(maxLen));
            switch (rule) {
            case Rule::Number: {
                // A record may have no number. Numbers are checked for a quote, then against the
                // database, then within the sheet; only numbers passing the first two are
                // remembered in seen.
                if (v.trimmed().isEmpty())
                    return true;
                if (v.contains(u'\''))
                    return fail(QStringLiteral("行的编号中出现了引号，不能导入！"));
                if (exists(v.toString()))
                    return fail(QStringLiteral("行的编号在数据库中重复，请检查！"));
                const QString key = v.toString().toCaseFolded();
                if (seen.contains(key))
                    return fail(QStringLiteral("行的编号与第%1行的编号重复，请检查！").arg(seen.value(key)));
                seen.insert(key, row);
                break;
            }
            case Rule::Name:
                // The name is a text and arrives untrimmed, so blank-only names are caught by
                // trimming here.
                if (v.trimmed().isEmpty())
                    return fail(QStringLiteral("行的姓名栏为空，不能导入！"));
                break;
            case Rule::Whole:
                // empty: stored empty
                if (!v.isEmpty() && !isWhole(v))
                    return fail(QStringLiteral("行的%1不是整数型数据！").arg(f.label));
                break;
            case Rule::YesNo:
                // optional, as on the registration screen; when given, 是 or 否
                if (!v.isEmpty() && v != u"是" && v != u"否")
                    return fail(QStringLiteral("行的户口是否挂靠只能为：\n\n是 或 否 两种数值，请检查！"));
                break;
            case Rule::Date:
                // the other date columns: empty, or a date the database can hold
                if (!v.isEmpty() && !parseDate(v).isValid())
                    return fail(QStringLiteral("行的") + f.label + kDateTail);
                break;
            case Rule::None:
                break;
            }
            return true;
        });
        if (!issue.ok())
            return issue;
    }
    // Every record has a name.
    if (last >= 2 && !layout.columnOf(QStringLiteral("Name")))
        return {2, QStringLiteral("要导入的EXCEL数据中没有“姓名”栏，姓名为必填项，不能导入！")};
    return {};
}

// True when an active record already has the number; check() compares its address to enable the
// block pre-check.
bool activeNumberExists(const QString &number)
{
    return DM->scalar(kActiveSql, {number}).toInt() > 0;
}

namespace {
// A many-row insert prepared once on the personnel connection through the
// client library, its values bound straight from the sheet: texts as UTF-8,
// dates and whole numbers as they are, without a QVariant per value.
class RowsInsert {
public:
    // Takes the native MySQL handle from the Qt driver, accepting it only under either of the two
    // type names checked; otherwise nothing can be prepared and a DbError is thrown. The statement
    // is prepared once and its placeholder count must equal values.
    RowsInsert(const QString &sql, int values) : m_values(values)
    {
        const QVariant h = DM->db().driver()->handle();
        const char *type = h.typeName();
        MYSQL *conn = type && (qstrcmp(type, "MYSQL*") == 0 || qstrcmp(type, "st_mysql*") == 0)
                          ? *static_cast<MYSQL *const *>(h.constData())
                          : nullptr;
        if (!conn)
            throw DbError(QStringLiteral("数据库连接不可用，请重新连接后再试！"));
        m_stmt = mysql_stmt_init(conn);
        if (!m_stmt)
            throw DbError(QString::fromUtf8(mysql_error(conn)), int(mysql_errno(conn)), DM->currentServer());
        // The statement text goes to the server as UTF-8.
        const QByteArray text = sql.toUtf8();
        if (mysql_stmt_prepare(m_stmt, text.constData(), (unsigned long)text.size()) != 0)
            fail();
        if (mysql_stmt_param_count(m_stmt) != (unsigned long)values)
            throw DbError(QStringLiteral("插入语句的参数个数不对！"));
    }
    ~RowsInsert()
    {
        if (m_stmt)
            mysql_stmt_close(m_stmt);
    }
    RowsInsert(const RowsInsert &) = delete;
    RowsInsert &operator=(const RowsInsert &) = delete;

    int values() const { return m_values; }

    // Binds the collected values (in statement order) and runs the insert.
    void exec(std::vector<MYSQL_BIND> &binds)
    {
        if (binds.size() != size_t(m_values))
            throw DbError(QStringLiteral("插入语句的参数个数不对！"));
        if (mysql_stmt_bind_param(m_stmt, binds.data()) || mysql_stmt_execute(m_stmt))
            fail();
    }

private:
    [[noreturn]] void fail()
    {
        // as the driver reports a statement's failure
        const QSqlError e(QStringLiteral("QMYSQL: Unable to execute statement"), QString::fromUtf8(mysql_stmt_error(m_stmt)),
                          QSqlError::StatementError, QString::number(mysql_stmt_errno(m_stmt)));
        throw DbError(e, DM->currentServer());
    }
    MYSQL_STMT *m_stmt = nullptr;
    int m_values;
};

// The values of the rows of one insert, collected before they are bound.
class RowValues {
public:
    void clear()
    {
        m_binds.clear();
        m_text.clear();
        m_textAt.clear();
        m_dates.clear();
        m_ints.clear();
        m_null.clear();
    }
    // Encodes straight into m_text: space is reserved for the worst case and then cut back to what
    // was written, so "aé" takes 3 bytes. A null text adds no bytes and is flagged null.
    void text(QStringView v, bool null)
    {
        const size_t at = m_text.size();
        if (!null) {
            m_text.resize(at + size_t(m_utf8.requiredSpace(v.size())));
            char *end = m_utf8.appendToBuffer(m_text.data() + at, v);
            m_text.resize(size_t(end - m_text.data()));
        }
        add(MYSQL_TYPE_STRING, null, at, m_text.size() - at);
    }
    // An invalid date, from an empty or unparseable cell, becomes a zeroed value flagged null, so
    // the column stores NULL.
    void date(const QDate &d)
    {
        MYSQL_TIME t{};
        if (d.isValid()) {
            t.year = unsigned(d.year());
            t.month = unsigned(d.month());
            t.day = unsigned(d.day());
            t.time_type = MYSQL_TIMESTAMP_DATE;
        }
        m_dates.push_back(t);
        add(MYSQL_TYPE_DATE, !d.isValid(), m_dates.size() - 1, sizeof(MYSQL_TIME));
    }
    // Absence is stored as 0 flagged null.
    void whole(std::optional<int> n)
    {
        m_ints.push_back(n.value_or(0));
        add(MYSQL_TYPE_LONG, !n, m_ints.size() - 1, sizeof(int));
    }
    size_t size() const { return m_binds.size(); }
    // The binds pointing into the collected values (valid until the next change).
    std::vector<MYSQL_BIND> &binds()
    {
        // Pointers are set only here, after the last value is added, because earlier push_backs
        // may have moved the stores; the default case is the whole numbers. length points at
        // buffer_length, so each length is the byte count recorded by add().
        for (size_t i = 0; i < m_binds.size(); ++i) {
            MYSQL_BIND &b = m_binds[i];
            const size_t at = m_textAt[i];
            switch (b.buffer_type) {
            case MYSQL_TYPE_STRING: b.buffer = m_text.data() + at; break;
            case MYSQL_TYPE_DATE: b.buffer = &m_dates[at]; break;
            default: b.buffer = &m_ints[at]; break;
            }
            b.is_null = &m_null[i];
            b.length = &b.buffer_length;
        }
        return m_binds;
    }

private:
    // at is the value's index in its own store, or its byte offset in m_text for texts.
    void add(enum_field_types type, bool null, size_t at, size_t length)
    {
        MYSQL_BIND b{};
        b.buffer_type = type;
        b.buffer_length = (unsigned long)length;
        m_binds.push_back(b);
        m_textAt.push_back(at);
        m_null.push_back(null);
    }
    std::vector<MYSQL_BIND> m_binds;
    std::vector<size_t> m_textAt;  // per value: where in its store
    // Each element is addressable, as is_null needs a pointer per value.
    std::vector<my_bool> m_null;
    std::string m_text;
    std::vector<MYSQL_TIME> m_dates;
    std::vector<int> m_ints;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};
}

// Returns the number of data rows stored (last-1), or -1 with *error set; nothing is committed
// unless every block and the audit entry succeed.
int store(const WorkSheet &sheet, const Layout &layout, QString *error, const Progress &progress)
{
    const int last = sheet.lastRow();
    QStringList names;
    QStringList marks;
    for (const auto &c : layout.columns) {
        names << fields().at(c.second).column;
        marks << QStringLiteral("?");
    }
    QStringList counted;  // seniority columns the sheet lacks
    // A seniority column absent from the sheet is still written, counted from its start date for
    // each row.
    for (const char *c : {"gl", "bdwgl"})
        if (!layout.columnOf(QLatin1String(c))) {
            counted << QLatin1String(c);
            names << QLatin1String(c);
            marks << QStringLiteral("?");
        }
    // sflz is a literal, not a placeholder, hence the -1. Example: 10 mapped columns with gl and
    // bdwgl both missing give 13 marks and 12 values per row.
    names << QStringLiteral("sflz");
    marks << QStringLiteral("0");
    const int perRow = int(marks.size()) - 1;
    const QString rowMarks = QStringLiteral("(") + marks.join(u',') + QStringLiteral(")");
    // The start-date columns the seniorities are counted from.
    const int jobCol = layout.columnOf(QStringLiteral("JobDate"));
    const int employCol = layout.columnOf(QStringLiteral("EmployDate"));
    // A seniority column the sheet lacks is counted from its start date; empty without one.
    auto seniorityOf = [&](int r, const QString &column) -> std::optional<int> {
        const int startCol = column.compare(QLatin1String("gl"), Qt::CaseInsensitive) == 0 ? jobCol : employCol;
        const int n = Seniority::years(parseDate(startCol > 0 ? sheet.view(r, startCol).trimmed() : QStringView()),
                                       Clock::today());
        return n < 0 ? std::nullopt : std::optional<int>(n);
    };
    // Appends values in the same order as names: mapped columns first, then counted ones. A
    // non-whole number throws a message already starting with the row prefix, which the final
    // handler passes on unchanged.
    auto addRow = [&](int r, RowValues &out) {
        for (const auto &[col, fi] : layout.columns) {
            const Field &f = fields().at(fi);
            // a missing cell goes as null; a text as it stands, blanks and all
            const QStringView cell = col > 0 ? sheet.view(r, col) : QStringView();
            const QStringView v = cell.trimmed();
            switch (f.kind) {
            case Kind::Date:
                // Read trimmed, unlike texts; an unparseable date is stored as NULL.
                out.date(parseDate(v));
                break;
            case Kind::Whole: {
                int n = 0;
                if (v.isEmpty())
                    out.whole(std::nullopt);
                else if (!isWhole(v, &n))
                    throw DbError(rowPrefix(r) + QStringLiteral("行的%1不是整数型数据！").arg(f.label));
                else
                    out.whole(n);
                break;
            }
            case Kind::Text:
                out.text(cell, cell.isNull());
                break;
            }
        }
        for (const QString &c : counted)
            out.whole(seniorityOf(r, c));
    };
    // The sheet row to blame in messages; the loops keep it current.
    int row = 2;
    try {
        Audit::BulkInsert bulk;
        DbTransaction tx;
        // Rows go in blocks, one prepared insert of many rows each, prepared
        // once for the whole blocks and once for the last, shorter one; a
        // block the server refuses is stored again row by row to find the row
        // that fails (the transaction is rolled back all the same).
        constexpr int block = 200;
        // Example: for 2 rows of "(?,?,0)" this gives "insert into baseinfo (BID,Name,sflz) values
        // (?,?,0),(?,?,0)".
        auto blockSql = [&](int rows) {
            QString values;
            values.reserve(rows * (rowMarks.size() + 1));
            for (int i = 0; i < rows; ++i) {
                if (i)
                    values += u',';
                values += rowMarks;
            }
            return QStringLiteral("insert into baseinfo (%1) values %2").arg(names.join(u','), values);
        };
        // whole serves every full block, shorter the final partial one, single the row-by-row
        // retries; each stays prepared for the rest of the pass.
        std::optional<RowsInsert> whole, shorter, single;
        RowValues values;
        // Example: last = 451 holds 450 data rows: blocks 2–201 and 202–401 use whole, and 402–451
        // (50 rows) uses shorter.
        for (int from = 2; from <= last; from += block) {
            const int to = qMin(last, from + block - 1);
            values.clear();
            for (row = from; row <= to; ++row)
                addRow(row, values);
            try {
                RowsInsert *insert;
                if (to - from + 1 == block) {
                    if (!whole)
                        whole.emplace(blockSql(block), block * perRow);
                    insert = &*whole;
                } else {
                    // Only the final block can be shorter, so this is prepared at most once.
                    shorter.emplace(blockSql(to - from + 1), (to - from + 1) * perRow);
                    insert = &*shorter;
                }
                insert->exec(values.binds());
            } catch (const DbError &e) {
                // A lost connection is no fault of a row.
                if (e.isConnectionLost())
                    throw;
                if (!single)
                    single.emplace(blockSql(1), perRow);
                // The rows are retried singly in order; the first that fails throws with row
                // pointing at it. If every single row succeeds, the block's error is rethrown and
                // blamed on its first row.
                for (row = from; row <= to; ++row) {
                    values.clear();
                    addRow(row, values);
                    single->exec(values.binds());
                }
                row = from;
                throw;
            }
            // Progress reports the number of data rows done so far.
            row = to;
            if (progress)
                progress(to - 1);
        }
        // The import and its entry in the change log are kept together or not at all.
        QString why;
        // Records the row count and column list; when that fails, store returns before commit, so
        // no rows are kept.
        if (!Audit::event(Audit::Kind::Import,
                          {{QStringLiteral("rows"), last - 1}, {QStringLiteral("columns"), QJsonArray::fromStringList(names)}},
                          0, &why)) {
            if (error)
                *error = QStringLiteral("无法写入操作日志，没有导入任何数据！\n\n详细信息：") + why;
            return -1;
        }
        tx.commit();
    } catch (const DbError &e) {
        if (error) {
            const QString m = e.message();
            if (e.isConnectionLost())
                *error = QStringLiteral("导入时与数据库服务器的连接已断开，没有导入任何数据，请检查数据库服务和网络后重新导入！"
                                        "\n\n详细信息：") + e.serverText();
            else if (e.isDuplicateKey())
                *error = rowPrefix(row) + QStringLiteral("行的编号在数据库中重复，请检查！");
            else if (m.startsWith(rowPrefix(row)))
                *error = m;
            else
                *error = rowPrefix(row) + QStringLiteral("行的数据不能保存：") + m;
        }
        return -1;
    }
    // Every data row from 2 to last went in, so last-1 rows were stored.
    return last - 1;
}

}  // namespace ImportData
