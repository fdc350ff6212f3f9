/*
 * Postal and area code lookup screens over the ybqh rows kept by the YouBian functions.
 * TfrmYouBian fills its grid from YouBian::all on the first show and from YouBian::search on each
 * query, and deletes through YouBian::remove. The add and edit dialogs share TYouBianEntry's four
 * fields and its required-field check. After a successful database write they patch the list's
 * grid model in place rather than reloading it. Each database step sits in a try block that turns
 * a DbError into a failure message, so the screen stays open after a failed call.
 */
#include "tools/youbian.h"
#include "ground/listkeys.h"
#include "ground/enterkey.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "ground/waitcursor.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace YouBian;

void OpenPostalCodes(QWidget *parent)
{
    // Runs modally on the stack; the dialog and the children it owns are destroyed when exec
    // returns, so nothing carries over between openings.
    TfrmYouBian frm(parent);
    frm.exec();
}

// --- TfrmYouBian ----------------------------------------------------------------

TfrmYouBian::TfrmYouBian(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmYouBian"));
    setWindowTitle(QStringLiteral("邮编区号查询"));

    CmbTiaoJian = new QComboBox(this);
    CmbTiaoJian->setObjectName(QStringLiteral("CmbTiaoJian"));
    TxtSearch = new QLineEdit(this);
    TxtSearch->setObjectName(QStringLiteral("TxtSearch"));
    // Buttons are created with autoDefault off, so the QDialog has no default button to press when
    // Enter is typed in a field.
    auto button = [this](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    SearchBtn = button("SearchBtn", "查询(&S)");
    AddBtn = button("AddBtn", "添加(&A)");
    EditBtn = button("EditBtn", "修改(&E)");
    DeleteBtn = button("DeleteBtn", "删除(&D)");
    ExitBtn = button("ExitBtn", "退出(&X)");

    DBGrid1 = new DBGridEh(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setToolTip(QStringLiteral("双击鼠标修改选中记录！"));
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListKeys::installButtons(this, DBGrid1);
    const Qt::Alignment c = Qt::AlignCenter;
    DBGrid1->setColumns({{QStringLiteral("province"), QStringLiteral("省份"), 100, true, c},
                         {QStringLiteral("city"), QStringLiteral("城市"), 130, true, c},
                         {QStringLiteral("tel_id"), QStringLiteral("区号"), 80, true, c},
                         {QStringLiteral("post_id"), QStringLiteral("邮编"), 90, true, c}});

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("查询条件："), this));
    searchRow->addWidget(CmbTiaoJian);
    searchRow->addWidget(TxtSearch, 1);
    searchRow->addWidget(SearchBtn);
    auto *btnRow = new QHBoxLayout;
    btnRow->addStretch();
    for (QPushButton *b : {AddBtn, EditBtn, DeleteBtn, ExitBtn})
        btnRow->addWidget(b);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(searchRow);
    lay->addWidget(DBGrid1->container(), 1);
    lay->addLayout(btnRow);
    setFixedSize(480, 460);

    AccessUi::enterFocuses(TxtSearch, SearchBtn);
    connect(SearchBtn, &QPushButton::clicked, this, &TfrmYouBian::SearchBtnClick);
    connect(AddBtn, &QPushButton::clicked, this, &TfrmYouBian::AddBtnClick);
    connect(EditBtn, &QPushButton::clicked, this, &TfrmYouBian::EditBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TfrmYouBian::DeleteBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Double-clicking a data row takes the same path as the edit button, including its empty-grid
    // check.
    connect(DBGrid1, &DBGridEh::dataRowDoubleClicked, this, &TfrmYouBian::EditBtnClick);
}

void TfrmYouBian::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent fires on every show; the flag limits FormShow to the first one, so showing the
    // dialog again neither resets the condition list nor reloads the grid.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmYouBian::FormShow()
{
    CmbTiaoJian->clear();
    // The combo's indexes follow the conditions() order, which search() maps to columns by
    // position, so index 0 searches the province column.
    CmbTiaoJian->addItems(conditions());
    CmbTiaoJian->setCurrentIndex(0);
    try {
        // The wait cursor lives only inside the try block, so it is gone before the failure
        // message box appears.
        WaitCursor wait;
        QSqlQuery q = all();
        DBGrid1->loadQuery(q);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TfrmYouBian::SearchBtnClick()
{
    try {
        WaitCursor wait;
        // An empty search text or an index outside 0..3 (an empty combo gives -1) makes search()
        // return every row instead of filtering.
        QSqlQuery q = search(CmbTiaoJian->currentIndex(), TxtSearch->text());
        DBGrid1->loadQuery(q);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TfrmYouBian::AddBtnClick()
{
    Tfrmyoubian_add dlg(this);
    dlg.exec();
}

void TfrmYouBian::EditBtnClick()
{
    const int row = DBGrid1->currentRow();
    // Refuses when no row is current or the grid is empty, before any dialog is built.
    if (row < 0 || DBGrid1->gridModel()->rowCount() == 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有要修改的数据！"));
        return;
    }
    // The edit dialog is built inside the try because its constructor calls YouBian::read, which
    // can throw DbError; after a throw the dialog is never shown.
    try {
        Tfrmyoubian_edit dlg(this, row);
        dlg.exec();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TfrmYouBian::DeleteBtnClick()
{
    GridModel *m = DBGrid1->gridModel();
    const int row = DBGrid1->currentRow();
    if (m->rowCount() == 0 || row < 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有要删除的数据！"));
        return;
    }
    // Province and city only name the record in the confirmation; the delete itself goes by the id
    // column.
    const QString province = m->value(row, QStringLiteral("province")).toString();
    const QString city = m->value(row, QStringLiteral("city")).toString();
    if (!Msg::ask(this, QStringLiteral("提示"),
                  QStringLiteral("确实要删除【") + province + QStringLiteral("】省，城市为〖") + city +
                      QStringLiteral("〗的记录吗？")))
        return;
    try {
        // The grid row is removed only after the database delete returns; a DbError skips
        // removeRow, so the grid and the table stay in step.
        YouBian::remove(m->value(row, QStringLiteral("id")).toInt());
        m->removeRow(row);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

// --- the entry dialogs ----------------------------------------------------------

TYouBianEntry::TYouBianEntry(const QString &caption, TfrmYouBian *list) : QDialog(list), m_list(list)
{
    setWindowTitle(caption);
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    ShengEdt = edit("ShengEdt");
    CityEdt = edit("CityEdt");
    QuhaoEdt = edit("QuhaoEdt");
    YoubianEdt = edit("YoubianEdt");
    SaveBtn = new QPushButton(QStringLiteral("保存(&S)"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    SaveBtn->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto *grid = new QGridLayout;
    const QList<QPair<const char *, QLineEdit *>> rows = {
        {"省份：", ShengEdt}, {"城市：", CityEdt}, {"区号：", QuhaoEdt}, {"邮编：", YoubianEdt}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[i].first), this), i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    auto *btns = new QHBoxLayout;
    btns->addStretch();
    btns->addWidget(SaveBtn);
    btns->addWidget(BitBtn2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(btns);
    setFixedSize(300, 200);

    // Enter moves province → city → area code → postal code → Save, the same order as the rows of
    // the form above.
    AccessUi::enterFocuses(ShengEdt, CityEdt);
    AccessUi::enterFocuses(CityEdt, QuhaoEdt);
    AccessUi::enterFocuses(QuhaoEdt, YoubianEdt);
    AccessUi::enterFocuses(YoubianEdt, SaveBtn);
    // The lambda calls the pure virtual SaveBtnClick at click time, when the object is complete,
    // so the add or edit override runs even though the connection is made in the base constructor.
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

Entry TYouBianEntry::values() const
{
    // Every field is trimmed before any check, so a province of only blanks counts as empty and "
    // 广州 " is stored as "广州".
    return Entry{ShengEdt->text(), CityEdt->text(), QuhaoEdt->text(), YoubianEdt->text()}.trimmed();
}

// Only province and city are required; area code and postal code may stay empty. Focus goes to the
// first missing field.
bool TYouBianEntry::checkRequired(const Entry &e)
{
    if (e.province.isEmpty()) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请填写省份名称！"));
        ShengEdt->setFocus();
        return false;
    }
    if (e.city.isEmpty()) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请填写城市名称！"));
        CityEdt->setFocus();
        return false;
    }
    return true;
}

Tfrmyoubian_add::Tfrmyoubian_add(TfrmYouBian *list) : TYouBianEntry(QStringLiteral("添加邮编区号信息"), list)
{
    setObjectName(QStringLiteral("frmyoubian_add"));
}

void Tfrmyoubian_add::SaveBtnClick()
{
    const Entry e = values();
    if (!checkRequired(e))
        return;
    try {
        // add writes id only when it returns Done; the -1 is never appended because the Duplicate
        // branch returns first.
        int id = -1;
        if (YouBian::add(e, &id) == Saved::Duplicate) {
            Msg::warn(this, QStringLiteral("记录重复"), QStringLiteral("要保存的省份和城市名与数据库中已有记录重复！"));
            ShengEdt->setFocus();
            return;
        }
        // The new row is appended with the id the insert returned, so a later edit or delete in
        // the same session finds it by id without a reload.
        m_list->grid()->gridModel()->appendRow({{QStringLiteral("id"), id},
                                                {QStringLiteral("province"), e.province},
                                                {QStringLiteral("city"), e.city},
                                                {QStringLiteral("tel_id"), e.tel_id},
                                                {QStringLiteral("post_id"), e.post_id}});
    } catch (const DbError &err) {
        Msg::failure(this, err.message());
        return;
    }
    Msg::info(this, QStringLiteral("成功"), QStringLiteral("保存成功！"));
    // The add dialog stays open after a save, cleared for the next entry; on a duplicate or an
    // error the typed values are kept.
    for (QLineEdit *le : {ShengEdt, CityEdt, QuhaoEdt, YoubianEdt})
        le->clear();
    ShengEdt->setFocus();
}

Tfrmyoubian_edit::Tfrmyoubian_edit(TfrmYouBian *list, int row)
    : TYouBianEntry(QStringLiteral("修改邮编区号信息"), list), m_row(row)
{
    setObjectName(QStringLiteral("frmyoubian_edit"));
    GridModel *m = list->grid()->gridModel();
    // Id, province and city come from the grid row; the old pair is kept so change() can skip the
    // duplicate test when the pair is not altered.
    m_id = m->value(row, QStringLiteral("id")).toInt();
    m_oldProvince = m->value(row, QStringLiteral("province")).toString();
    m_oldCity = m->value(row, QStringLiteral("city")).toString();
    ShengEdt->setText(m_oldProvince);
    CityEdt->setText(m_oldCity);
    // Area and postal codes are read afresh from the table by id; if the row is gone, read returns
    // an empty Entry and both fields stay blank.
    const Entry stored = YouBian::read(m_id);  // throws DbError
    QuhaoEdt->setText(stored.tel_id);
    YoubianEdt->setText(stored.post_id);
}

void Tfrmyoubian_edit::SaveBtnClick()
{
    const Entry e = values();
    if (!checkRequired(e))
        return;
    try {
        if (YouBian::change(m_id, m_oldProvince, m_oldCity, e) == Saved::Duplicate) {
            Msg::warn(this, QStringLiteral("记录重复"), QStringLiteral("修改后的省份和城市名与数据库中已有记录重复！"));
            ShengEdt->setFocus();
            return;
        }
        // The id column is left alone, since the changed row keeps its id.
        m_list->grid()->gridModel()->updateRow(m_row, {{QStringLiteral("province"), e.province},
                                                       {QStringLiteral("city"), e.city},
                                                       {QStringLiteral("tel_id"), e.tel_id},
                                                       {QStringLiteral("post_id"), e.post_id}});
    } catch (const DbError &err) {
        Msg::failure(this, err.message());
        return;
    }
    Msg::info(this, QStringLiteral("成功"), QStringLiteral("保存成功！"));
    // Unlike the add dialog, a successful change closes the dialog.
    accept();
}
