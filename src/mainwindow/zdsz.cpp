/*
 * Two dialogs edit the captions of baseinfo fields. Tfrmzdsz lists the zdsz rows where
 * biao='baseinfo', ordered by id, in a grid whose locked rows are red. The edit button or a double
 * click opens Tfrmzdsz_edit for the current row. The edit dialog trims the new name, runs
 * ColumnFit::check and writes the name through Captions::rename; its acceptance makes the list
 * reload and reselect the row. The restore button resets every caption with
 * Captions::restoreDefaults. Each database step catches DbError, shows its message and leaves the
 * dialog open.
 */
#include "mainwindow/zdsz.h"
#include "data/captionstore.h"
#include "ground/columnfit.h"
#include "ground/enterkey.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "ground/uiutil.h"
#include "data/hcdata.h"
#include "data/editscreen.h"
#include "ground/waitcursor.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

// Rows marked "不可修改" are drawn in red.
class ZdszDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's Qt parent, so the delegate is deleted with it; the grid is also
    // where the row values are read.
    ZdszDelegate(DBGridEh *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    // Runs for each painted cell; the test looks at the row's sm value, so every cell of a locked
    // row turns red.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->gridModel()->value(index.row(), QStringLiteral("sm")).toString() == QStringLiteral("不可修改")) {
            option->palette.setColor(QPalette::Text, Qt::red);
            // HighlightedText is set too, so a selected locked row stays red instead of taking the
            // selection's text colour.
            option->palette.setColor(QPalette::HighlightedText, Qt::red);
        }
    }

private:
    DBGridEh *m_grid;
};

Tfrmzdsz::Tfrmzdsz(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmzdsz"));
    setWindowTitle(QStringLiteral("自定义项目名称"));
    auto *bar = new QToolBar(this);
    EditBtn = new QPushButton(QStringLiteral("修改(&E)"), this);
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    RestoreBtn = new QPushButton(QStringLiteral(" 恢复默认值 "), this);
    RestoreBtn->setObjectName(QStringLiteral("RestoreBtn"));
    CloseBtn = new QPushButton(QStringLiteral("  关闭(&X)  "), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    bar->addWidget(EditBtn);
    bar->addWidget(RestoreBtn);
    bar->addWidget(CloseBtn);
    auto *box = new QGroupBox(QStringLiteral("自定义项目名称设置"), this);
    DBGridEh1 = new DBGridEh(box);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setItemDelegate(new ZdszDelegate(DBGridEh1));
    DBGridEh1->setToolTip(QStringLiteral("双击修改"));
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only id, zd_name and sm get columns; zd and old_name, which EditBtnClick reads, have none.
    DBGridEh1->setColumns({{QStringLiteral("id"), QStringLiteral("序号"), 60, true, Qt::AlignCenter},
                           {QStringLiteral("zd_name"), QStringLiteral("项目名称"), 200, true, Qt::AlignLeft | Qt::AlignVCenter},
                           {QStringLiteral("sm"), QStringLiteral("可否修改"), 100, true, Qt::AlignCenter}});
    auto *bl = new QVBoxLayout(box);
    bl->addWidget(DBGridEh1->container());
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addWidget(box);
    resize(460, 520);
    connect(EditBtn, &QPushButton::clicked, this, &Tfrmzdsz::EditBtnClick);
    connect(RestoreBtn, &QPushButton::clicked, this, &Tfrmzdsz::RestoreBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    // A double click runs the same checks and edit as the button.
    connect(DBGridEh1, &DBGridEh::dataRowDoubleClicked, this, [this] { EditBtnClick(); });
    // Loading here fills the grid before the dialog is first shown.
    FormShow();
}

void Tfrmzdsz::FormShow()
{
    try {
        // On a DbError, loadQuery is skipped, so the grid keeps whatever rows it had.
        QSqlQuery q = DM->run(QStringLiteral("select * from zdsz where biao='baseinfo' order by id"));
        DBGridEh1->loadQuery(q);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void Tfrmzdsz::EditBtnClick()
{
    // currentRow is below 0 when no row is current; that case and an empty grid both stop here,
    // before any value is read.
    const int row = DBGridEh1->currentRow();
    if (DBGridEh1->gridModel()->rowCount() == 0 || row < 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("表格内没有要修改的项目数据！"));
        return;
    }
    GridModel *m = DBGridEh1->gridModel();
    if (m->value(row, QStringLiteral("sm")).toString() == QStringLiteral("不可修改")) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("此项目不可以修改！"));
        return;
    }
    // The edit dialog gets the field key zd, the name old_name shown as the original, and the
    // current caption zd_name as starting text.
    Tfrmzdsz_edit dlg(m->value(row, QStringLiteral("zd")).toString(), m->value(row, QStringLiteral("old_name")).toString(),
                      m->value(row, QStringLiteral("zd_name")).toString(), this);
    if (dlg.exec() == QDialog::Accepted) {
        // Only an accepted edit reloads; a cancel leaves the grid untouched.
        FormShow();
        // The reload replaces all rows, so the row is reselected by index; order by id puts the
        // edited row back at the same index.
        DBGridEh1->selectRow(row);
    }
}

void Tfrmzdsz::RestoreBtnClick()
{
    // With an empty grid nothing is restored.
    if (DBGridEh1->gridModel()->rowCount() == 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("表格内没有可恢复默认值的项目数据！"));
        return;
    }
    try {
        // The scope of wait ends with the try block, before any message box is shown.
        WaitCursor wait;
        Captions::restoreDefaults();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        // Returning here skips the reload and the success message, so the grid keeps its rows.
        return;
    }
    FormShow();
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("所有的项目名称已恢复为默认值！"));
}

