/*
 * Reads the change log the server keeps, turns each entry's JSON detail into a readable line, and
 * shows the entries in a dialog with filters. OpLog::read builds a WHERE clause from a Filter with
 * positional binds and queries Audit::logDatabase() and Audit::readView(). It loads the field
 * captions once per call and passes each row's kind and JSON through describe. TfrmOplog gathers a
 * Filter from its widgets in SearchBtnClick, refills the grid from the returned entries, and
 * exports the grid as shown. OpenOperationLog and OpenRecordHistory both run one search before
 * exec, so the dialog opens filled; the latter first resolves a personnel number to one baseinfo
 * id.
 */
#include "access/oplog.h"
#include "data/clock.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "grid/dbgrid.h"
#include "ground/dateedit.h"
#include "ground/msgbox.h"
#include "output/exportservice.h"
#include "ground/waitcursor.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kTip = QStringLiteral("提示");

// Pairs a key as stored in the log with its display caption; the three tables below are scanned
// linearly by lookup.
struct Caption {
    const char *key;
    const char *text;
};
// The order here is the order kinds() returns, and so the order of the kind combo box.
const Caption kKinds[] = {
    {"insert", "新增"},    {"update", "修改"},         {"delete", "删除"},  {"login", "登录"},
    {"login_failed", "登录失败"}, {"logout", "退出"},  {"export", "导出"},  {"print", "打印"},
    {"import", "导入"},    {"restore", "数据恢复"},    {"init", "数据初始化"}, {"purge", "清理日志"},
};
const Caption kTables[] = {
    {"baseinfo", "人员档案"},   {"ldht", "劳动合同"},     {"gongzi", "工资收入"},    {"qingjia", "请销假情况"},
    {"dfgl", "党费管理"},       {"peixun", "日常培训"},   {"zhengjian", "证件资料"}, {"gangwei", "岗位情况"},
    {"gongshang", "工伤情况"},  {"personchang", "员工调动"}, {"lzda", "员工离职"},   {"fzda", "员工复职"},
    {"operator", "操作员"},     {"zdsz", "自定义项目名称"}, {"fieldshow", "主表格列显示"}, {"baseset", "其它参数"},
    {"address", "通讯录"},      {"daily", "日常记事"},    {"department_set", "部门"},
};
const Caption kItems[] = {
    {"file", "文件"}, {"columns", "字段"}, {"rows", "行数"}, {"report", "报表"},
    {"username", "用户名"}, {"tables", "数据表数"}, {"months", "保留月数"}, {"before", "早于"},
};

// Falls back to the key itself, so an unlisted kind, table or item still shows under its raw name;
// for example, looking up "foo" in kTables gives "foo".
QString lookup(const Caption *begin, const Caption *end, const QString &key)
{
    for (const Caption *c = begin; c != end; ++c)
        if (key == QLatin1String(c->key))
            return QString::fromUtf8(c->text);
    return key;
}

// Renders one JSON value of a log detail; arrays are rendered item by item and joined.
QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QStringLiteral("（空）");
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    // Uses the 'g' format with 15 significant digits, so a whole number such as 42.0 prints as
    // "42", without a fraction.
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', 15);
    case QJsonValue::String: return v.toString();
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue &x : v.toArray())
            parts << valueText(x);
        return parts.join(QStringLiteral("、"));
    }
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        if (o.contains(QStringLiteral("bytes")))  // a picture, by its size
            return o.value(QStringLiteral("bytes")).isNull()
                       ? QStringLiteral("（无）")
                       : QStringLiteral("（%1 字节）").arg(o.value(QStringLiteral("bytes")).toVariant().toLongLong());
        // Any other object is shown as its compact JSON text.
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    }
    // Reached only for a type outside the cases above, which yields an empty text.
    return {};
}

// The first item's data is empty, meaning no filter. SearchBtnClick recognises it by its text,
// because the operator box is editable and typed text carries no data.
void setupCombo(QComboBox *box, const QStringList &items)
{
    box->addItem(QStringLiteral("全部"), QString());
    for (const QString &i : items)
        box->addItem(i, i);
}
}

// Keys are ASCII, so Latin-1 conversion is enough; the result follows kKinds order.
QStringList OpLog::kinds()
{
    QStringList out;
    for (const Caption &c : kKinds)
        out << QString::fromLatin1(c.key);
    return out;
}

