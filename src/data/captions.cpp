/*
 * Reads field captions from zdsz and the main grid's column layout from fieldshow through the data
 * module DM, and writes column widths and positions back. The caption functions pick old_name or
 * zd_name per row by the sg flag. The grid's columns start from a fixed built-in table, which
 * load() overlays with fieldshow rows by position. save() updates only the rows named in its
 * argument, all in one transaction.
 */
#include "data/captions.h"
#include "data/hcdata.h"
#include <QSqlQuery>

QString FieldCaption(const QString &column)
{
    // Rows are ordered by id and only the first is read, so when several zdsz rows share a column
    // the lowest id decides the caption.
    QSqlQuery q = DM->run(QStringLiteral("select zd_name, old_name, sg from zdsz where biao='baseinfo' and zd=? order by id"),
                          {column});
    if (!q.next())
        return {};
    // A nonzero sg selects old_name (value 1) and a zero sg selects zd_name (value 0), so a row
    // with sg=1 shows old_name even after zd_name was edited.
    return q.value(2).toInt() != 0 ? q.value(1).toString() : q.value(0).toString();
}

QMap<QString, QString> FieldCaptions()
{
    QMap<QString, QString> out;
    QSqlQuery q = DM->run(QStringLiteral("select zd, zd_name, old_name, sg from zdsz where biao='baseinfo' order by id"));
    while (q.next())
        out.insert(q.value(0).toString(), q.value(3).toInt() != 0 ? q.value(2).toString() : q.value(1).toString());
    return out;
}

const QList<GridColumn> &GridColumns::builtIn()
{
    // The lambda runs once, on the first call. The returned reference stays valid for the
    // program's life, and load() copies the list before changing it.
    static const QList<GridColumn> cols = [] {
        static const char *const defs[][2] = {
            {"BID", "编号"}, {"Name", "姓名"}, {"Cym", "曾用名"}, {"Sex", "性别"}, {"Nation", "民族"},
            {"BirthDate", "出生日期"}, {"NativePlace", "籍贯"}, {"Polity", "政治面貌"}, {"PolityDate", "入党团时间"},
            {"Marriage", "婚姻状况"}, {"Address", "家庭住址"}, {"Hukou", "户口所在地"}, {"Literacy", "文化程度"},
            {"Specialty", "所学专业"}, {"School", "毕业学校"}, {"Bysj", "毕业时间"}, {"CodeID", "身份证号码"},
            {"Phone1", "联系电话"}, {"Mobile", "手机号码"}, {"Email", "电子邮件"}, {"Interest", "兴趣爱好"},
            {"JobDate", "参加工作时间"}, {"gl", "工龄"}, {"EmployDate", "入本单位时间"}, {"bdwgl", "本单位工龄"},
            {"Hkgk", "户口是否挂靠"}, {"hkgksj", "户口挂靠时间"}, {"hkqcsj", "户口迁出时间"}, {"WorkType", "工种"},
            {"Department", "部门"}, {"Technical", "职称"}, {"TechnicalDate", "职称聘任时间"}, {"Business", "职务"},
            {"BusinessDate", "职务任职时间"}, {"zzdjqk", "转正定级情况"}, {"jhsyqk", "计划生育情况"},
            {"ndkhqk", "年度考核情况"}, {"Gongzi", "工资银行账号"}, {"Yiliao", "医疗保险账号"}, {"Yanglao", "养老保险账号"},
            {"Zhufang", "住房公积金账号"}, {"grjl", "个人简历"}, {"jtcy", "家庭成员"}, {"xljy", "学历教育"},
            {"jckh", "奖惩考核"}, {"gzjl", "工作经历"}, {"dah", "档案号"}};
        QList<GridColumn> cols;
        for (const auto &d : defs) {
            GridColumn c;
            // Field names are ASCII literals and titles are UTF-8 literals, hence the two
            // different conversions.
            c.field = QString::fromLatin1(d[0]);
            c.title = QString::fromUtf8(d[1]);
            // Every built-in column gets width 80; visibility stays at GridColumn's own default.
            c.width = 80;
            c.align = alignmentOf(c.field);
            cols.append(c);
        }
        return cols;
    }();
    return cols;
}

Qt::Alignment GridColumns::alignmentOf(const QString &field)
{
    static const QStringList longText = {"address", "department", "grjl", "jtcy", "xljy", "jckh", "gzjl"};
    // The field is lowercased before the lookup, so built-in names such as Address and Department
    // match the lowercase list.
    return longText.contains(field.toLower()) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
}

QList<GridColumn> GridColumns::load()
{
    QList<GridColumn> cols = builtIn();
    QSqlQuery q = DM->run(QStringLiteral("select field_name, f_name, f_width, is_show from fieldshow "
                                         "where table_name='baseinfo' order by index_id, id"));
    int i = 0;
    // Rows replace columns by position, not by field name: the i-th fieldshow row in index_id
    // order overwrites built-in column i, whatever field that column held. The built-in
    // definitions survive only past the last row.
    while (q.next()) {
        // When there are more rows than built-in columns, a default-constructed column is appended
        // and then filled from the row.
        if (i >= cols.size())
            cols.append(GridColumn{});
        GridColumn &c = cols[i];
        c.field = q.value(0).toString();
        c.title = q.value(1).toString();
        c.width = q.value(2).toInt();
        c.align = alignmentOf(c.field);
        // An is_show of 0 hides the column; any other value shows it.
        c.visible = q.value(3).toInt() != 0;
        ++i;
    }
    return cols;
}

void GridColumns::save(const QList<ColumnPlace> &places)
{
    // All updates share one transaction that is committed only after every row is written; a
    // DbError thrown by exec leaves the commit unreached.
    DbTransaction tx;
    for (const ColumnPlace &p : places)
        DM->exec(QStringLiteral("update fieldshow set f_width=?, index_id=? where field_name=? and table_name='baseinfo'"),
                 {p.width, p.position, p.field});
    tx.commit();
}

bool GridColumns::isMandatory(const QString &caption)
{
    // Both the plain captions and the forms padded with four spaces are listed because the
    // comparison is exact; any other spacing is not treated as mandatory.
    static const QStringList names = {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                      QStringLiteral("编    号"), QStringLiteral("姓    名"), QStringLiteral("性    别")};
    return names.contains(caption);
}
