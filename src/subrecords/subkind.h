#pragma once
// The description of one member of the list/entry/search family: its table,
// grid columns, entry boxes, checks, search items, reminders and texts. The
// screens in subforms.h are written once and read everything from here.
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "output/reportservice.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// Kinds are written as brace-initialised tables that name only what differs;
// each file that writes one silences the warning about omitted members for
// itself alone (a pragma below its includes).

namespace Sub {

enum class Box {
    Text,     // one-line text
    DateText, // text box holding a date, checked and rewritten as yyyy-MM-dd when left
    Picker,   // date picker
    Amount,   // digits and one decimal point; empty becomes "0" when left
    Count,    // digits only; empty becomes "0" when left
    Combo,    // drop-down list of fixed items (typing allowed when the field is editable)
    Memo,     // several lines of text
    Display,  // read-only, filled by the look-up, the picker or the list row
};

struct Field {
    QString control;          // objectName of the box ("StartDateEdt")
    QString label;            // label text
    Box box = Box::Text;
    QString column;           // column written on save; empty: not stored
    QString person;           // baseinfo column the look-up and the picker fill it from
    QString listField;        // list field that fills it in edit mode (default: column, else person)
    QString labelName;        // objectName of the label when it has one
    QString captionOf;        // baseinfo field whose caption replaces the label text
    bool right = false;       // beside the previous box instead of on a row of its own
    bool wide = false;        // spans the whole row
    bool calendar = false;    // DateText: a button beside the box drops down a calendar
    bool keepOnEdit = false;  // edit mode: an empty or invalid box keeps the stored value
    bool keepOnReset = false; // add mode: keeps its value for the next entry
    QString initial;          // text on opening and after each save in add mode
    int dayOffset = 0;        // Picker: days from today on opening and after each save in add mode
    QStringList items;        // Combo
    bool editable = false;    // Combo: accepts typed text too
    int maxLength = 0;        // 0: no limit set here
    QString source() const { return !listField.isEmpty() ? listField : (!column.isEmpty() ? column : person); }
};

// One check of the save, in order; a failing check shows its message and
// puts the focus on its box.
struct Check {
    enum Kind { IdGiven, Match, Required, NonZero, NoQuote } kind;
    QString control;  // the box tested (focus target); IdGiven and Match use IDEdt
    QString title;
    QString text;
    Msg::Icon icon = Msg::Icon::Information;
};

struct SearchItem {
    enum Kind { Text, Date, Number, Choice } kind;
    QString caption;
    QString column;        // qualified column ("ldht.BID")
    QStringList choices;   // Choice
};

struct Reminder {
    QString name;      // menu item objectName ("N1")
    QString caption;
    QString column;    // qualified date column tested against the window
    QString extra;     // further condition (fixed text) or empty
    QString none;      // message when nothing falls due
};

struct ToolItem {
    QString name;      // objectName; "|" is a separator
    QString caption;
    QString hint;
};

struct Kind {
    QString table;                  // "ldht"
    QString listClass, entryClass, searchClass;
    QString listCaption;            // "劳动合同管理"
    QString addCaption, editCaption;
    QString searchCaption = QStringLiteral("查询系统");
    QString searchGroup;
    QString rightPrefix;            // list commands: prefix + _add, _edit, _delete, _edit_report; empty: none asked
    QList<ToolItem> toolbar;
    QString gridHint = QStringLiteral("双击修改，点击列头进行排序");
    QList<GridColumn> columns;
    QList<QPair<QString, QString>> columnCaptions;  // grid field <- caption of this baseinfo field
    QString footerTextField = QStringLiteral("BID");
    QString footerText = QStringLiteral("合计:");
    QString countField = QStringLiteral("Name");
    QString sumField;               // footer with the sum of the shown rows
    QString select;                 // the list's column list, ending with the table's id
    bool linked = true;             // joined with baseinfo on BID; false: the table alone
    QString baseCondition;          // fixed condition of every statement of the list (fixed text)
    bool lookupActiveOnly = false;  // look-up on leaving IDEdt only finds active employees
    bool addInTransaction = true;   // false: an add is its one insert statement
    QString pickerBeside;           // not linked: the box beside which the personnel picker button sits
    QString pickerName = QStringLiteral("SearchBtn"), pickerHint;
    QString firstFocus;             // box focused on opening in add mode and after each add (default: the first)
    QList<Field> fields;            // boxes after IDEdt/NameEdt (or all boxes when not linked)
    QList<Check> checks;
    QString saveName = QStringLiteral("SureBtn"), saveCaption = QStringLiteral("确定(&O)");
    QString cancelName = QStringLiteral("CancelBtn"), cancelCaption = QStringLiteral("取消(&C)");
    QString dateMessage = QStringLiteral("请输入正确的日期格式！如：2008-08-08");
    QString amountMessage;          // shown when an amount box is left with no number; empty: checked on save only
    QList<SearchItem> search;
    QString numberBox = QStringLiteral("QjtsEdt");  // objectName of the number box of Number items
    QString numberInitial;          // its text on showing and when left empty; empty: none
    QString alertButton;            // drop-down button holding the reminders; empty: none
    QString alertDays;              // column of the shared settings row with the days ahead
    QList<Reminder> reminders;
    QString noEdit, noDelete;       // empty-list messages
    QString askDelete;              // "%1" (when present) = the row's name
    QString added, edited;          // success messages
    QString addedTitle = QStringLiteral("提示"), editedTitle = QStringLiteral("提示");
    QString nameField = QStringLiteral("Name");  // the row's name in the delete question
    QList<QPair<QString, Check>> keyRefusals;   // unique key of the table -> the message of its refusal
    std::function<ListReport()> report;
};

// The toolbar of a list with add, edit and delete and no reminders.
QList<ToolItem> plainToolbar();
// The toolbar of a change list: delete, find, export and print only.
QList<ToolItem> changeListToolbar();

// A typed date as the date boxes read it ("2008-8-8", "2008/08/08",
// "20080808", "2008年8月8日"); invalid QDate when the text is no date.
QDate parseDateText(const QString &text);
// The reminder window [today, today + days] with both ends included.
struct Window {
    QDate from, to;
};
Window window(const QDate &today, int days);
// Days ahead from the shared settings row (column of the kind). Throws DbError.
int alertDays(const QString &column);

// The list statement: the kind's columns, its join, an optional condition.
QString listSql(const Kind &k, const QString &condition = {});
// The counts of rows whose reminder falls in the window (each reminder's own
// condition), in the kind's order, read in one statement. Throws DbError.
QList<int> reminderCounts(const Kind &k, const Window &w);
}  // namespace Sub