QString OpLog::kindCaption(const QString &kind) { return lookup(std::begin(kKinds), std::end(kKinds), kind); }
QString OpLog::tableCaption(const QString &table) { return lookup(std::begin(kTables), std::end(kTables), table); }

// Column names are lower-cased so describe can match JSON keys in any case; spaces are stripped
// from the captions. When two rows lower-case to the same column, the later row replaces the
// earlier one.
QHash<QString, QString> OpLog::fieldCaptions()
{
    QHash<QString, QString> out;
    QSqlQuery q = DM->run(QStringLiteral("select zd, zd_name from zdsz where biao='baseinfo'"));
    while (q.next())
        out.insert(q.value(0).toString().toLower(), q.value(1).toString().remove(QLatin1Char(' ')));
    return out;
}

// Invalid JSON gives an empty object and so an empty text. insert and delete list the row's
// values, update lists old-to-new pairs, and every other kind lists its items under kItems
// captions.
QString OpLog::describe(const QString &kind, const QString &json, const QHash<QString, QString> &captions)
{
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    const bool row = kind == QLatin1String("insert") || kind == QLatin1String("delete");
    const bool change = kind == QLatin1String("update");
    // Items in the order the server wrote them (the table's column order).
    QStringList keys = o.keys();
    // QJsonObject::keys() comes back sorted by name, so keys are reordered by where their quoted
    // text first appears in the raw JSON. For example, {"b":1,"a":2} yields b, then a.
    std::stable_sort(keys.begin(), keys.end(), [&json](const QString &a, const QString &b) {
        return json.indexOf(QLatin1Char('"') + a + QLatin1Char('"')) < json.indexOf(QLatin1Char('"') + b + QLatin1Char('"'));
    });
    QStringList parts;
    for (const QString &key : keys) {
        const QJsonValue value = o.value(key);
        // Row and change entries use the field caption for the lower-cased key, falling back to
        // the key; the program's own entries use kItems.
        const QString name = row || change ? captions.value(key.toLower(), key)
                                           : lookup(std::begin(kItems), std::end(kItems), key);
        if (change) {
            // An update value is read as an [old, new] array; a missing element is Undefined and
            // shows as the empty marker.
            const QJsonArray pair = value.toArray();
            parts << QStringLiteral("%1：%2 → %3").arg(name, valueText(pair.at(0)), valueText(pair.at(1)));
        } else if (row && key == QLatin1String("bulk")) {
            parts << QStringLiteral("（成批导入，各项见档案）");
        } else if (row) {
            // Null and empty-string values are skipped, so an added or deleted row shows only its
            // filled fields.
            if (!value.isNull() && !(value.isString() && value.toString().isEmpty()))
                parts << QStringLiteral("%1=%2").arg(name, valueText(value));
        } else {
            parts << QStringLiteral("%1：%2").arg(name, valueText(value));
        }
    }
    return parts.join(change ? QStringLiteral("；") : QStringLiteral("，"));
}

// Starting with "1=1" lets every condition be appended with " and ". Each bind is pushed in the
// same order as its placeholder, with limit last.
QList<OpLog::Entry> OpLog::read(const Filter &f, int limit)
{
    QStringList where{QStringLiteral("1=1")};
    QVariantList binds;
    if (f.from.isValid()) {
        where << QStringLiteral("at >= ?");
        binds << f.from.startOfDay();
    }
    if (f.to.isValid()) {
        where << QStringLiteral("at < ?");
        // The end bound is exclusive at the start of the following day, so every entry on the
        // chosen end day is included.
        binds << f.to.addDays(1).startOfDay();
    }
    if (!f.op.isEmpty()) {
        where << QStringLiteral("operator = ?");
        binds << f.op;
    }
    if (!f.kind.isEmpty()) {
        where << QStringLiteral("kind = ?");
        binds << f.kind;
    }
    if (!f.person.isEmpty()) {
        where << QStringLiteral("(bid = ? or pname like ?)");
        // One condition with two placeholders: an exact personnel number, or a name containing the
        // text.
        binds << f.person << QLatin1Char('%') + f.person + QLatin1Char('%');
    }
    if (f.pid > 0) {
        where << QStringLiteral("pid = ?");
        binds << f.pid;
    }
    if (f.afterId > 0) {
        where << QStringLiteral("id > ?");
        binds << f.afterId;
    }
    binds << limit;
    // The database and view names are formatted into the text rather than bound, because
    // identifiers cannot be placeholders. "order by id desc" puts the newest entries first before
    // the limit applies.
    QSqlQuery q = DM->run(QStringLiteral("select at, operator, host, kind, tbl, bid, pname, detail, account, row_id, pid "
                                         "from `%1`.`%2` "
                                         "where %3 order by id desc limit ?")
                              .arg(Audit::logDatabase(), Audit::readView(), where.join(QStringLiteral(" and "))),
                          binds);
    // Captions are read once per call, after the log query, and shared by all rows.
    const QHash<QString, QString> captions = fieldCaptions();
    QList<Entry> out;
    while (q.next()) {
        Entry e;
        e.at = q.value(0).toDateTime();
        e.op = q.value(1).toString();
        e.host = q.value(2).toString();
        e.kind = q.value(3).toString();
        e.table = q.value(4).toString();
        e.bid = q.value(5).toString();
        e.name = q.value(6).toString();
        e.json = q.value(7).toString();
        e.detail = describe(e.kind, e.json, captions);
        e.account = q.value(8).toString();
        e.rowId = q.value(9).toLongLong();
        e.pid = q.value(10).toInt();
        out << e;
    }
    return out;
}

