/*
 * Builds, previews and designs the program's reports. List reports are described by ListReport
 * values from make. printList and the personnel print functions gather a ReportData table and a
 * map of object texts: field captions from zdsz, the company name from baseset, and row counts.
 * preview then loads the template, applies those texts, prepares it, writes the print to the audit
 * log and opens the preview form. The last prepared report, its template name and the last
 * designed path are kept in file-level globals, read through lastPrepared, lastTemplate and
 * lastDesigned and cleared by resetLast. When UiHooks are enabled the forms are skipped, so these
 * globals are the only outcome.
 */
#include "output/reportservice.h"
#include "data/rights.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "output/reportdesigner.h"
#include "output/reportpreview.h"
#include "output/reportstock.h"
#include "ground/waitcursor.h"
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

using namespace Report;

namespace {
// Overwritten by every previewTemplate call, even when the audit write that follows fails; it
// stays readable through lastPrepared until the next preview or resetLast.
PreparedReport g_lastPrepared;
QString g_lastTemplate;
// Full template path from the last design call, set before the designer form opens, or set alone
// when UiHooks are enabled.
QString g_lastDesigned;

// Template shared by the card, selected-row and all-row prints, lizhiHistory and DesignCard.
const QString kCard = QStringLiteral("baseinfo.rmf");
const QString kTip = QStringLiteral("提示");

// A null right leaves designRight empty, which designList treats as needing no rights check.
// countText is read only when countObject is given, so the two are passed as a pair.
ListReport make(const char *file, const char *noData, const char *right, QList<QPair<QString, QString>> captions = {},
                const char *countObject = nullptr, const char *countText = nullptr)
{
    ListReport r;
    r.templateName = QString::fromUtf8(file);
    r.noDataText = QString::fromUtf8(noData);
    r.designRight = right ? QString::fromUtf8(right) : QString();
    r.captionObjects = captions;
    if (countObject) {
        r.countObject = QString::fromUtf8(countObject);
        r.countText = QString::fromUtf8(countText);
    }
    return r;
}

const char *kNoData = "没有要打印的数据！";
// Pairs a template object name with the baseinfo field whose current caption that object should
// show.
QPair<QString, QString> cap(const char *object, const char *field) { return {QString::fromLatin1(object), QString::fromLatin1(field)}; }

// basetemp columns in table order (id aside).
const char *const kBaseTempColumns[] = {
    "Dah", "BID", "Name", "Cym", "Sex", "Nation", "BirthDate", "Polity", "PolityDate", "Marriage", "NativePlace",
    "Address", "Interest", "Literacy", "Specialty", "School", "Bysj", "CodeID", "WorkType", "Technical", "Business",
    "Department", "JobDate", "gl", "EmployDate", "bdwgl", "Yanglao", "Yiliao", "Zhufang", "Phone1", "Mobile", "Email",
    "Zzdjqk", "Jhsyqk", "Ndkhqk", "grjl", "jtcy", "xljy", "jckh", "gzjl", "Photo", "P_Type", "Hukou", "Hkgk",
    "Hkgksj", "Hkqcsj", "BusinessDate", "TechnicalDate", "Gongzi", "sflz", "regdate", "reguser", "back1", "back2",
    "back3", "back4"};

// Converts a grid value into what the basetemp insert binds. Invalid or null values become a null
// QVariant, gl and bdwgl become integers, and sflz becomes strictly 0 or 1, so 5 becomes 1. Photo
// becomes raw bytes, and dates are stored as yyyy-MM-dd text.
QVariant baseTempValue(const QString &column, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (column == QLatin1String("gl") || column == QLatin1String("bdwgl"))
        return v.toInt();
    if (column == QLatin1String("sflz"))
        return v.toInt() != 0 ? 1 : 0;
    if (column == QLatin1String("Photo"))
        return v.toByteArray();
    // A QDateTime goes through toDate, so its time of day is dropped.
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

void showDamaged(QWidget *parent, const QString &name, const QString &why)
{
    Msg::error(parent, QStringLiteral("报表文件错误"),
               QStringLiteral("报表文件“%1”已损坏或不是本系统的报表模板，无法使用。\n%2").arg(name, why));
}
}  // namespace

namespace Reports {

// In each cap pair the second entry is a baseinfo field name; printList matches it
// case-insensitively against zdsz.zd to fill the first entry, a template object.
ListReport ldht() { return make("ldht.rmf", kNoData, "hetong_edit_report", {cap("Meo_Indate", "EmployDate")}); }
ListReport gongzi()
{
    return make("gongzi.rmf", kNoData, "gongzi_edit_report", {cap("Meo_Indate", "EmployDate"), cap("Meo_Dept1", "Department")});
}
ListReport qingjia()
{
    return make("qingjia.rmf", kNoData, "qingjia_edit_report", {cap("Meo_Dept1", "Department"), cap("Meo_Rbdwsj", "EmployDate")});
}
ListReport dangfei()
{
    return make("dangfei.rmf", "表格内没有要打印的党费缴费数据！", "dangfei_edit_report",
                {cap("Meo_Indate", "EmployDate"), cap("Meo_Dept1", "Department")});
}
ListReport peixun()
{
    return make("peixun.rmf", kNoData, "pexun_edit_report", {cap("Meo_Dept1", "Department"), cap("Meo_rbdwsj", "EmployDate")});
}
ListReport zhengjian() { return make("zhengjian.rmf", kNoData, "zhengjian_edit_report"); }
ListReport gangwei() { return make("gangwei.rmf", kNoData, "gangwei_edit_report", {cap("Meo_Indate", "EmployDate")}); }
ListReport gongshang()
{
    return make("gongshang.rmf", kNoData, "gongshang_edit_report", {cap("Meo_Indate", "EmployDate"), cap("Meo_Dept1", "Department")});
}
ListReport diaodong() { return make("diaodong.rmf", kNoData, "diaodongsearch_edit_report"); }
ListReport lizhi() { return make("lizhi.rmf", kNoData, "lizhisearch_edit_report"); }
ListReport fuzhi() { return make("fuzhi.rmf", kNoData, "fuzhisearch_edit_report"); }
// These three reports have no design right and write a count line into Meo_hj: the prefix text
// followed by the number of rows.
ListReport birthalert()
{
    return make("birthalert.rmf", "表格内没有要打印的人员生日提醒资料！", nullptr, {}, "Meo_hj", "生日提醒人员数：");
}
ListReport txl() { return make("txl.rmf", kNoData, nullptr, {}, "Meo_hj", "人员数："); }
ListReport rcjs() { return make("rcjs.rmf", kNoData, nullptr, {}, "Meo_hj", "记录数："); }
// Reuses the card template with all card captions, and fixes the Memo6 heading for the
// resigned-staff history.
ListReport lizhiHistory()
{
    ListReport r = make("baseinfo.rmf", kNoData, "lizhihistory_edit_report", cardCaptionObjects());
    r.fixedTexts.insert(QStringLiteral("Memo6"), QStringLiteral("离职人员历史档案信息表"));
    return r;
}

QString templatePath(const QString &templateName) { return AppPaths::file(QStringLiteral("report/") + templateName); }
QString missingTitle() { return QStringLiteral("报表文件丢失"); }
QString missingText(const QString &templateName)
{
    return QStringLiteral("找不到报表文件“%1”，重新安装软件可能会解决问题。").arg(templateName);
}

// Checks only that the file exists; whether it parses is left to loadTemplate.
bool checkTemplate(QWidget *parent, const QString &templateName)
{
    if (QFileInfo(templatePath(templateName)).isFile())
        return true;
    Msg::warn(parent, missingTitle(), missingText(templateName));
    return false;
}

// A missing file gets the missing-file warning and an unparsable one gets the damaged-file error;
// both return false.
bool loadTemplate(QWidget *parent, const QString &templateName, ReportTemplate *out)
{
    if (!checkTemplate(parent, templateName))
        return false;
    QString error;
    if (!ReportTemplate::load(templatePath(templateName), out, &error)) {
        showDamaged(parent, templateName, error);
        return false;
    }
    return true;
}

bool preview(QWidget *parent, const QString &templateName, const ReportData &data, const QMap<QString, QString> &namedTexts)
{
    ReportTemplate t;
    if (!loadTemplate(parent, templateName, &t))
        return false;
    return previewTemplate(parent, t, templateName, data, namedTexts);
}

// t is taken by value, so applyNamedTexts changes only this copy and never the caller's template.
bool previewTemplate(QWidget *parent, ReportTemplate t, const QString &name, const ReportData &data,
                     const QMap<QString, QString> &namedTexts)
{
    applyNamedTexts(t, namedTexts);
    {
        WaitCursor wait;
        // Preparation runs before the audit write, so a refused print still leaves g_lastPrepared
        // and g_lastTemplate updated.
        g_lastPrepared = prepare(t, data);
        g_lastTemplate = name;
    }
    // What goes to paper is in the change log (the preview prints).
    QString why;
    // The print is logged only while a database is connected. With no DM or no connection the
    // preview goes ahead unlogged. A failed log write shows the error and refuses the preview.
    if (DM && DM->isConnected() &&
        !Audit::event(Audit::Kind::Print, {{QStringLiteral("report"), name}, {QStringLiteral("rows"), data.count()}},
                      0, &why)) {
        Msg::error(parent, kTip, QStringLiteral("无法写入操作日志，不能打印！\n\n详细信息：") + why);
        return false;
    }
    // With UiHooks enabled, preparation and logging still happen but no dialog opens, and the call
    // reports success.
    if (UiHooks::enabled())
        return true;
    TRMPreviewForm form(g_lastPrepared, parent);
    // The form receives the filled template and data as well as the prepared pages.
    form.setSource(t, data);
    form.exec();
    return true;
}

// The template is loaded only to validate it; the designer form is given the path and opens the
// file itself.
bool design(QWidget *parent, const QString &templateName)
{
    ReportTemplate t;
    if (!loadTemplate(parent, templateName, &t))
        return false;
    g_lastDesigned = templatePath(templateName);
    if (UiHooks::enabled())
        return true;
    TRMDesignerForm form(templatePath(templateName), parent);
    form.exec();
    return true;
}

// Steps run in order: the no-data message (an empty table returns false before the template is
// checked), the template check, the caption read, the count line, the company name, then preview.
bool printList(QWidget *parent, const ListReport &r, const ReportData &data)
{
    if (data.count() == 0) {
        Msg::info(parent, kTip, r.noDataText);
        return false;
    }
    if (!checkTemplate(parent, r.templateName))
        return false;
    // Starts from fixedTexts, so the captions, count and company inserted later replace any fixed
    // text with the same key.
    QMap<QString, QString> texts = r.fixedTexts;
    try {
        QMap<QString, QString> captions;
        if (!r.captionObjects.isEmpty()) {
            // One read of the captions for all objects.
            QSqlQuery q = DM->run(QStringLiteral("select zd, zd_name, old_name, sg from zdsz where biao='baseinfo'"));
            QMap<QString, QString> byField;
            while (q.next())
                byField.insert(q.value(0).toString().toLower(), q.value(3).toInt() != 0 ? q.value(2).toString() : q.value(1).toString());
            // Objects whose field has no zdsz row keep the template's own text.
            for (const auto &c : r.captionObjects)
                if (byField.contains(c.second.toLower()))
                    texts.insert(c.first, byField.value(c.second.toLower()));
        }
    } catch (const DbError &e) {
        Msg::failure(parent, e.message());
        return false;
    }
    if (!r.countObject.isEmpty())
        texts.insert(r.countObject, r.countText + QString::number(data.count()));
    // companyName returns empty on a database error, so both objects are blanked instead of the
    // print stopping.
    const QString company = companyName();
    texts.insert(QStringLiteral("Meo_Company"), company);
    texts.insert(QStringLiteral("Meo_Title"), company);
    return preview(parent, r.templateName, data, texts);
}

bool printList(QWidget *parent, const ListReport &r, const DBGridEh *grid)
{
    // A null grid gives an empty table, which leads to the no-data message.
    return printList(parent, r, grid ? ReportData::fromModel(grid->gridModel()) : ReportData());
}

// The file is checked before rights, so a missing template is reported without a rights prompt.
bool designList(QWidget *parent, const ListReport &r)
{
    if (!checkTemplate(parent, r.templateName))
        return false;
    if (!r.designRight.isEmpty() && !Rights::check(r.designRight, parent))
        return false;
    return design(parent, r.templateName);
}

// Uses the same rule as printList: old_name when sg is nonzero, else zd_name. Returns an empty
// string when the field has no row.
QString caption(const QString &field)
{
    QSqlQuery q = DM->run(QStringLiteral("select zd_name, old_name, sg from zdsz where biao='baseinfo' and zd=?"), {field});
    if (!q.next())
        return {};
    return q.value(2).toInt() != 0 ? q.value(1).toString() : q.value(0).toString();
}

// Built once on first use; the list feeds a map, so its order does not affect the result.
const QList<QPair<QString, QString>> &cardCaptionObjects()
{
    static const QList<QPair<QString, QString>> list = {
        cap("Meo_Cym", "Cym"), cap("Meo_Csny", "BirthDate"), cap("Meo_NativePlace", "NativePlace"),
        cap("Meo_Nation", "Nation"), cap("Meo_Polity", "Polity"), cap("Meo_PolityDate", "PolityDate"),
        cap("Meo_Marriage", "Marriage"), cap("Meo_Literacy", "Literacy"), cap("Meo_Phone", "Phone1"),
        cap("Meo_Mobile", "Mobile"), cap("Meo_Address", "Address"), cap("Meo_Hukou", "Hukou"),
        cap("Meo_CodeID", "CodeID"), cap("Meo_School", "School"), cap("Meo_Bysj", "Bysj"),
        cap("Meo_JobDate", "JobDate"), cap("Meo_Email", "Email"), cap("Meo_Interest", "Interest"),
        cap("Meo_EmployDate", "EmployDate"), cap("Meo_Dah", "Dah"), cap("Meo_Department", "Department"),
        cap("Meo_Technical", "Technical"), cap("Meo_TechnicalDate", "TechnicalDate"), cap("Meo_Business", "Business"),
        cap("Meo_BusinessDate", "BusinessDate"), cap("Meo_WorkType", "WorkType"), cap("Meo_Hkgk", "Hkgk"),
        cap("Meo_Specialty", "Specialty"), cap("Meo_Hkgksj", "Hkgksj"), cap("Meo_Hkqcsj", "Hkqcsj"),
        cap("Meo_Zzdjqk", "Zzdjqk"), cap("Meo_Jhsyqk", "Jhsyqk"), cap("Meo_Ndkhqk", "Ndkhqk"),
        cap("Meo_Gongzi", "Gongzi"), cap("Meo_Zhufang", "Zhufang"), cap("Meo_Yanglao", "Yanglao"),
        cap("Meo_Yiliao", "Yiliao"), cap("Meo_grjl", "grjl"), cap("Meo_jtcy", "jtcy"), cap("Meo_xljy", "xljy"),
        cap("Meo_jckh", "jckh"), cap("Meo_gzjl", "gzjl")};
    return list;
}

// DbError from DM->run is not caught here; PrintAllRows, PrintSelectedRows and PrintCard catch it
// through cardTexts.
QMap<QString, QString> cardCaptionTexts()
{
    QSqlQuery q = DM->run(QStringLiteral("select zd, zd_name, old_name, sg from zdsz where biao='baseinfo'"));
    QMap<QString, QString> byField;
    while (q.next())
        byField.insert(q.value(0).toString().toLower(), q.value(3).toInt() != 0 ? q.value(2).toString() : q.value(1).toString());
    QMap<QString, QString> out;
    for (const auto &c : cardCaptionObjects())
        if (byField.contains(c.second.toLower()))
            out.insert(c.first, byField.value(c.second.toLower()));
    return out;
}

// Reads the first baseset row by id from the temp database; no row or any DbError yields an empty
// name.
QString companyName()
{
    try {
        TempDb t;
        QSqlQuery q = t.run(QStringLiteral("select Title from baseset order by id limit 1"));
        return q.next() ? q.value(0).toString() : QString();
    } catch (const DbError &) {
        return {};
    }
}

// The company name replaces any caption stored under Meo_Title.
QMap<QString, QString> cardTexts()
{
    QMap<QString, QString> texts = cardCaptionTexts();
    texts.insert(QStringLiteral("Meo_Title"), companyName());
    return texts;
}

const PreparedReport &lastPrepared() { return g_lastPrepared; }
QString lastTemplate() { return g_lastTemplate; }
QString lastDesigned() { return g_lastDesigned; }
// Clears all three remembered values, so lastPrepared then has no pages.
void resetLast()
{
    g_lastPrepared = PreparedReport();
    g_lastTemplate.clear();
    g_lastDesigned.clear();
}

}  // namespace Reports

// Replaces basetemp's contents with the given model rows, inserting one row per entry of rows in
// list order and leaving id to the table. All of this runs in one transaction: any exception rolls
// back and is rethrown, so basetemp keeps its old rows. Throws DbError if the temp database cannot
// open or the commit fails.
void FillBaseTemp(const GridModel *model, const QList<int> &rows)
{
    QStringList cols, marks;
    for (const char *c : kBaseTempColumns) {
        cols << QString::fromLatin1(c);
        marks << QStringLiteral("?");
    }
    // Produces, for example, insert into basetemp (Dah,BID,Name,…) values (?,?,?,…), with one
    // placeholder for each listed column.
    const QString insert = QStringLiteral("insert into basetemp (%1) values (%2)").arg(cols.join(','), marks.join(','));
    TempDb t;
    if (!t.isOpen())
        throw DbError(t.db().lastError().text());
    QSqlDatabase db = t.db();
    db.transaction();
    try {
        t.run(QStringLiteral("delete from basetemp"));
        for (int r : rows) {
            QVariantList binds;
            for (const QString &c : cols)
                binds << baseTempValue(c, model->value(r, c));
            t.run(insert, binds);
        }
        if (!db.commit())
            throw DbError(db.lastError().text());
    } catch (...) {
        db.rollback();
        throw;
    }
}

namespace {
// Rows to print, the card template (unless a table is printed), printinfo.
bool personnelListReady(QWidget *parent, const DBGridEh *grid, bool card = true)
{
    // Tests for a null grid, then a null model, then an empty model, all giving the same message.
    if (!grid || !grid->gridModel() || grid->gridModel()->rowCount() == 0) {
        Msg::info(parent, kTip, QStringLiteral("表格内没有可打印的人员数据！"));
        return false;
    }
    // card is false for the shown-list print, whose template is built in memory rather than read
    // from a file.
    if (card && !Reports::checkTemplate(parent, kCard))
        return false;
    // The printinfo right is checked last, after the data and the template.
    return Rights::check(QStringLiteral("printinfo"), parent);
}
}  // namespace

void PrintAllRows(QWidget *parent, const DBGridEh *grid, const QMap<QString, QString> &extraTexts)
{
    if (!personnelListReady(parent, grid))
        return;
    QMap<QString, QString> texts;
    try {
        texts = Reports::cardTexts();
        // Caller texts override card texts that have the same key.
        texts.insert(extraTexts);
    } catch (const DbError &e) {
        Msg::failure(parent, e.message());
        return;
    }
    Reports::preview(parent, kCard, ReportData::fromModel(grid->gridModel()), texts);
}

void PrintSelectedRows(QWidget *parent, const DBGridEh *grid, const QMap<QString, QString> &extraTexts)
{
    if (!personnelListReady(parent, grid))
        return;
    const QList<int> rows = grid->selectedRows();
    if (rows.isEmpty()) {
        Msg::warn(parent, kTip, QStringLiteral("请在表格内选择要打印的行！"));
        return;
    }
    ReportData data;
    QMap<QString, QString> texts;
    try {
        WaitCursor wait;
        // Selected rows go through basetemp rather than fromModel, so the card receives the
        // converted values from baseTempValue.
        FillBaseTemp(grid->gridModel(), rows);
        texts = Reports::cardTexts();
        texts.insert(extraTexts);
        TempDb t;
        // Read back ordered by id after FillBaseTemp has committed.
        QSqlQuery q = t.run(QStringLiteral("select * from basetemp order by id"));
        data = ReportData::fromQuery(q);
    } catch (const DbError &e) {
        Msg::failure(parent, e.message());
        return;
    }
    Reports::preview(parent, kCard, data, texts);
}

void PrintCard(QWidget *parent, const QString &bid)
{
    if (!Reports::checkTemplate(parent, kCard))
        return;
    ReportData data;
    QMap<QString, QString> texts;
    try {
        WaitCursor wait;
        texts = Reports::cardTexts();
        // The bid is trimmed, and only rows with sflz 0 match. No match passes an empty table to
        // preview, with no no-data message.
        QSqlQuery q = DM->run(QStringLiteral("select * from baseinfo where bid=? and sflz=0"), {bid.trimmed()});
        data = ReportData::fromQuery(q);
    } catch (const DbError &e) {
        Msg::failure(parent, e.message());
        return;
    }
    Reports::preview(parent, kCard, data, texts);
}

QString ShownListTitle() { return QStringLiteral("员工信息列表"); }

void PrintShownList(QWidget *parent, const DBGridEh *grid)
{
    if (!personnelListReady(parent, grid, false))
        return;
    QList<ReportStock::TableColumn> cols;
    for (const GridColumn &c : grid->shownColumns()) {
        // Maps right alignment to 2, horizontal centre to 1 and anything else to 0; for example
        // AlignRight|AlignVCenter gives 2.
        const Qt::Alignment h = c.align & Qt::AlignHorizontal_Mask;
        cols.append({c.field, c.title.trimmed(), h & Qt::AlignRight ? 2 : h & Qt::AlignHCenter ? 1 : 0});
    }
    const ReportData data = ReportData::fromModel(grid->gridModel());
    // Columns follow the grid's shown columns in their shown order, with trimmed titles.
    const ReportTemplate t = ReportStock::table(ShownListTitle(), cols, data);
    // Only Meo_Company is filled; the heading comes from the fixed list title.
    Reports::previewTemplate(parent, t, ShownListTitle(), data, {{QStringLiteral("Meo_Company"), Reports::companyName()}});
}

// The template's existence is checked before the modify_edit_report right.
void DesignCard(QWidget *parent)
{
    if (!Reports::checkTemplate(parent, kCard))
        return;
    if (!Rights::check(QStringLiteral("modify_edit_report"), parent))
        return;
    Reports::design(parent, kCard);
}
