/*
 * Builds the description of the daily-notes screens as one Kind: it copies the shared tool-list
 * base, then sets the table, the three screen classes, captions, grid columns, entry fields, a
 * required-title check, search items, messages and the report. SubKinds::rcjs builds that Kind on
 * its first call, keeps it in a function-local static and returns a reference to it.
 */
#include "tools/rcjs.h"
#include "tools/txl.h"

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
Kind makeRcjs()
{
    // Starting from toolList() brings in the toolbar, save and cancel buttons and the success
    // texts, so only what differs for the daily notes is assigned below.
    Kind k = SubKinds::toolList();
    k.table = QStringLiteral("daily");
    k.listClass = QStringLiteral("TfrmRCJS");
    k.entryClass = QStringLiteral("Tfrmrcjs_add");
    k.searchClass = QStringLiteral("Tfrmrcjs_search");
    k.listCaption = QStringLiteral("日常记事");
    k.addCaption = QStringLiteral("新增日常记事");
    k.editCaption = QStringLiteral("修改日常记事");
    k.searchGroup = QStringLiteral("日常记事信息查询");
    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    // The memo column alone uses the left alignment L; the other three are centred.
    k.columns = {{"dailydate", "记事日期", 90, true, C}, {"dailytype", "类别", 120, true, C},
                 {"dailytitle", "标题", 150, true, C},   {"memo", "内容", 260, true, L}};
    k.footerTextField = QStringLiteral("dailydate");
    k.countField = QStringLiteral("dailytype");
    k.nameField = QStringLiteral("dailytitle");
    k.select = QStringLiteral("dailydate,dailytype,dailytitle,memo,id");
    // Focus starts on the type box Edtleibie, not on the date picker that comes first in fields.
    k.firstFocus = QStringLiteral("Edtleibie");

    Field date{"DTjsrq", "记事日期", Box::Picker, "DailyDate"};
    date.listField = QStringLiteral("dailydate");
    // Only the date field sets keepOnReset.
    date.keepOnReset = true;
    Field type{"Edtleibie", "类        别", Box::Text, "DailyType"};
    type.listField = QStringLiteral("dailytype");
    Field title{"Edtbiaoti", "标        题", Box::Text, "DailyTitle"};
    title.listField = QStringLiteral("dailytitle");
    Field memo{"Edtnerong", "内        容", Box::Memo, "Memo"};
    memo.listField = QStringLiteral("memo");
    k.fields = {date, type, title, memo};

    // The title is the only required input; the check names the box by its widget name Edtbiaoti,
    // the same name given to the title field.
    k.checks = {{Check::Required, "Edtbiaoti", "提示", "请填写标题！"}};
    k.search = {{SearchItem::Date, "记事日期", "DailyDate"}, {SearchItem::Text, "类别", "DailyType"},
                {SearchItem::Text, "标题", "DailyTitle"},    {SearchItem::Text, "内容", "Memo"}};
    k.noEdit = QStringLiteral("表格内没有要修改的日常记事数据！");
    k.noDelete = QStringLiteral("表格内没有要删除的日常记事数据！");
    k.askDelete = QStringLiteral("确实要删除选中的这条日常记事数据吗？");
    k.report = [] { return Reports::rcjs(); };
    return k;
}
}  // namespace

const Kind &SubKinds::rcjs()
{
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation thread-safe.
    static const Kind k = makeRcjs();
    return k;
}