// A pid above 0 turns the dialog into one person's history; personText only appears in the title
// and the disabled person box.
TfrmOplog::TfrmOplog(QWidget *parent, int pid, const QString &personText) : QDialog(parent), m_pid(pid)
{
    setObjectName(QStringLiteral("frmoplog"));
    setWindowTitle(pid > 0 ? QStringLiteral("变更记录 - %1").arg(personText) : QStringLiteral("操作日志"));
    resize(1000, 600);
    // The default range runs from one month before today to today.
    FromDate = new DateEdit(Clock::today().addMonths(-1), this);
    FromDate->setObjectName(QStringLiteral("FromDate"));
    ToDate = new DateEdit(Clock::today(), this);
    ToDate->setObjectName(QStringLiteral("ToDate"));
    OperatorBox = new QComboBox(this);
    OperatorBox->setObjectName(QStringLiteral("OperatorBox"));
    PersonEdt = new QLineEdit(this);
    PersonEdt->setObjectName(QStringLiteral("PersonEdt"));
    PersonEdt->setPlaceholderText(QStringLiteral("编号或姓名"));
    KindBox = new QComboBox(this);
    KindBox->setObjectName(QStringLiteral("KindBox"));
    KindBox->addItem(QStringLiteral("全部"), QString());
    for (const QString &k : OpLog::kinds())
        KindBox->addItem(OpLog::kindCaption(k), k);
    SearchBtn = new QPushButton(QStringLiteral("查询"), this);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    ExportBtn = new QPushButton(QStringLiteral("导出Excel"), this);
    ExportBtn->setObjectName(QStringLiteral("ExportBtn"));
    CloseBtn = new QPushButton(QStringLiteral("关闭"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CountLbl = new QLabel(this);
    CountLbl->setObjectName(QStringLiteral("CountLbl"));
    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({{QStringLiteral("at"), QStringLiteral("时间"), 150},
                           {QStringLiteral("op"), QStringLiteral("操作员"), 90},
                           {QStringLiteral("host"), QStringLiteral("工作站"), 100},
                           {QStringLiteral("kind"), QStringLiteral("类别"), 70},
                           {QStringLiteral("tbl"), QStringLiteral("数据"), 90},
                           {QStringLiteral("bid"), QStringLiteral("编号"), 70},
                           {QStringLiteral("pname"), QStringLiteral("姓名"), 70},
                           {QStringLiteral("detail"), QStringLiteral("内容"), 420}});

    auto *filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("起始日期"), this), 0, 0);
    filters->addWidget(FromDate, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("截止日期"), this), 0, 2);
    filters->addWidget(ToDate, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("类别"), this), 0, 4);
    filters->addWidget(KindBox, 0, 5);
    filters->addWidget(new QLabel(QStringLiteral("操作员"), this), 1, 0);
    filters->addWidget(OperatorBox, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("人员"), this), 1, 2);
    filters->addWidget(PersonEdt, 1, 3);
    filters->addWidget(SearchBtn, 1, 5);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CountLbl);
    buttons->addStretch();
    buttons->addWidget(ExportBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(DBGridEh1->container(), 1);
    layout->addLayout(buttons);

    // If the operator query fails, the combo box keeps only its "all" item; a name typed into the
    // editable box still filters.
    QStringList ops;
    try {
        QSqlQuery q = DM->run(QStringLiteral("select username from operator order by id"));
        while (q.next())
            ops << q.value(0).toString();
    } catch (const DbError &) {
        // the list stays empty; typing a name still filters
    }
    setupCombo(OperatorBox, ops);
    OperatorBox->setEditable(true);
    if (pid > 0) {
        // One person's whole history, whenever it was.
        FromDate->setDate(QDate(2000, 1, 1));
        PersonEdt->setEnabled(false);
        PersonEdt->setText(personText);
    }
    connect(SearchBtn, &QPushButton::clicked, this, &TfrmOplog::SearchBtnClick);
    connect(ExportBtn, &QPushButton::clicked, this, &TfrmOplog::ExportBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Refuses a start date later than the end date. Otherwise it builds the filter, reads at most
// kLimit entries and rebuilds the grid; a database error is shown and leaves the grid unchanged.
void TfrmOplog::SearchBtnClick()
{
    OpLog::Filter f;
    f.from = FromDate->date();
    f.to = ToDate->date();
    if (f.from.isValid() && f.to.isValid() && f.from > f.to) {
        Msg::info(this, kTip, QStringLiteral("起始日期不能晚于截止日期！"));
        return;
    }
    const QString op = OperatorBox->currentText().trimmed();
    // Typed or chosen text equal to the first item's text means "all", which is sent as an empty
    // operator.
    f.op = op == OperatorBox->itemText(0) ? QString() : op;
    f.kind = KindBox->currentData().toString();
    f.pid = m_pid;
    if (m_pid <= 0)
        f.person = PersonEdt->text().trimmed();
    QList<OpLog::Entry> rows;
    try {
        // The wait cursor lives only inside the try block, so it is restored whether read returns
        // or throws.
        WaitCursor wait;
        rows = OpLog::read(f, kLimit);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    GridModel *m = DBGridEh1->gridModel();
    // The model is cleared, then loaded from a zero-row query only to give it the eight column
    // names that setColumns uses. Each row is then appended under those names.
    m->clear();
    QSqlQuery shape = DM->run(QStringLiteral("select '' at, '' op, '' host, '' kind, '' tbl, '' bid, '' pname, "
                                             "'' detail limit 0"));
    m->load(shape);
    for (const OpLog::Entry &e : rows)
        m->appendRow({{QStringLiteral("at"), e.at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                      {QStringLiteral("op"), e.op},
                      {QStringLiteral("host"), e.host},
                      {QStringLiteral("kind"), OpLog::kindCaption(e.kind)},
                      {QStringLiteral("tbl"), e.table.isEmpty() ? QString() : OpLog::tableCaption(e.table)},
                      {QStringLiteral("bid"), e.bid},
                      {QStringLiteral("pname"), e.name},
                      {QStringLiteral("detail"), e.detail}});
    // Reaching kLimit means older matching entries may have been cut off, so the label asks for a
    // narrower search.
    CountLbl->setText(rows.size() >= kLimit ? QStringLiteral("共显示最近 %1 条，请缩小查询范围").arg(rows.size())
                                            : QStringLiteral("共 %1 条").arg(rows.size()));
}

void TfrmOplog::ExportBtnClick()
{
    ListExport member;
    member.noDataText = QStringLiteral("表格内没有要导出的数据！");
    member.proposedName = m_pid > 0 ? QStringLiteral("变更记录") : QStringLiteral("操作日志");
    // Exports what the grid holds, so it follows the last search's filters and captions.
    ExportService::exportList(this, DBGridEh1, member);
}

void OpenOperationLog(QWidget *parent)
{
    TfrmOplog f(parent);
    f.SearchBtnClick();
    f.exec();
}

void OpenRecordHistory(QWidget *parent, const QString &bid)
{
    int pid = 0;
    QString name;
    try {
        // Of the records with this personnel number, takes the first by ascending sflz and then
        // the highest id.
        QSqlQuery q = DM->run(QStringLiteral("select id, Name from baseinfo where BID=? order by sflz, id desc limit 1"),
                              {bid});
        if (q.next()) {
            pid = q.value(0).toInt();
            name = q.value(1).toString();
        }
    } catch (const DbError &e) {
        Msg::failure(parent, e.message());
        return;
    }
    // pid stays 0 when no row matched, and then no dialog opens.
    if (pid <= 0) {
        Msg::info(parent, kTip, QStringLiteral("没有找到该人员的档案！"));
        return;
    }
    TfrmOplog f(parent, pid, bid + QLatin1Char(' ') + name);
    f.SearchBtnClick();
    f.exec();
}
