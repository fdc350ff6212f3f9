/*
 * Implements the generic list, entry and search dialogs, all driven by a Sub::Kind table, plus
 * helpers that build list SQL, reminder windows and reminder counts. The list builds its toolbar
 * and grid from the kind and loads its rows on first show. It keeps the last condition and binds,
 * so reload, rowGone and the filter line reuse them. The list opens the entry dialog modally for
 * add or edit. On edit, the entry fills its boxes from the current grid row and saves through
 * RowEdit; on add, it inserts through SubStore. On both paths collectForWrite runs first and
 * beforeWrite runs inside the write. The search dialog turns one chosen item into a bound
 * condition and hands it to the list's loadList.
 */
#include "subrecords/subforms.h"
#include "data/clock.h"
#include "data/likepattern.h"
#include "ground/enterkey.h"
#include "ground/dateedit.h"
#include "ground/listkeys.h"
#include "ground/toolicons.h"
#include "data/rights.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "ground/uiutil.h"
#include "data/hcdata.h"
#include "output/exportservice.h"
#include "output/reportservice.h"
#include "records/recordrules.h"
#include "subrecords/substore.h"
#include "data/editscreen.h"
#include "ground/waitcursor.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSqlRecord>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPlainTextEdit>
#include <QWidgetAction>
#include <memory>
#include <optional>

using namespace Sub;

namespace {
const QString kTip = QStringLiteral("提示");
// Shown by rowGone, which a delete reaches when it affects no row and an edit reaches when RowEdit
// reports the row missing.
const QString kGone = QStringLiteral("这条记录已不存在，可能已被其它工作站删除。列表将重新载入。");

// Null or invalid values give an empty text. Dates and datetimes give yyyy-MM-dd with any time
// dropped, and anything else gives its toString.
QString dateText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// Doubles always show two decimals; for example, 12.5 shows as 12.50. Other values go through
// dateText.
QString boxText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 2);
    return dateText(v);
}

// A money amount the DECIMAL(12,2) columns hold: at most ten digits before the point.
bool isAmount(const QString &t)
{
    // Accepts 1234567890.5, 7. and .5, but rejects 12345678901 (eleven digits before the point),
    // 1.2.3 and the empty text. Callers treat an empty box separately before they call this.
    static const QRegularExpression re(QStringLiteral("^\\d{1,10}(\\.\\d*)?$|^\\.\\d+$"));
    return re.match(t).hasMatch();
}
}  // namespace

// ---------------------------------------------------------------------------
// Shared pieces of the kinds
// ---------------------------------------------------------------------------

QDate Sub::parseDateText(const QString &text) { return DateEdit::parse(text); }

// Every name here except the separators matches an entry in the handler table of the TSubListForm
// constructor, so each button gets connected.
QList<ToolItem> Sub::plainToolbar()
{
    return {{"|", {}, {}},                {"AddBtn", "新增", {}},       {"EditBtn", "修改", {}},
            {"DeleteBtn", "删除", {}},    {"|", {}, {}},                {"SearchBtn", "查找", {}},
            {"RefreshBtn", "刷新", {}},   {"ExportBtn", "导出Excel", {}}, {"|", {}, {}},
            {"PrintBtn", "报表打印", {}}, {"PrintEditBtn", "报表设计", {}}, {"|", {}, {}},
            {"CloseBtn", "关闭", {}}};
}

// Uses PirntBtn for printing; the handler table maps PirntBtn to PrintBtnClick too, so the button
// still prints.
QList<ToolItem> Sub::changeListToolbar()
{
    return {{"DeleteBtn", "删除", {}},   {"|", {}, {}},                 {"SearchBtn", "查找", {}},
            {"RefreshBtn", "刷新", {}},  {"ExportBtn", "导出Excel", {}}, {"|", {}, {}},
            {"PirntBtn", "报表打印", {}}, {"PrintEditBtn", "报表设计", {}}, {"|", {}, {}},
            {"CloseBtn", "关闭", {}}};
}

// The window runs from today to today plus days, and the callers use it with between, which
// includes both ends; for example, days 7 covers eight calendar days.
Window Sub::window(const QDate &today, int days) { return {today, today.addDays(days)}; }

int Sub::alertDays(const QString &column)
{
    static const QStringList allowed = {QStringLiteral("alerhetong"), QStringLiteral("alerzhen"), QStringLiteral("alerjia")};
    // The column name is pasted into the SQL text, so only these three names are accepted; any
    // other name throws DbError before a query is run.
    if (!allowed.contains(column))
        throw DbError(QStringLiteral("unknown reminder setting"));
    return DM->scalar(QStringLiteral("select %1 from baseset order by id limit 1").arg(column)).toInt();
}

// Joins the given condition and baseCondition with and. For a linked table, baseinfo and the
// person join are added, and the join always comes last; for example, table qingjia with condition
// x gives select … from qingjia,baseinfo where x and <join> order by qingjia.id. Ordering by id
// keeps the row order stable between reloads.
QString Sub::listSql(const Kind &k, const QString &given)
{
    QString condition = given;
    if (!k.baseCondition.isEmpty())
        condition = condition.isEmpty() ? k.baseCondition : condition + QStringLiteral(" and ") + k.baseCondition;
    QString sql = QStringLiteral("select ") + k.select + QStringLiteral(" from ") + k.table;
    if (k.linked) {
        sql += QStringLiteral(",baseinfo where ");
        if (!condition.isEmpty())
            sql += condition + QStringLiteral(" and ");
        sql += RecordRules::personJoin(k.table);
    } else if (!condition.isEmpty()) {
        sql += QStringLiteral(" where ") + condition;
    }
    return sql + QStringLiteral(" order by ") + k.table + QStringLiteral(".id");
}

namespace {
QString reminderCondition(const Reminder &r)
{
    // Holds two placeholders, for the window's from and to, in that order. extra is appended as
    // plain SQL with nothing bound.
    QString c = QStringLiteral("(") + r.column + QStringLiteral(" between ? and ?)");
    if (!r.extra.isEmpty())
        c += QStringLiteral(" and ") + r.extra;
    return c;
}
}

// Each reminder adds one sum column and one OR term, so one row comes back holding every count.
// The sums come before the where clause in the SQL text, so all sum binds go first and the where
// binds follow. For example, two reminders give four sum binds and then four where binds. coalesce
// turns an empty sum into 0.
QList<int> Sub::reminderCounts(const Kind &k, const Window &w)
{
    // Every reminder of the kind in one pass over its table.
    QStringList sums, any;
    QVariantList sumBinds, anyBinds;
    for (const Reminder &r : k.reminders) {
        sums << QStringLiteral("coalesce(sum(") + reminderCondition(r) + QStringLiteral("), 0)");
        any << QStringLiteral("(") + reminderCondition(r) + QStringLiteral(")");
        sumBinds << w.from << w.to;
        anyBinds << w.from << w.to;
    }
    if (sums.isEmpty())
        return {};
    QString sql = QStringLiteral("select ") + sums.join(QLatin1Char(',')) + QStringLiteral(" from ") + k.table +
                  (k.linked ? QStringLiteral(",baseinfo") : QString()) + QStringLiteral(" where (") +
                  any.join(QStringLiteral(" or ")) + QStringLiteral(")");
    if (k.linked)
        sql += QStringLiteral(" and ") + RecordRules::personJoin(k.table);
    QSqlQuery q = DM->runAsText(sql, sumBinds + anyBinds);
    QList<int> out;
    // One value per reminder, in the kind's order; if no row comes back, every count is 0.
    const bool row = q.next();
    for (int i = 0; i < sums.size(); ++i)
        out << (row ? q.value(i).toInt() : 0);
    return out;
}

