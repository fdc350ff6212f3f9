/*
 * Implements the list and entry dialogs shared by the dictionaries. The list dialog loads its
 * table into a grid on first show and serves add, rename (also on double-click), delete and export
 * from a toolbar. The entry dialog is created through Dictionaries::createEntry with the list and
 * a row. It checks the typed name, writes through DictStore, and then patches the list's grid
 * model directly instead of reloading it. Both dialogs hold a reference to their kind, which lives
 * in the static list of Dictionaries::kinds.
 */
#include "ground/uiutil.h"
#include "reference/dictset.h"
#include "ground/columnfit.h"
#include "ground/listkeys.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "reference/dictstore.h"
#include "data/editscreen.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// The key column read back from grid rows for delete and rename, and written into rows appended
// after an add.
static const QString kIdField = QStringLiteral("id");

TDictListForm::TDictListForm(const DictionaryKind &kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    setWindowTitle(DictTexts::listCaption(kind));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(420, 460);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    lay->addWidget(bar);
    auto add = [&](const char *name, const QString &text) {
        QToolButton *b = addButton(name, text);
        bar->addWidget(b);
        return b;
    };
    connect(add("TBtnAdd", QStringLiteral("新增(&N)")), &QToolButton::clicked, this, &TDictListForm::TBtnAddClick);
    connect(add("TBtnModify", QStringLiteral("修改(&M)")), &QToolButton::clicked, this,
            &TDictListForm::TBtnModifyClick);
    connect(add("TBtnDelete", QStringLiteral("删除(&D)")), &QToolButton::clicked, this,
            &TDictListForm::TBtnDeleteClick);
    connect(add("TBtnExport", QStringLiteral("导出(&E)")), &QToolButton::clicked, this,
            &TDictListForm::TBtnExportClick);
    connect(add("TBtnClose", QStringLiteral("关闭(&X)")), &QToolButton::clicked, this, &QDialog::reject);

    m_grid = new DBGridEh(this);
    m_grid->setToolTip(QStringLiteral("双击修改，单击列表头进行排序"));
    // One visible column, the name, 250 pixels wide; the id arrives through "select *" but is not
    // shown.
    m_grid->setColumns({GridColumn{kind.nameColumn, DictTexts::columnTitle(kind), 250, true, Qt::AlignCenter}});
    // The footer shows a count of 0 until the rows are loaded on first show.
    m_grid->setFooter(kind.nameColumn, FooterKind::Text, DictTexts::footer(0));
    ListKeys::installButtons(this, m_grid);
    lay->addWidget(m_grid->container(), 1);
    connect(m_grid, &DBGridEh::dataRowDoubleClicked, this, &TDictListForm::TBtnModifyClick);

}

QToolButton *TDictListForm::addButton(const char *name, const QString &text)
{ return UiUtil::textToolButton(this, name, text); }

void TDictListForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first show loads; later shows of the same dialog keep the grid as it is.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TDictListForm::FormShow()
{
    // A database failure is reported and leaves the grid unfilled instead of closing the dialog.
    try {
        loadRows();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TDictListForm::loadRows()
{
    QSqlQuery q = DM->run(QStringLiteral("select * from %1 order by id").arg(m_kind.table));
    m_grid->loadQuery(q);
    // Selects the first row so Modify and Delete have a current row at once; an empty table leaves
    // none.
    if (m_grid->gridModel()->rowCount() > 0)
        m_grid->selectRow(0);
    refreshFooter();
}

void TDictListForm::refreshFooter()
{
    // Counts the model's rows; for example, three rows give "共3条记录". Add and delete change the
    // model without reloading, so both call this afterwards.
    m_grid->setFooter(m_kind.nameColumn, FooterKind::Text, DictTexts::footer(m_grid->gridModel()->rowCount()));
}

void TDictListForm::TBtnAddClick()
{
    // Row -1 puts the entry screen in add mode; the entry screen appends to this list itself.
    std::unique_ptr<TDictEntryForm> f(Dictionaries::createEntry(m_kind, this, -1, this));
    f->exec();
}

void TDictListForm::TBtnModifyClick()
{
    const int row = m_grid->currentRow();
    // Both checks are needed: the grid may be empty, or it may have rows but no current row (-1).
    if (m_grid->gridModel()->rowCount() == 0 || row < 0) {
        Msg::info(this, QStringLiteral("提示"), DictTexts::nothingToModify(m_kind));
        return;
    }
    std::unique_ptr<TDictEntryForm> f(Dictionaries::createEntry(m_kind, this, row, this));
    f->exec();
}

void TDictListForm::TBtnDeleteClick()
{
    const int row = m_grid->currentRow();
    if (m_grid->gridModel()->rowCount() == 0 || row < 0) {
        Msg::info(this, QStringLiteral("提示"), DictTexts::nothingToDelete(m_kind));
        return;
    }
    // The value is used only in the question; the id read below picks the row to delete.
    const QString value = m_grid->gridModel()->value(row, m_kind.nameColumn).toString();
    if (!Msg::ask(this, QStringLiteral("提示"), DictTexts::askDelete(m_kind, value)))
        return;
    try {
        // The model row is removed only after the database delete succeeds; on DbError the grid
        // stays unchanged.
        DictStore::remove(m_kind, m_grid->gridModel()->value(row, kIdField).toInt());
        m_grid->gridModel()->removeRow(row);
        refreshFooter();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TDictListForm::TBtnExportClick()
{
    GridModel *m = m_grid->gridModel();
    if (m->rowCount() == 0) {
        Msg::info(this, QStringLiteral("提示"), DictTexts::nothingToExport(m_kind));
        return;
    }
    const int row = m_grid->currentRow();
    QStringList values;
    // Values go in the model's row order.
    for (int r = 0; r < m->rowCount(); ++r)
        values << m->value(r, m_kind.nameColumn).toString();
    const QList<GridColumn> cols = m_grid->shownColumns();
    // Falls back to the constructor's width of 250 when no column is shown.
    const int width = cols.isEmpty() ? 250 : cols.first().width;
    Dictionaries::runExport(this, DictTexts::columnTitle(m_kind), values, width);
    // Back to the row selected before.
    if (row >= 0 && row < m->rowCount())
        m_grid->selectRow(row);
}

TDictEntryForm::TDictEntryForm(const DictionaryKind &kind, TDictListForm *list, int row, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_list(list), m_row(row)
{
    // A row below 0 gives the add caption, such as "新增民族类型"; otherwise the rename caption, such as
    // "修改民族类型".
    setWindowTitle(row >= 0 ? DictTexts::renameCaption(kind) : DictTexts::addCaption(kind));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *lay = new QVBoxLayout(this);
    auto *line = new QHBoxLayout;
    auto *label = new QLabel(DictTexts::label(kind), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(kind.inputName);
    FitToColumn(m_edit, kind.table, kind.nameColumn);
    m_edit->setMinimumWidth(220);
    label->setBuddy(m_edit);
    line->addWidget(label);
    line->addWidget(m_edit, 1);
    lay->addLayout(line);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BtnSave"));
    save->setDefault(true);
    auto *exit = new QPushButton(QStringLiteral("退出(&X)"), this);
    exit->setObjectName(QStringLiteral("BtnExit"));
    exit->setAutoDefault(false);
    buttons->addWidget(save);
    buttons->addWidget(exit);
    lay->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TDictEntryForm::BtnSaveClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Rename mode starts with the row's current name, taken from the list's model.
    if (row >= 0)
        m_edit->setText(list->grid()->gridModel()->value(row, kind.nameColumn).toString());
    m_edit->setFocus();
}

void TDictEntryForm::BtnSaveClick()
{
    QString name;
    // checkName trims into name before checking, so "  abc " is stored as "abc" and a blank entry
    // counts as empty.
    switch (DictStore::checkName(m_edit->text(), &name)) {
    case DictStore::NameCheck::Empty:
        Msg::info(this, QStringLiteral("提示"), DictTexts::empty(m_kind));
        m_edit->setFocus();
        return;
    case DictStore::NameCheck::Quote:
        Msg::info(this, QStringLiteral("提示"), DictTexts::quote(m_kind));
        m_edit->setFocus();
        return;
    case DictStore::NameCheck::Ok:
        break;
    }
    if (!ColumnFit::check(this))
        return;
    GridModel *model = m_list->grid()->gridModel();
    if (!renaming()) {
        try {
            // Add mode refuses a name already present, by the database's own comparison, before
            // inserting.
            if (DictStore::exists(m_kind, name)) {
                Msg::error(this, QStringLiteral("提醒"), DictTexts::addDuplicate(m_kind, name));
                m_edit->setFocus();
                return;
            }
            const int id = DictStore::add(m_kind, name);
            // The new row is appended with the returned id, so a later rename or delete in this
            // list can address it.
            model->appendRow({{kIdField, id}, {m_kind.nameColumn, name}});
        } catch (const DbError &e) {
            Msg::failure(this, e.message());
            return;
        }
        m_list->refreshFooter();
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("保存成功！"));
        // The dialog stays open and cleared for the next value; only Exit closes it.
        m_edit->clear();
        m_edit->setFocus();
        return;
    }
    const int id = model->value(m_row, kIdField).toInt();
    const QString old = model->value(m_row, m_kind.nameColumn).toString();
    // The screen lets DictStore::rename read the box trimmed, caption any column as the kind's
    // word, and put a stored value into the box when one must be shown.
    RowEdit::Screen screen = RowEditScreen(this);
    screen.collect = [this] { return QVariantMap{{m_kind.nameColumn, m_edit->text().trimmed()}}; };
    screen.caption = [this](const QString &) { return m_kind.word; };
    screen.show = [this](const QString &, const QVariant &stored) { m_edit->setText(stored.toString()); };
    DictStore::RenameResult result;
    // Starts as the typed name; rename replaces it with the name the row holds after saving.
    QString saved = name;
    try {
        result = DictStore::rename(m_kind, id, old, screen, &saved);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // Cancelled and Duplicate both keep the dialog open and leave the model untouched.
    if (result == DictStore::RenameResult::Cancelled)
        return;
    if (result == DictStore::RenameResult::Duplicate) {
        Msg::error(this, QStringLiteral("提醒"), DictTexts::renameDuplicate(m_kind));
        m_edit->setFocus();
        return;
    }
    // Only the name column of the model row changes; the dialog closes after the message.
    model->updateRow(m_row, {{m_kind.nameColumn, saved}});
    Msg::info(this, QStringLiteral("提醒"), QStringLiteral("修改成功！"));
    accept();
}