// m_zd is the key that SureBtnClick renames.
Tfrmzdsz_edit::Tfrmzdsz_edit(const QString &zd, const QString &oldName, const QString &name, QWidget *parent)
    : QDialog(parent), m_zd(zd), m_old(oldName)
{
    setObjectName(QStringLiteral("frmzdsz_edit"));
    setWindowTitle(QStringLiteral("修改项目名称"));
    OldNameLbl = new QLabel(oldName, this);
    // Plain text keeps a name containing markup characters from being rendered as rich text.
    OldNameLbl->setTextFormat(Qt::PlainText);
    OldNameLbl->setObjectName(QStringLiteral("OldNameLbl"));
    NewNameEdt = new QLineEdit(name, this);
    NewNameEdt->setObjectName(QStringLiteral("NewNameEdt"));
    FitToColumn(NewNameEdt, QStringLiteral("zdsz"), QStringLiteral("zd_name"));
    SureBtn = new QPushButton(QStringLiteral("确定(&O)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *lay = new QVBoxLayout(this);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(new QLabel(QStringLiteral("项目初始名称："), this));
    r1->addWidget(OldNameLbl, 1);
    auto *r2 = new QHBoxLayout;
    r2->addWidget(new QLabel(QStringLiteral("输入新项目名称："), this));
    r2->addWidget(NewNameEdt, 1);
    auto *r3 = new QHBoxLayout;
    r3->addStretch();
    r3->addWidget(SureBtn);
    r3->addWidget(CancelBtn);
    lay->addLayout(r1);
    lay->addLayout(r2);
    lay->addLayout(r3);
    // Enter only moves on to the button; a second Enter there saves.
    AccessUi::enterFocuses(NewNameEdt, SureBtn);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmzdsz_edit::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Only a successful rename accepts the dialog; every other exit leaves it open with the typed
// text.
void Tfrmzdsz_edit::SureBtnClick()
{
    // Trimming makes a name of only blanks count as empty, and the stored name never starts or
    // ends with blanks.
    const QString name = NewNameEdt->text().trimmed();
    if (name.isEmpty()) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请输入新修改的项目名称！"));
        NewNameEdt->setFocus();
        return;
    }
    // A false result returns with no message from here and the dialog still open.
    if (!ColumnFit::check(this))
        return;
    try {
        WaitCursor wait;
        Captions::rename(m_zd, name);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("项目名称修改成功！"));
    // Accepting lets EditBtnClick reload the grid and reselect the row.
    accept();
}
