/*
 * Writes grid or value lists into a one-sheet xlsx workbook through libxlsxwriter, and runs the
 * export dialogs around that writing. writeRows is the only writer. It checks the sizes against
 * the sheet limits, writes into a hidden ".part" file beside the target, records an audit entry
 * when a connection exists, and then puts the part file in place of the target. gridColumns picks
 * the columns of a grid that can be exported. writeGrid, exportList, exportDictionary and
 * exportValues all end in writeRows and share askSavePath and offerToOpen. ExportMembers takes the
 * texts for each screen from the two tables below.
 */
#include "output/exportservice.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "ground/waitcursor.h"
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <xlsxwriter.h>

namespace {

// The row limit of a worksheet. writeRows keeps one row for the caption row, so at most 1048575
// data rows fit.
const int kMaxSheetRows = 1048576;
// Text cells longer than this are cut to this length before they are written.
const int kMaxCellChars = 32767;

// The texts of one list-export screen, found by class name in ExportMembers::list. An empty
// confirm text means no question is asked.
struct Member {
    const char *screen;
    const char *noData;
    const char *confirm;
    const char *name;
};

// The shared empty-list message. It is also the fallback for a screen found in neither table.
const char kNoData[] = "表格内没有要导出的数据！";

const Member kMembers[] = {
    {"Tfrmmain", kNoData, "", "人员档案资料"},
    {"Tfrmldht", kNoData, "确实要导出劳动合同信息到EXCEL文件吗？", "劳动合同管理资料"},
    {"Tfrmgongzi", kNoData, "确实要导出工资收入信息到EXCEL文件吗？", "工资收入资料"},
    {"Tfrmqingjia", kNoData, "确实要导出请销假信息到EXCEL文件吗？", "请销假资料"},
    {"Tfrmdangfeimanage", "表格内没有要导出到EXCEL的党费缴费数据！", "确实要导出党费管理资料到EXCEL文件吗？", "党费管理资料"},
    {"Tfrmpeixun", kNoData, "确实要导出日常培训信息到EXCEL文件吗？", "日常培训信息管理资料"},
    {"Tfrmzhengjian", kNoData, "确实要导出证件信息资料到EXCEL文件吗？", "证件信息资料"},
    {"Tfrmgangwei", kNoData, "确实要导出岗位情况资料到EXCEL文件吗？", "岗位情况资料"},
    {"Tfrmgongshang", kNoData, "确实要导出工伤情况信息到EXCEL文件吗？", "工伤情况资料"},
    {"Tfrmdiaodongsearch", kNoData, "确实要导出调动信息到EXCEL文件吗？", "员工调动信息"},
    {"Tfrmlizhisearch", kNoData, "确实要导出离职信息到EXCEL文件吗？", "员工离职信息"},
    {"Tfrmlizhi_history", kNoData, "确实要导出离职历史信息到EXCEL文件吗？", "离职员工历史档案资料"},
    {"Tfrmfuzhisearch", kNoData, "确实要导出人员复职信息到EXCEL文件吗？", "员工复职信息"},
    {"TfrmBirthSearch", "表格内没有可导出的数据！", "", "生日提醒"},
    {"TfrmTXL", kNoData, "确实要导出通讯录信息到EXCEL文件吗？", "通讯录信息"},
    {"TfrmRCJS", kNoData, "确实要导出日常记事信息到EXCEL文件吗？", "日常记事资料"},
};

// The dictionary screens and their empty-list messages, looked up by dictionaryNoData.
const std::pair<const char *, const char *> kDictionaries[] = {
    {"TfrmGZSet", "表格内没有要导出的工种类型数据！"},   {"TfrmMZSet", "表格内没有要导出的民族类型数据！"},
    {"TfrmHYZKSet", "表格内没有要导出的婚姻状况数据！"}, {"TfrmZZMMSet", "表格内没有要导出的政治面貌数据！"},
    {"TfrmWHCDSet", "表格内没有要导出的文化程度数据！"}, {"TfrmSXZYSet", "表格内没有要导出的所学专业数据！"},
    {"TfrmZCSet", "表格内没有要导出的职称类型数据！"},   {"TfrmZWSet", "表格内没有要导出的职务类型数据！"},
    {"TfrmLGYYSet", "表格内没有要导出的离职原因数据！"},
};

// Turns a libxlsxwriter error code into its message text, which becomes part of the failure
// reason.
QString lxwMessage(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }

// True for the integer types. writeRows stores these as numbers, as it does Double and Float.
bool isWhole(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Linear search by class name; the first entry that matches wins.
ListExport ExportMembers::list(const QString &screenClass)
{
    for (const Member &m : kMembers)
        if (screenClass == QLatin1String(m.screen))
            return {QString::fromUtf8(m.noData), QString::fromUtf8(m.confirm), QString::fromUtf8(m.name)};
    // For an unknown screen: the generic no-data text, no confirmation question, and the proposed
    // name "导出资料".
    return {QString::fromUtf8(kNoData), {}, QStringLiteral("导出资料")};
}

QString ExportMembers::dictionaryNoData(const QString &screenClass)
{
    for (const auto &d : kDictionaries)
        if (screenClass == QLatin1String(d.first))
            return QString::fromUtf8(d.second);
    return QString::fromUtf8(kNoData);
}

bool ExportService::writeRows(const QList<ExportColumn> &columns, int rowCount, const ValueFn &value,
                              const QString &path, QString *error)
{
    // Stores the reason when the caller gave somewhere to put it, and returns false, so each check
    // below can simply return fail(...).
    auto fail = [error](const QString &m) {
        if (error)
            *error = m;
        return false;
    };
    if (columns.isEmpty())
        return fail(QStringLiteral("表格内没有要导出的字段！"));
    // 16384 is the column limit of an xlsx sheet.
    if (columns.size() > 16384)
        return fail(QStringLiteral("导出的列数超过了Excel工作表的上限，不能导出！"));
    // rowCount + 1 also counts the caption row. With kMaxSheetRows at 1048576, the largest
    // rowCount accepted is 1048575.
    if (rowCount < 0 || rowCount + 1 > kMaxSheetRows)
        return fail(QStringLiteral("导出的行数超过了Excel工作表的上限，不能导出！"));

    // Written beside the target first, so a failure never leaves a half-written workbook there.
    const QFileInfo target(path);
    // For the target "D:/x/a.xlsx" the part file is "D:/x/.~a.xlsx.part". It sits in the same
    // folder, so the final rename stays inside one directory. A part file left from an earlier run
    // is deleted first.
    const QString part = target.absolutePath() + QStringLiteral("/.~") + target.fileName() + QStringLiteral(".part");
    QFile::remove(part);
    const QByteArray partName = QFile::encodeName(part);

    // constant_memory makes libxlsxwriter flush each row once a later row is started, so rows must
    // be written in ascending order, as the loops below do. use_zip64 allows archives larger than
    // 4 GB.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(partName.constData(), &options);
    if (!wb)
        return fail(QStringLiteral("无法创建Excel文件！"));
    // A null name gives the sheet its default name.
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);

    // Four formats: the bold caption, the plain cell, the date and the date-time. Each one has a
    // thin border.
    lxw_format *head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_border(head, LXW_BORDER_THIN);
    lxw_format *cell = workbook_add_format(wb);
    format_set_border(cell, LXW_BORDER_THIN);
    lxw_format *date = workbook_add_format(wb);
    format_set_border(date, LXW_BORDER_THIN);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *stamp = workbook_add_format(wb);
    format_set_border(stamp, LXW_BORDER_THIN);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");

    // Only the first error is kept; later calls still run but cannot overwrite it. The row loop
    // stops at the next row once an error is set.
    lxw_error err = LXW_NO_ERROR;
    auto check = [&err](lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    };
    // Texts longer than the cell limit are cut. Empty texts are written as bordered blanks, not as
    // empty strings.
    auto writeText = [&](lxw_row_t r, lxw_col_t c, QString s, lxw_format *f) {
        if (s.size() > kMaxCellChars)
            s.truncate(kMaxCellChars);
        if (s.isEmpty()) {
            check(worksheet_write_blank(ws, r, c, f));
            return;
        }
        const QByteArray u = s.toUtf8();
        check(worksheet_write_string(ws, r, c, u.constData(), f));
    };

    // Widths are given in pixels; a negative width becomes 0.
    for (int c = 0; c < columns.size(); ++c)
        check(worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), uint32_t(std::max(0, columns[c].widthPx)), nullptr));
    for (int c = 0; c < columns.size(); ++c)
        writeText(0, lxw_col_t(c), columns[c].title, head);

    // The caller's data row r goes to sheet row r + 1, below the caption row.
    for (int r = 0; r < rowCount && err == LXW_NO_ERROR; ++r) {
        const lxw_row_t xr = lxw_row_t(r + 1);
        for (int c = 0; c < columns.size(); ++c) {
            const lxw_col_t xc = lxw_col_t(c);
            const QVariant v = value(r, c);
            // The checks run in this order: invalid or null values, Bool, QDate, QDateTime, whole
            // and floating numbers, byte arrays (written blank), and anything else as its toString
            // text.
            if (!v.isValid() || v.isNull()) {
                check(worksheet_write_blank(ws, xr, xc, cell));
            } else if (v.typeId() == QMetaType::Bool) {
                check(worksheet_write_boolean(ws, xr, xc, v.toBool() ? 1 : 0, cell));
            } else if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                // An invalid date, or one outside the years 1900 to 9999, is written as a blank
                // bordered cell and not as a date.
                if (d.isValid() && d.year() >= 1900 && d.year() <= 9999)
                    check(worksheet_write_datetime(ws, xr, xc, &dt, date));
                else
                    check(worksheet_write_blank(ws, xr, xc, cell));
            } else if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime t = v.toDateTime();
                const QDate d = t.date();
                // Only whole seconds are written; milliseconds are dropped.
                lxw_datetime dt{d.year(), d.month(), d.day(), t.time().hour(), t.time().minute(), double(t.time().second())};
                if (t.isValid() && d.year() >= 1900 && d.year() <= 9999)
                    check(worksheet_write_datetime(ws, xr, xc, &dt, stamp));
                else
                    check(worksheet_write_blank(ws, xr, xc, cell));
            } else if (isWhole(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                // Every numeric type is passed to the sheet as a double.
                check(worksheet_write_number(ws, xr, xc, v.toDouble(), cell));
            } else if (v.typeId() == QMetaType::QByteArray) {
                check(worksheet_write_blank(ws, xr, xc, cell));
            } else {
                writeText(xr, xc, v.toString(), cell);
            }
        }
    }
    // The workbook is closed even after a cell error, so libxlsxwriter releases it. The first cell
    // error, or else the close error, becomes the reason, and the part file is deleted.
    const lxw_error closeErr = workbook_close(wb);
    if (err != LXW_NO_ERROR || closeErr != LXW_NO_ERROR) {
        QFile::remove(part);
        return fail(QStringLiteral("Excel文件写入失败：%1").arg(lxwMessage(err != LXW_NO_ERROR ? err : closeErr)));
    }
    // No export leaves without its entry in the change log.
    if (DM && DM->isConnected()) {
        // The log entry holds the file name without its folder, the simplified captions and the
        // row count. If the entry cannot be written, the export stops and the target file is not
        // touched.
        QJsonArray titles;
        for (const ExportColumn &c : columns)
            titles.append(c.title.simplified());
        QString why;
        if (!Audit::event(Audit::Kind::Export,
                          {{QStringLiteral("file"), target.fileName()}, {QStringLiteral("columns"), titles},
                           {QStringLiteral("rows"), rowCount}},
                          0, &why)) {
            QFile::remove(part);
            return fail(QStringLiteral("无法写入操作日志，不能导出！\n\n详细信息：") + why);
        }
    }
    // The old target is removed before the rename because QFile::rename does not overwrite an
    // existing file. If it cannot be removed, the message suggests another program may have it
    // open.
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(part);
        return fail(QStringLiteral("文件“%1”无法写入，可能正被其它程序打开！").arg(path));
    }
    // If the rename fails, the part file is deleted as well.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        return fail(QStringLiteral("文件“%1”无法写入！").arg(path));
    }
    return true;
}