// ---------------------------------------------------------------------------
// List screen
// ---------------------------------------------------------------------------

TSubListForm::TSubListForm(const Kind &kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    setObjectName(kind.listClass);
    setWindowTitle(kind.listCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(900, 560);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(24, 24));
    lay->addWidget(bar);
    // A | entry becomes a separator. Every other entry becomes a text-under-icon button kept in
    // m_buttons by name, and the handler table and toolButton look buttons up there.
    for (const ToolItem &t : kind.toolbar) {
        if (t.name == QLatin1String("|")) {
            bar->addSeparator();
            continue;
        }
        QToolButton *b = UiUtil::textToolButton(this, t.name.toLatin1().constData(), t.caption);
        b->setIcon(ToolIcons::forCaption(t.caption));
        b->setIconSize(bar->iconSize());
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        if (!t.hint.isEmpty())
            b->setToolTip(t.hint);
        bar->addWidget(b);
        m_buttons.insert(t.name, b);
    }
    // A line over the list while it shows the rows of a search or a reminder only.
    m_filterLabel = new QLabel(this);
    m_filterLabel->setObjectName(QStringLiteral("FilterLbl"));
    m_filterLabel->setStyleSheet(QStringLiteral("color:#8a3200; background:#fff3d6; padding:3px 8px;"));
    m_filterLabel->setVisible(false);
    lay->addWidget(m_filterLabel);
    // A handler is connected only when the kind's toolbar has a button with that name. ToExcelBtn
    // and PirntBtn are further names for export and print.
    const QList<QPair<const char *, void (TSubListForm::*)()>> handlers = {
        {"AddBtn", &TSubListForm::AddBtnClick},         {"EditBtn", &TSubListForm::EditBtnClick},
        {"DeleteBtn", &TSubListForm::DeleteBtnClick},   {"SearchBtn", &TSubListForm::SearchBtnClick},
        {"RefreshBtn", &TSubListForm::RefreshBtnClick}, {"ExportBtn", &TSubListForm::ExportBtnClick},
        {"ToExcelBtn", &TSubListForm::ExportBtnClick},  {"PrintBtn", &TSubListForm::PrintBtnClick},
        {"PirntBtn", &TSubListForm::PrintBtnClick},
        {"PrintEditBtn", &TSubListForm::PrintEditBtnClick}};
    for (const auto &h : handlers)
        if (QToolButton *b = m_buttons.value(QString::fromLatin1(h.first)))
            connect(b, &QToolButton::clicked, this, h.second);
    if (QToolButton *b = m_buttons.value(QStringLiteral("CloseBtn")))
        connect(b, &QToolButton::clicked, this, &QDialog::close);
    // Only when the kind names an alert button that its toolbar really has: that button gets a
    // menu with one action per reminder, and each action captures its index by value for
    // RunReminder.
    if (QToolButton *b = m_buttons.value(kind.alertButton)) {
        auto *menu = new QMenu(b);
        menu->setObjectName(QStringLiteral("PopupMenu1"));
        for (int i = 0; i < kind.reminders.size(); ++i) {
            QAction *a = menu->addAction(kind.reminders[i].caption);
            a->setObjectName(kind.reminders[i].name);
            connect(a, &QAction::triggered, this, [this, i] { RunReminder(i); });
        }
        b->setMenu(menu);
        // The arrow has a part of its own beside the caption; a click on the
        // caption opens the menu too.
        b->setPopupMode(QToolButton::MenuButtonPopup);
        // A click on the caption also opens the menu, so the reminders are offered instead of a
        // direct action.
        connect(b, &QToolButton::clicked, b, &QToolButton::showMenu);
    }

    m_grid = new DBGridEh(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setToolTip(kind.gridHint);
    m_grid->setColumns(kind.columns);
    lay->addWidget(m_grid->container(), 1);
    // Double-clicking a row opens the edit screen only for kinds whose toolbar has an EditBtn.
    if (m_buttons.contains(QStringLiteral("EditBtn")))
        connect(m_grid, &DBGridEh::dataRowDoubleClicked, this, &TSubListForm::EditBtnClick);
    ListKeys::installButtons(this, m_grid);
}

void TSubListForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // m_shown makes the first load happen once, on the first show; later shows do not reload.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TSubListForm::keyPressEvent(QKeyEvent *e)
{
    // close(), unlike QDialog's default reject on Escape, goes through closeEvent, so the grid
    // sort is cleared.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

QString TSubListForm::filterText() const { return m_filterLabel->text(); }

void TSubListForm::closeEvent(QCloseEvent *e)
{
    m_grid->clearSort();
    QDialog::closeEvent(e);
}

void TSubListForm::relabel()
{
    // Each kind column name is matched case-insensitively with the grid fields. An empty caption
    // keeps the old title. Reports::caption may throw DbError, which FormShow catches.
    if (m_kind.columnCaptions.isEmpty())
        return;
    QList<GridColumn> cols = m_grid->gridModel()->columns();
    for (const auto &c : m_kind.columnCaptions) {
        const QString caption = Reports::caption(c.second);
        if (caption.isEmpty())
            continue;
        for (GridColumn &g : cols)
            if (g.field.compare(c.first, Qt::CaseInsensitive) == 0)
                g.title = caption;
    }
    m_grid->gridModel()->setColumns(cols);
}

void TSubListForm::loadList(const QString &condition, const QVariantList &binds)
{
    // The query runs first, and the condition and binds are stored only after it succeeds; a
    // failed search leaves the earlier filter in place for reload.
    m_grid->readWhole(listSql(m_kind, condition), binds);
    m_condition = condition;
    m_binds = binds;
    // The footers are set again after every read.
    if (!m_kind.footerTextField.isEmpty())
        m_grid->setFooter(m_kind.footerTextField, FooterKind::Text, m_kind.footerText);
    if (!m_kind.countField.isEmpty())
        m_grid->setFooter(m_kind.countField, FooterKind::Count);
    if (!m_kind.sumField.isEmpty())
        m_grid->setFooter(m_kind.sumField, FooterKind::Sum);
    // Selects the first row when the new rows leave none selected, so current-row actions have a
    // target.
    if (m_grid->gridModel()->rowCount() > 0 && m_grid->currentRow() < 0)
        m_grid->selectRow(0);
    const QString refresh = m_buttons.contains(QStringLiteral("RefreshBtn")) ? QStringLiteral("，F5 或“刷新”显示全部")
                                                                             : QString();
    // Shows the filtered row count; for example, 3 rows give the filtered line with 3. The line is
    // hidden when there is no given condition, even if baseCondition still limits the rows.
    m_filterLabel->setText(condition.isEmpty() ? QString()
                                               : QStringLiteral("已筛选：%1 条%2").arg(m_grid->gridModel()->rowCount()).arg(refresh));
    m_filterLabel->setVisible(!condition.isEmpty());
}

void TSubListForm::reload()
{
    // The current row is re-selected by id. If that row is gone, the selection stays where
    // loadList put it, which is the first row. A DbError reaches the caller.
    const int id = currentId();
    loadList(m_condition, m_binds);
    const int row = rowOfId(id);
    if (row >= 0)
        m_grid->selectRow(row);
}

int TSubListForm::rowOfId(int id) const
{
    const GridModel *m = m_grid->gridModel();
    // A linear search by the id column; it returns -1 when no row has that id, as for the -1 that
    // saveEdit passes.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->value(r, QStringLiteral("id")).toInt() == id)
            return r;
    return -1;
}

bool TSubListForm::hasCurrent() const { return m_grid->gridModel()->rowCount() > 0 && m_grid->currentRow() >= 0; }

int TSubListForm::currentId() const
{
    if (!hasCurrent())
        return -1;
    return m_grid->currentValue(QStringLiteral("id")).toInt();
}

// Reloads with the same filter, so the list stays filtered, and shows its own load errors.
void TSubListForm::rowGone()
{
    Msg::info(this, kTip, kGone);
    try {
        loadList(m_condition, m_binds);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

// The refresh button calls this as well. It reloads through loadList() with no condition argument
// and shows any DbError from the captions or the load.
void TSubListForm::FormShow()
{
    WaitCursor wait;
    try {
        relabel();
        loadList();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TSubListForm::RefreshBtnClick() { FormShow(); }

TSubEntryForm *TSubListForm::createEntry(bool add) { return new TSubEntryForm(m_kind, this, add, this); }
TSubSearchForm *TSubListForm::createSearch() { return new TSubSearchForm(m_kind, this, this); }

namespace {
bool allowed(const Kind &k, const char *suffix, QWidget *parent)
{
    // An empty rightPrefix means the kind needs no right. Otherwise the right name is prefix plus
    // suffix; for example, qingjia with _add gives qingjia_add.
    return k.rightPrefix.isEmpty() || Rights::check(k.rightPrefix + QLatin1String(suffix), parent);
}
}

void TSubListForm::AddBtnClick()
{
    if (!allowed(m_kind, "_add", this))
        return;
    // createEntry is virtual, so a subclass supplies its own entry form; the unique_ptr deletes
    // the dialog when exec returns.
    std::unique_ptr<TSubEntryForm> f(createEntry(true));
    f->exec();
}

void TSubListForm::EditBtnClick()
{
    if (!allowed(m_kind, "_edit", this))
        return;
    if (!hasCurrent()) {
        Msg::info(this, kTip, m_kind.noEdit);
        return;
    }
    std::unique_ptr<TSubEntryForm> f(createEntry(false));
    f->exec();
}

void TSubListForm::DeleteBtnClick()
{
    if (!allowed(m_kind, "_delete", this))
        return;
    if (!hasCurrent()) {
        Msg::info(this, kTip, m_kind.noDelete);
        return;
    }
    const QString name = m_grid->currentValue(m_kind.nameField).toString();
    // askDelete receives the nameField value of the current row only when it contains %1; a
    // message without it is shown unchanged.
    const QString question = m_kind.askDelete.contains(QLatin1String("%1")) ? m_kind.askDelete.arg(name) : m_kind.askDelete;
    if (!Msg::ask(this, kTip, question))
        return;
    const int id = currentId();
    try {
        // DM->exec returns the number of rows affected. 0 means the row was already deleted
        // elsewhere, so the list reloads. On success only the local row is removed, with no
        // reload.
        const int n = DM->exec(QStringLiteral("delete from %1 where id=?").arg(m_kind.table), {id});
        if (n == 0) {
            rowGone();
            return;
        }
        const int row = rowOfId(id);
        if (row >= 0)
            m_grid->gridModel()->removeRow(row);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TSubListForm::SearchBtnClick()
{
    std::unique_ptr<TSubSearchForm> f(createSearch());
    f->exec();
}

void TSubListForm::ExportBtnClick()
{
    // The columns to export are looked up by the kind's listClass.
    ExportService::exportList(this, m_grid, ExportMembers::list(m_kind.listClass));
}

void TSubListForm::PrintBtnClick()
{
    // A kind without a report does nothing on print or design.
    if (m_kind.report)
        Reports::printList(this, m_kind.report(), m_grid);
}

void TSubListForm::PrintEditBtnClick()
{
    if (m_kind.report)
        Reports::designList(this, m_kind.report());
}

void TSubListForm::RunReminder(int index)
{
    // An index outside the kind's reminders is ignored.
    if (index < 0 || index >= m_kind.reminders.size())
        return;
    const Reminder &r = m_kind.reminders[index];
    WaitCursor wait;
    try {
        // The window ends alertDays days after today; for example, a setting of 7 lists rows dated
        // from today to today+7 that also meet the extra condition. A failure returns before the
        // empty-list message.
        const Window w = Sub::window(Clock::today(), alertDays(m_kind.alertDays));
        loadList(reminderCondition(r), {w.from, w.to});
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // The reminder stays loaded as the list's filter even when no row matches; the message only
    // reports that nothing matched.
    if (m_grid->gridModel()->rowCount() == 0)
        Msg::info(this, kTip, r.none);
}

// ---------------------------------------------------------------------------
// Entry screen
// ---------------------------------------------------------------------------

TSubEntryForm::TSubEntryForm(const Kind &kind, TSubListForm *list, bool add, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_list(list), m_add(add), m_row(kind.table)
{
    setObjectName(kind.entryClass);
    setWindowTitle(add ? kind.addCaption : kind.editCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // A left field starts a new grid row and takes columns 0–1, and a right field shares the
    // previous row in columns 3–4. For the leave kind: number and name go on row 0, department on
    // 1, start date and days on 2, reason on 3, approver on 4, and return date and state on 5.
    int row = -1;
    auto place = [&](const QString &labelName, const QString &label, QWidget *w, bool right, QWidget *extra = nullptr,
                     bool wide = false) {
        auto *l = new QLabel(label, this);
        l->setTextFormat(Qt::PlainText);
        if (!labelName.isEmpty())
            l->setObjectName(labelName);
        l->setBuddy(w);
        if (!right)
            ++row;
        const int c = right ? 3 : 0;
        grid->addWidget(l, row, c, Qt::AlignRight | Qt::AlignVCenter);
        // With a button beside the box, both go into one horizontal layout in the box's cell. A
        // wide box spans four columns.
        if (extra) {
            auto *h = new QHBoxLayout;
            h->setSpacing(2);
            h->addWidget(w, 1);
            h->addWidget(extra);
            grid->addLayout(h, row, c + 1);
        } else if (wide) {
            grid->addWidget(w, row, c + 1, 1, 4);
        } else {
            grid->addWidget(w, row, c + 1);
        }
        return l;
    };

    // Linked kinds start with a number box, a person-picker button and a read-only name box.
    // Focus-out on the number box runs the person lookup in IDEdtExit.
    if (kind.linked) {
        IDEdt = new QLineEdit(this);
        IDEdt->setObjectName(QStringLiteral("IDEdt"));
        IDEdt->setMaxLength(50);
        SearchBtn = new QToolButton(this);
        SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
        SearchBtn->setText(QStringLiteral("…"));
        SearchBtn->setToolTip(QStringLiteral("选择人员"));
        SearchBtn->setFocusPolicy(Qt::NoFocus);
        NameEdt = new QLineEdit(this);
        NameEdt->setObjectName(QStringLiteral("NameEdt"));
        NameEdt->setReadOnly(true);
        place({}, QStringLiteral("编    号"), IDEdt, false, SearchBtn);
        place({}, QStringLiteral("姓    名"), NameEdt, true);
        m_boxes.insert(QStringLiteral("IDEdt"), IDEdt);
        m_boxes.insert(QStringLiteral("NameEdt"), NameEdt);
        IDEdt->installEventFilter(this);
        connect(SearchBtn, &QToolButton::clicked, this, &TSubEntryForm::SearchBtnClick);
    }

    for (const Field &f : kind.fields) {
        QWidget *w = nullptr;
        QToolButton *drop = nullptr;
        switch (f.box) {
        case Box::Picker: {
            auto *d = new DateEdit(this);
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            // A date picker starts at today plus the field's dayOffset, and resetForNext sets it
            // back the same way.
            d->setDate(Clock::today().addDays(f.dayOffset));
            w = d;
            break;
        }
        case Box::Combo: {
            auto *c = new QComboBox(this);
            c->addItems(f.items);
            c->setEditable(f.editable);
            // An editable combo starts blank instead of showing its first item.
            if (f.editable) {
                c->setCurrentIndex(-1);
            }
            w = c;
            break;
        }
        case Box::Memo: {
            auto *m = new QPlainTextEdit(this);
            m->setTabChangesFocus(true);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setMinimumHeight(120);
            w = m;
            break;
        }
        default: {
            auto *e = new QLineEdit(this);
            if (f.box == Box::Display)
                e->setReadOnly(true);
            if (f.box == Box::Amount) {
                // The validator only allows digits and dots. The amount's format is checked with
                // isAmount when the box is left and again on save.
                e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
                UiUtil::selectAllOnClick(e);
            } else if (f.box == Box::Count) {
                // Nine digits at most, so toLongLong in valueOf and in the NonZero check never
                // overflows.
                e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
                UiUtil::selectAllOnClick(e);
            }
            e->setText(f.initial);
            // Every line edit is watched for focus-out, for the date, amount and count handling
            // and for boxLeft.
            e->installEventFilter(this);
            e->setObjectName(f.control);
            if (f.box == Box::DateText && f.calendar)
                drop = calendarButton(e);
            w = e;
            break;
        }
        }
        w->setObjectName(f.control);
        // m_boxes is keyed by the field's control name; text, setText, checks and focus all find
        // boxes through it.
        m_boxes.insert(f.control, w);
        QToolButton *picker = drop;
        // Unlinked kinds can put a picker button beside one field. SearchBtn then points at that
        // button, and the add and edit branches show or hide it.
        if (!kind.linked && f.control == kind.pickerBeside) {
            picker = SearchBtn = new QToolButton(this);
            SearchBtn->setObjectName(kind.pickerName);
            SearchBtn->setText(QStringLiteral("…"));
            SearchBtn->setToolTip(kind.pickerHint);
            SearchBtn->setFocusPolicy(Qt::NoFocus);
            connect(SearchBtn, &QToolButton::clicked, this, &TSubEntryForm::SearchBtnClick);
        }
        // A memo is always given the full width.
        m_labels.insert(f.control, place(f.labelName, f.label, w, f.right, picker, f.wide || f.box == Box::Memo));
    }
    // What each text box's column holds; a longer text (typed or pasted) stays
    // whole in its box and the save names the box.
    try {
        for (const Field &f : kind.fields) {
            if (f.column.isEmpty())
                continue;
            // The kind's maxLength comes first. Otherwise the column length from the database is
            // used, capped at 32767; a length of 0 or less sets no limit. For example, the leave
            // reason is limited to 500 by maxLength.
            const int n = f.maxLength > 0 ? f.maxLength : qMin(DM->columnLength(kind.table, f.column), 32767);
            if (n <= 0)
                continue;
            m_limits.insert(f.control, n);
        }
    } catch (const DbError &) {
        // Without the lengths the database still refuses what does not fit.
    }
    // Column 2 is a narrow gap between the left and right pairs, and only exists when some field
    // is placed on the right.
    grid->setColumnMinimumWidth(1, 150);
    if (grid->columnCount() > 3) {
        grid->setColumnMinimumWidth(2, 12);
        grid->setColumnMinimumWidth(4, 150);
    }

    SureBtn = new QPushButton(kind.saveCaption, this);
    SureBtn->setObjectName(kind.saveName);
    // Buttons are not auto-default, so Enter moves focus through enterMovesFocus instead of
    // pressing Save.
    SureBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(kind.cancelCaption, this);
    CancelBtn->setObjectName(kind.cancelName);
    CancelBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SureBtn);
    buttons->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    auto *frame = new QGroupBox(this);
    frame->setLayout(grid);
    lay->addWidget(frame);
    lay->addLayout(buttons);
    connect(SureBtn, &QPushButton::clicked, this, &TSubEntryForm::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    UiUtil::enterMovesFocus(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // On edit the number is locked and the picker hidden, so a row cannot be moved to another
    // person; then the boxes are filled from the current list row.
    if (m_add) {
        if (SearchBtn)
            SearchBtn->setVisible(true);
    } else {
        if (IDEdt)
            IDEdt->setReadOnly(true);
        if (SearchBtn)
            SearchBtn->setVisible(false);
        fillFromRow();
    }
}

// Builds a drop-down button whose menu holds a calendar. On opening, the calendar selects the
// box's date, or today if the text does not parse. A click writes the date as yyyy-MM-dd, closes
// the menu and gives focus back to the box.
QToolButton *TSubEntryForm::calendarButton(QLineEdit *e)
{
    auto *b = new QToolButton(this);
    b->setObjectName(e->objectName() + QStringLiteral("Drop"));
    b->setArrowType(Qt::DownArrow);
    b->setFocusPolicy(Qt::NoFocus);
    b->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(b);
    auto *cal = new QCalendarWidget(menu);
    cal->setObjectName(e->objectName() + QStringLiteral("Calendar"));
    auto *act = new QWidgetAction(menu);
    act->setDefaultWidget(cal);
    menu->addAction(act);
    b->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, cal, [e, cal] {
        const QDate d = parseDateText(e->text());
        cal->setSelectedDate(d.isValid() ? d : Clock::today());
    });
    connect(cal, &QCalendarWidget::clicked, e, [e, menu](QDate d) {
        e->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
        menu->close();
        e->setFocus();
    });
    return b;
}

// Null when the control is unknown or is not a line edit, which proposeReturn checks for.
QLineEdit *TSubEntryForm::edit(const QString &control) const { return qobject_cast<QLineEdit *>(m_boxes.value(control)); }

const Field *TSubEntryForm::field(const QString &control) const
{
    for (const Field &f : m_kind.fields)
        if (f.control == control)
            return &f;
    return nullptr;
}

// Trimmed text for line edits, combos and memos; date pickers give yyyy-MM-dd. Any other or
// unknown control gives an empty text.
QString TSubEntryForm::text(const QString &control) const
{
    QWidget *w = m_boxes.value(control);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text().trimmed();
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText().trimmed();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText().trimmed();
    return {};
}

// Text that is not a yyyy-MM-dd date leaves a picker unchanged. A combo selects the matching item;
// with no match, an editable combo shows the text, and a non-editable one stays as it is.
void TSubEntryForm::setText(const QString &control, const QString &text)
{
    QWidget *w = m_boxes.value(control);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *d = qobject_cast<QDateEdit *>(w)) {
        const QDate dt = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (dt.isValid())
            d->setDate(dt);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        const int i = c->findText(text);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable()) {
            c->setCurrentIndex(-1);
            c->setEditText(text);
        }
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        m->setPlainText(text);
    }
}

void TSubEntryForm::fillFromRow()
{
    const DBGridEh *g = m_list->grid();
    // m_rowId is the list's current id; the edit's save and beforeWrite's open-leave count use it.
    m_rowId = g->currentValue(QStringLiteral("id")).toInt();
    if (IDEdt) {
        IDEdt->setText(g->currentValue(QStringLiteral("BID")).toString());
        NameEdt->setText(g->currentValue(QStringLiteral("Name")).toString());
    }
    QVariantMap stored;
    for (const Field &f : m_kind.fields) {
        const QString src = f.source();
        if (src.isEmpty())
            continue;
        const QVariant v = g->currentValue(src);
        // Count boxes show the whole number, and a null value becomes 0. Other values use boxText.
        if (f.box == Box::Count)
            setText(f.control, v.isNull() ? QStringLiteral("0") : QString::number(v.toLongLong()));
        else
            setText(f.control, boxText(v));
        // The original snapshot holds only fields with a column, as the raw values the list read,
        // keyed by column.
        if (!f.column.isEmpty())
            stored.insert(f.column, v);
    }
    // The row as the list read it and as the boxes give it back.
    m_row.setOriginal(m_rowId, stored, editValues());
}

QVariantMap TSubEntryForm::editValues() const
{
    QVariantMap v;
    for (const Field &f : m_kind.fields) {
        if (f.column.isEmpty())
            continue;
        // A keepOnEdit field whose text is not a valid date is left out, so the save does not
        // touch its stored value.
        if (f.keepOnEdit && !parseDateText(text(f.control)).isValid())
            continue;
        v.insert(f.column, valueOf(f));
    }
    return v;
}

void TSubEntryForm::showFailure(const DbError &e)
{
    // A rule kept by a unique key says its own message.
    if (e.isDuplicateKey())
        for (const auto &[key, check] : m_kind.keyRefusals)
            if (key.compare(e.key(), Qt::CaseInsensitive) == 0) {
                showCheck(check);
                return;
            }
    Msg::failure(this, e.message());
}

void TSubEntryForm::saveEdit()
{
    RowEdit::Screen screen = RowEditScreen(this);
    // collectForWrite runs before editValues, so fields it sets are ready when beforeWrite runs
    // inside the save.
    screen.collect = [this] {
        collectForWrite();
        return editValues();
    };
    auto fieldOf = [this](const QString &column) -> const Field * {
        for (const Field &f : m_kind.fields)
            if (f.column == column)
                return &f;
        return nullptr;
    };
    // Turns a column into the label of its box, with whitespace and a trailing fullwidth colon
    // removed. A label spaced like the department label loses its inner spaces. A column without a
    // field keeps its own name.
    screen.caption = [this, fieldOf](const QString &column) {
        const Field *f = fieldOf(column);
        QString c = f ? m_labels.value(f->control)->text() : column;
        c.remove(QRegularExpression(QStringLiteral("\\s+")));
        if (c.endsWith(QChar(0xFF1A)))
            c.chop(1);
        return c;
    };
    // Writes a stored value back into the box of its column, with Count boxes shown as whole
    // numbers.
    screen.show = [this, fieldOf](const QString &column, const QVariant &stored) {
        if (const Field *f = fieldOf(column))
            setText(f->control, f->box == Box::Count ? QString::number(stored.toLongLong()) : boxText(stored));
    };
    screen.text = [](const QString &, const QVariant &v, bool) { return boxText(v); };
    RowEdit::Work work;
    work.before = [this](RowEdit::Write &) { return beforeWrite(); };
    work.after = [this](const RowEdit::Write &) { afterWrite(m_rowId); };
    // Cleared first, so a refusal from an earlier attempt cannot be shown after this save.
    m_refusal.reset();
    RowEdit::Outcome r;
    try {
        r = m_row.save(screen, work);
    } catch (const DbError &e) {
        showFailure(e);
        return;
    }
    switch (r) {
    case RowEdit::Outcome::Missing:
        // The row has been deleted elsewhere, so the list reloads and this dialog closes.
        m_list->rowGone();
        reject();
        return;
    case RowEdit::Outcome::Cancelled:
        return;
    case RowEdit::Outcome::Refused:
        // Shown once the transaction is rolled back and its locks are gone.
        if (m_refusal)
            showCheck(*m_refusal);
        return;
    case RowEdit::Outcome::Saved:
        break;
    }
    // Read once the save is committed: the list never shows a row that was rolled back.
    reloadList(-1);
    Msg::info(this, m_kind.editedTitle, m_kind.edited);
    accept();
}

void TSubEntryForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TSubEntryForm::FormShow()
{
    try {
        // Labels with captionOf are retitled when shown; an empty caption keeps the kind's label.
        for (const Field &f : m_kind.fields) {
            if (f.captionOf.isEmpty())
                continue;
            const QString caption = Reports::caption(f.captionOf);
            if (!caption.isEmpty())
                m_labels.value(f.control)->setText(caption);
        }
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    if (m_add)
        focusFirst();
}

void TSubEntryForm::focusFirst()
{
    // firstFocus wins, then the number box, then the first field. When firstFocus names no box,
    // nothing gets the focus.
    QWidget *w = IDEdt;
    if (!m_kind.firstFocus.isEmpty())
        w = m_boxes.value(m_kind.firstFocus);
    else if (!w && !m_kind.fields.isEmpty())
        w = m_boxes.value(m_kind.fields.first().control);
    if (w)
        w->setFocus();
}

bool TSubEntryForm::eventFilter(QObject *obj, QEvent *ev)
{
    // m_checking stops the handlers from running again while a message box or setFocus inside
    // leaveDate or leaveAmount moves the focus.
    if (ev->type() == QEvent::FocusOut && !m_checking) {
        const auto reason = static_cast<QFocusEvent *>(ev)->reason();
        // Focus lost to another window or a popup, such as a message box or the calendar menu, is
        // not a real leave of the box.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QDialog::eventFilter(obj, ev);
        auto *e = qobject_cast<QLineEdit *>(obj);
        if (!e)
            return QDialog::eventFilter(obj, ev);
        if (e == IDEdt) {
            IDEdtExit();
            return QDialog::eventFilter(obj, ev);
        }
        if (const Field *f = field(e->objectName())) {
            bool ok = true;
            // Date and amount boxes are checked on leave, and an empty count becomes 0. boxLeft
            // runs only when the check passed.
            if (f->box == Box::DateText)
                ok = leaveDate(e);
            else if (f->box == Box::Amount)
                ok = leaveAmount(e);
            else if (f->box == Box::Count && e->text().trimmed().isEmpty())
                e->setText(QStringLiteral("0"));
            if (ok)
                boxLeft(f->control);
        }
    }
    return QDialog::eventFilter(obj, ev);
}

bool TSubEntryForm::leaveDate(QLineEdit *e)
{
    m_checking = true;
    // checkLeftText may show a message and move focus, so m_checking is set around it.
    const bool ok = DateEdit::checkLeftText(e, m_kind.dateMessage);
    m_checking = false;
    return ok;
}

bool TSubEntryForm::leaveAmount(QLineEdit *e)
{
    // An empty amount becomes 0 before the check. Without an amountMessage nothing is checked
    // here, but runChecks still checks the amount with its default message.
    if (e->text().trimmed().isEmpty())
        e->setText(QStringLiteral("0"));
    if (m_kind.amountMessage.isEmpty() || isAmount(e->text().trimmed()))
        return true;
    m_checking = true;
    Msg::error(this, kTip, m_kind.amountMessage);
    e->setFocus();
    m_checking = false;
    return false;
}

void TSubEntryForm::IDEdtExit()
{
    // Runs only on add, since on edit the number is read-only, and only when a number is typed.
    if (!m_add || !IDEdt)
        return;
    const QString bid = IDEdt->text().trimmed();
    if (bid.isEmpty())
        return;
    // Name plus each field's person column, with no duplicates, so a single query fills every
    // person box.
    QStringList cols = {QStringLiteral("Name")};
    for (const Field &f : m_kind.fields)
        if (!f.person.isEmpty() && !cols.contains(f.person))
            cols << f.person;
    QString sql = QStringLiteral("select ") + cols.join(QLatin1Char(',')) + QStringLiteral(" from baseinfo where BID=?");
    // With lookupActiveOnly, only sflz=0 rows are found; otherwise rows are ordered by sflz and
    // limit 1 takes the lowest.
    sql += m_kind.lookupActiveOnly ? QStringLiteral(" and sflz=0") : QStringLiteral(" order by sflz");
    try {
        QSqlQuery q = DM->run(sql + QStringLiteral(" limit 1"), {bid});
        // An unknown number leaves the name and person boxes as they were.
        if (!q.next())
            return;
        QVariantMap row;
        for (int i = 0; i < cols.size(); ++i)
            row.insert(cols[i], dateText(q.value(i)));
        // When df_ljjfcs is one of the selected columns and comes back empty, its box gets 0
        // instead.
        if (row.value(QStringLiteral("df_ljjfcs")).toString().isEmpty() && cols.contains(QStringLiteral("df_ljjfcs")))
            row.insert(QStringLiteral("df_ljjfcs"), QStringLiteral("0"));
        NameEdt->setText(row.value(QStringLiteral("Name")).toString());
        for (const Field &f : m_kind.fields)
            if (!f.person.isEmpty())
                setText(f.control, row.value(f.person).toString());
        personFilled();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

// PickPerson hands the chosen row back through receivePerson, which fills the same boxes as the
// lookup by number.
void TSubEntryForm::SearchBtnClick() { PickPerson(this, this); }

void TSubEntryForm::receivePerson(const QVariantMap &row)
{
    if (IDEdt) {
        IDEdt->setText(row.value(QStringLiteral("BID")).toString());
        NameEdt->setText(row.value(QStringLiteral("Name")).toString());
    }
    for (const Field &f : m_kind.fields)
        if (!f.person.isEmpty())
            setText(f.control, row.value(f.person).toString());
    personFilled();
}

void TSubEntryForm::showCheck(const Check &c)
{
    switch (c.icon) {
    case Msg::Icon::Error:
        Msg::error(this, c.title, c.text);
        break;
    case Msg::Icon::Warning:
        Msg::warn(this, c.title, c.text);
        break;
    default:
        Msg::info(this, c.title, c.text);
    }
    // Focus goes to the check's control, or to the number box when it names none; a control with
    // no box gets no focus.
    if (QWidget *focus = m_boxes.value(c.control.isEmpty() ? QStringLiteral("IDEdt") : c.control))
        focus->setFocus();
}

// Only stores the Check. The caller shows it after the write has returned and its transaction is
// rolled back.
void TSubEntryForm::refuse(const Check &c) { m_refusal = c; }

bool TSubEntryForm::runChecks()
{
    // The kind's checks run in order, and the first failure shows its message and stops the save.
    for (const Check &c : m_kind.checks) {
        bool failed = false;
        switch (c.kind) {
        case Check::IdGiven:
            failed = text(QStringLiteral("IDEdt")).isEmpty();
            break;
        case Check::Match:
            try {
                // Passes only when the number and the name belong to one active baseinfo row. A
                // database error shows its message and blocks the save.
                failed = DM->scalar(QStringLiteral("select count(*) as ID_Count from baseinfo where BID=? and Name=? and sflz=0"),
                                    {text(QStringLiteral("IDEdt")), text(QStringLiteral("NameEdt"))})
                             .toInt() == 0;
            } catch (const DbError &e) {
                Msg::failure(this, e.message());
                return false;
            }
            break;
        case Check::Required:
            failed = text(c.control).isEmpty();
            break;
        case Check::NonZero:
            // Empty or non-numeric text gives 0 and so fails, as a zero count does.
            failed = text(c.control).toLongLong() == 0;
            break;
        case Check::NoQuote:
            failed = text(c.control).contains(QLatin1Char('\''));
            break;
        }
        if (failed) {
            showCheck(c);
            return false;
        }
    }
    // Amounts and dates reach the database only as numbers and dates; texts fit their column.
    for (const Field &f : m_kind.fields) {
        const QString t = text(f.control);
        const int limit = m_limits.value(f.control);
        // Lengths are measured with StoredLength against m_limits; for example, a 501-character
        // reason fails the limit of 500.
        if (limit > 0 && StoredLength(t) > limit) {
            Msg::info(this, kTip, QStringLiteral("“%1”最多只能填写%2个字！").arg(f.label.simplified()).arg(limit));
            m_boxes.value(f.control)->setFocus();
            return false;
        }
        if (f.box == Box::Amount && !t.isEmpty() && !isAmount(t)) {
            Msg::error(this, kTip,
                       !m_kind.amountMessage.isEmpty() ? m_kind.amountMessage
                                                        : QStringLiteral("“%1”不是正确的金额，请检查！").arg(f.label.simplified()));
            m_boxes.value(f.control)->setFocus();
            return false;
        }
        // A date that does not parse blocks the save, except for keepOnEdit fields on edit, which
        // editValues leaves out.
        if (f.box == Box::DateText && !t.isEmpty() && !parseDateText(t).isValid() && !(f.keepOnEdit && !m_add)) {
            Msg::info(this, kTip, m_kind.dateMessage);
            m_boxes.value(f.control)->setFocus();
            return false;
        }
    }
    return DateEdit::takeTypedIn(this);
}

QVariant TSubEntryForm::valueOf(const Field &f) const
{
    const QString t = text(f.control);
    switch (f.box) {
    case Box::DateText: {
        const QDate d = parseDateText(t);
        // A date that does not parse is sent as a null QDate, so the column gets NULL rather than
        // the raw text.
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    case Box::Picker:
        return qobject_cast<QDateEdit *>(m_boxes.value(f.control))->date();
    case Box::Amount:
        // Amounts are sent as text; an empty amount is sent as 0.
        return t.isEmpty() ? QStringLiteral("0") : t;
    case Box::Count:
        return t.toLongLong();
    default:
        return t;
    }
}

void TSubEntryForm::SureBtnClick()
{
    if (!runChecks())
        return;
    if (!m_add) {
        saveEdit();
        return;
    }
    SubStore::NewRow row;
    row.table = m_kind.table;
    row.linked = m_kind.linked;
    row.transaction = m_kind.addInTransaction;
    // Columns and values are collected in field order; fields with no column are skipped.
    for (const Field &f : m_kind.fields) {
        if (f.column.isEmpty())
            continue;
        row.columns << f.column;
        row.values << valueOf(f);
    }
    if (row.linked)
        row.bid = text(QStringLiteral("IDEdt"));
    // Runs before SubStore::add, so beforeWrite sees the collected values.
    collectForWrite();
    SubStore::Work work;
    work.before = [this] {
        m_refusal.reset();
        return beforeWrite();
    };
    work.after = [this](int id) { afterWrite(id); };
    bool refused = false;
    int id = -1;
    try {
        WaitCursor wait;
        id = SubStore::add(row, work);
        // A negative id means the before hook refused, and nothing was added.
        refused = id < 0;
    } catch (const DbError &e) {
        showFailure(e);
        return;
    }
    // A refusal of the hook is shown once the transaction is rolled back and its locks are gone.
    if (refused) {
        if (m_refusal)
            showCheck(*m_refusal);
        return;
    }
    // Selects the new row and resets the boxes; the dialog stays open for the next entry.
    reloadList(id);
    Msg::info(this, m_kind.addedTitle, m_kind.added);
    resetForNext();
}

void TSubEntryForm::reloadList(int selectId)
{
    // A reload error is shown and the selection step is skipped.
    try {
        m_list->reload();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    const int row = m_list->rowOfId(selectId);
    if (row >= 0)
        m_list->grid()->selectRow(row);
}

void TSubEntryForm::resetForNext()
{
    if (IDEdt) {
        IDEdt->clear();
        NameEdt->clear();
    }
    for (const Field &f : m_kind.fields) {
        // Fields with keepOnReset keep their value; the leave's start date is one.
        if (f.keepOnReset)
            continue;
        if (auto *d = qobject_cast<QDateEdit *>(m_boxes.value(f.control)))
            d->setDate(Clock::today().addDays(f.dayOffset));
        else if (auto *c = qobject_cast<QComboBox *>(m_boxes.value(f.control))) {
            // An editable combo is blanked and then given the field's initial text; a non-editable
            // one returns to its first item.
            c->setCurrentIndex(c->isEditable() ? -1 : 0);
            if (c->isEditable())
                c->setEditText(f.initial);
        } else
            setText(f.control, f.initial);
    }
    focusFirst();
}

// ---------------------------------------------------------------------------
// Search screen
// ---------------------------------------------------------------------------

TSubSearchForm::TSubSearchForm(const Kind &kind, TSubListForm *list, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_list(list)
{
    setObjectName(kind.searchClass);
    setWindowTitle(kind.searchCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *group = new QGroupBox(kind.searchGroup, this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    Opt1 = new QRadioButton(QStringLiteral("模糊查询"), group);
    Opt1->setObjectName(QStringLiteral("Opt1"));
    Opt2 = new QRadioButton(QStringLiteral("精确查询"), group);
    Opt2->setObjectName(QStringLiteral("Opt2"));
    TiaoJianCmb = new QComboBox(group);
    TiaoJianCmb->setObjectName(QStringLiteral("TiaoJianCmb"));
    SearchStrEdt = new QLineEdit(group);
    SearchStrEdt->setObjectName(QStringLiteral("SearchStrEdt"));
    DTP1 = new DateEdit(group);
    DTP1->setObjectName(QStringLiteral("DTP1"));
    DTP2 = new DateEdit(group);
    DTP2->setObjectName(QStringLiteral("DTP2"));
    for (QDateEdit *d : {DTP1, DTP2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    ToLabel = new QLabel(QStringLiteral("至"), group);
    ToLabel->setObjectName(QStringLiteral("Label4"));

    auto *input = new QHBoxLayout;
    input->setSpacing(4);
    input->addWidget(SearchStrEdt, 1);
    input->addWidget(DTP1);
    input->addWidget(ToLabel);
    input->addWidget(DTP2);
    input->addStretch();
    // The number and operator boxes exist only if some item is Number, and the choice combo only
    // if some item is Choice. With several Choice items, the combo holds the choices of the last
    // one.
    bool hasNumber = false, hasChoice = false;
    QStringList choices;
    for (const SearchItem &s : kind.search) {
        hasNumber |= s.kind == SearchItem::Number;
        if (s.kind == SearchItem::Choice) {
            hasChoice = true;
            choices = s.choices;
        }
    }
    if (hasNumber) {
        OperatorCmb = new QComboBox(group);
        OperatorCmb->setObjectName(QStringLiteral("TsCmb"));
        OperatorCmb->addItems({QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")});
        // Starts with numberInitial; digits and dots only. It is watched for focus-out so numberOk
        // runs when it is left.
        NumberEdt = new QLineEdit(kind.numberInitial, group);
        NumberEdt->setObjectName(kind.numberBox);
        NumberEdt->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), NumberEdt));
        NumberEdt->installEventFilter(this);
        input->addWidget(OperatorCmb);
        input->addWidget(NumberEdt, 1);
    }
    if (hasChoice) {
        ChoiceCmb = new QComboBox(group);
        ChoiceCmb->setObjectName(QStringLiteral("IsXiaoJiaCmb"));
        ChoiceCmb->addItems(choices);
        input->addWidget(ChoiceCmb, 1);
    }

    auto *g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("查询方式："), group), 0, 0);
    auto *opts = new QHBoxLayout;
    opts->addWidget(Opt1);
    opts->addWidget(Opt2);
    opts->addStretch();
    g->addLayout(opts, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("查询依据："), group), 1, 0);
    g->addWidget(TiaoJianCmb, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("查询条件："), group), 2, 0);
    g->addLayout(input, 2, 1);
    g->setColumnMinimumWidth(1, 300);

    SearchBtn = new QPushButton(QStringLiteral("查询(&S)"), this);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SearchBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SearchBtn);
    buttons->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // On showing: fuzzy, the last seven days and today, no item chosen.
    Opt1->setChecked(true);
    DTP2->setDate(Clock::today());
    DTP1->setDate(Clock::today().addDays(-7));
    for (const SearchItem &s : kind.search)
        TiaoJianCmb->addItem(s.caption);
    // No item is chosen at first. The explicit TiaoJianCmbChange call shows the text layout,
    // because the signal is connected only after this.
    TiaoJianCmb->setCurrentIndex(-1);
    TiaoJianCmbChange();

    connect(TiaoJianCmb, &QComboBox::currentIndexChanged, this, &TSubSearchForm::TiaoJianCmbChange);
    connect(SearchBtn, &QPushButton::clicked, this, &TSubSearchForm::SearchBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    AccessUi::enterFocuses(SearchStrEdt, SearchBtn);
    if (NumberEdt)
        AccessUi::enterFocuses(NumberEdt, SearchBtn);
    if (ChoiceCmb)
        AccessUi::enterFocuses(ChoiceCmb, SearchBtn);
}

bool TSubSearchForm::numberOk()
{
    if (!NumberEdt)
        return true;
    // An emptied box is refilled from numberInitial. Without one, an empty box is accepted and
    // buildCondition binds 0.
    if (NumberEdt->text().trimmed().isEmpty() && !m_kind.numberInitial.isEmpty())
        NumberEdt->setText(m_kind.numberInitial);
    const QString t = NumberEdt->text().trimmed();
    if (t.isEmpty() || isAmount(t))
        return true;
    // m_checking keeps eventFilter from running numberOk again when the message box and setFocus
    // move the focus.
    m_checking = true;
    Msg::error(this, kTip, !m_kind.amountMessage.isEmpty() ? m_kind.amountMessage : QStringLiteral("输入的不是正确的数字，请检查！"));
    NumberEdt->setFocus();
    m_checking = false;
    return false;
}

bool TSubSearchForm::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == NumberEdt && ev->type() == QEvent::FocusOut && !m_checking) {
        const auto reason = static_cast<QFocusEvent *>(ev)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            numberOk();
    }
    return QDialog::eventFilter(obj, ev);
}

void TSubSearchForm::TiaoJianCmbChange()
{
    const int i = TiaoJianCmb->currentIndex();
    // With no valid item, the text layout is shown.
    const SearchItem::Kind k = i >= 0 && i < m_kind.search.size() ? m_kind.search[i].kind : SearchItem::Text;
    SearchStrEdt->setVisible(k == SearchItem::Text);
    DTP1->setVisible(k == SearchItem::Date);
    ToLabel->setVisible(k == SearchItem::Date);
    DTP2->setVisible(k == SearchItem::Date);
    if (OperatorCmb) {
        OperatorCmb->setVisible(k == SearchItem::Number);
        NumberEdt->setVisible(k == SearchItem::Number);
        // Choosing an item resets the operator to = and the choice to its first entry.
        if (k == SearchItem::Number)
            OperatorCmb->setCurrentIndex(0);
    }
    if (ChoiceCmb) {
        ChoiceCmb->setVisible(k == SearchItem::Choice);
        if (k == SearchItem::Choice)
            ChoiceCmb->setCurrentIndex(0);
    }
}

bool TSubSearchForm::buildCondition(QString *condition, QVariantList *binds) const
{
    const int i = TiaoJianCmb->currentIndex();
    // False when no item is chosen; SearchBtnClick then asks for one.
    if (i < 0 || i >= m_kind.search.size())
        return false;
    const SearchItem &s = m_kind.search[i];
    binds->clear();
    switch (s.kind) {
    case SearchItem::Text: {
        const QString t = SearchStrEdt->text().trimmed();
        // Fuzzy search binds LikePattern::contains of the text; exact search compares with =. The
        // values are bound, and only the column text comes from the kind.
        if (Opt1->isChecked()) {
            *condition = s.column + QStringLiteral(" like ?");
            *binds << LikePattern::contains(t);
        } else {
            *condition = s.column + QStringLiteral("=?");
            *binds << t;
        }
        break;
    }
    case SearchItem::Date:
        *condition = QStringLiteral("(") + s.column + QStringLiteral(" between ? and ?)");
        *binds << DTP1->date() << DTP2->date();
        break;
    case SearchItem::Number: {
        static const QStringList ops = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="),
                                        QStringLiteral(">=")};
        // The operator is taken by index from a fixed list, so only these five reach the SQL. Text
        // that does not parse binds 0.
        const QString op = ops.value(OperatorCmb->currentIndex(), QStringLiteral("="));
        *condition = s.column + op + QStringLiteral("?");
        bool ok = false;
        const double n = NumberEdt->text().trimmed().toDouble(&ok);
        *binds << (ok ? n : 0.0);
        break;
    }
    case SearchItem::Choice:
        *condition = s.column + QStringLiteral("=?");
        *binds << ChoiceCmb->currentText();
        break;
    }
    return true;
}

void TSubSearchForm::SearchBtnClick()
{
    QString condition;
    QVariantList binds;
    if (!buildCondition(&condition, &binds)) {
        Msg::info(this, kTip, QStringLiteral("请选择查询依据！"));
        TiaoJianCmb->setFocus();
        return;
    }
    // numberOk may refill the number box from numberInitial, so the condition is built again
    // afterwards.
    if (m_kind.search[TiaoJianCmb->currentIndex()].kind == SearchItem::Number) {
        if (!numberOk())
            return;
        buildCondition(&condition, &binds);
    }
    try {
        WaitCursor wait;
        // Replaces the list with the filtered rows; the dialog closes only after the load
        // succeeds.
        m_list->loadList(condition, binds);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    accept();
}