// A column is skipped when its field is "photo" (in any case) or when its first non-null value in
// the grid is a byte array. A column whose values are all null is kept.
QList<ExportColumn> ExportService::gridColumns(const DBGridEh *grid, int extraWidth)
{
    QList<ExportColumn> out;
    if (!grid)
        return out;
    const GridModel *m = grid->gridModel();
    for (const GridColumn &c : grid->shownColumns()) {
        // byte columns (photographs) are never exported
        bool bytes = c.field.compare(QLatin1String("photo"), Qt::CaseInsensitive) == 0;
        // Only the first non-null row decides. For a column whose values are all null, every row
        // is scanned.
        for (int r = 0; r < m->rowCount() && !bytes; ++r) {
            const QVariant v = m->value(r, c.field);
            if (v.isNull())
                continue;
            bytes = v.typeId() == QMetaType::QByteArray;
            break;
        }
        // The width is the on-screen width plus extraWidth: 30 for lists, 0 for dictionaries.
        if (!bytes)
            out.append({c.field, c.title, c.width + extraWidth});
    }
    return out;
}

// A null grid gives no columns and zero rows, so writeRows fails with the no-fields reason.
bool ExportService::writeGrid(const DBGridEh *grid, const QString &path, QString *error)
{
    const QList<ExportColumn> cols = gridColumns(grid, 30);
    const GridModel *m = grid ? grid->gridModel() : nullptr;
    return writeRows(cols, m ? m->rowCount() : 0,
                     [&](int r, int c) { return m->value(r, cols[c].field); }, path, error);
}

// The folder is created if it is missing; mkpath also succeeds when the folder already exists.
QString ExportService::exportFolder()
{
    const QString dir = AppPaths::file(QStringLiteral("Excel"));
    QDir().mkpath(dir);
    return dir;
}

// Proposes "<export folder>/<name>.xlsx". A chosen name with no suffix, such as "staff", becomes
// "staff.xlsx"; "staff.xls" keeps its suffix.
QString ExportService::askSavePath(QWidget *parent, const QString &proposedName)
{
    QString path = Dialogs::saveFile(parent, QStringLiteral("导出Excel文件"),
                                     exportFolder() + u'/' + proposedName + QStringLiteral(".xlsx"),
                                     QStringLiteral("Excel files (*.xlsx)"));
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    return path;
}

void ExportService::offerToOpen(QWidget *parent, const QString &path)
{
    if (Msg::ask(parent, QStringLiteral("提示"), QStringLiteral("数据导出成功！现在要打开查看吗？")))
        Dialogs::openExternally(path);
}

// The steps are: no-data message, optional confirmation, field check, save dialog, writing under a
// wait cursor, then the offer to open. Each early stop returns false.
bool ExportService::exportList(QWidget *parent, const DBGridEh *grid, const ListExport &member)
{
    if (!grid || grid->gridModel()->rowCount() == 0) {
        Msg::info(parent, QStringLiteral("提示"), member.noDataText);
        return false;
    }
    if (!member.confirmText.isEmpty() && !Msg::ask(parent, QStringLiteral("提示"), member.confirmText))
        return false;
    // The fields are checked before the save dialog, so the operator is not asked for a file that
    // cannot be written.
    if (gridColumns(grid, 30).isEmpty()) {
        Msg::warn(parent, QStringLiteral("提醒"), QStringLiteral("表格内没有要导出的字段！"));
        return false;
    }
    const QString path = askSavePath(parent, member.proposedName);
    if (path.isEmpty())
        return false;
    QString error;
    bool ok;
    {
        // The wait cursor lasts only for the writing scope, so the normal cursor is back before
        // any message box appears.
        WaitCursor wait;
        ok = writeGrid(grid, path, &error);
    }
    if (!ok) {
        Msg::failure(parent, error);
        return false;
    }
    offerToOpen(parent, path);
    return true;
}

// Asks no confirmation question. Only the first exportable column is written, as text, under its
// own title.
bool ExportService::exportDictionary(QWidget *parent, const DBGridEh *grid, const QString &noDataText)
{
    if (!grid || grid->gridModel()->rowCount() == 0) {
        Msg::info(parent, QStringLiteral("提示"), noDataText);
        return false;
    }
    const QList<ExportColumn> cols = gridColumns(grid, 0);
    if (cols.isEmpty()) {
        Msg::warn(parent, QStringLiteral("提醒"), QStringLiteral("表格内没有要导出的字段！"));
        return false;
    }
    QStringList values;
    const GridModel *m = grid->gridModel();
    // Each value goes through GridModel::displayText, so every cell is written as text.
    for (int r = 0; r < m->rowCount(); ++r)
        values << GridModel::displayText(m->value(r, cols.first().field));
    return exportValues(parent, cols.first().title, values, cols.first().widthPx);
}

// A single column with an empty field and width widthPx. The proposed file name is the title, and
// row r holds values[r].
bool ExportService::exportValues(QWidget *parent, const QString &title, const QStringList &values, int widthPx)
{
    const QString path = askSavePath(parent, title);
    if (path.isEmpty())
        return false;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = writeRows({ExportColumn{QString(), title, widthPx}}, values.size(),
                       [&values](int row, int) { return QVariant(values.at(row)); }, path, &error);
    }
    if (!ok) {
        Msg::failure(parent, error);
        return false;
    }
    offerToOpen(parent, path);
    return true;
}
