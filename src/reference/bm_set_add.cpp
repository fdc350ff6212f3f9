/*
 * Runs a small modal form that either adds a department under a given parent or renames an
 * existing one, depending on Input::mode. The constructor lays out the parent's name, one name
 * field and save/exit buttons. BtnSaveClick checks the text, then passes it to DepartStore::add or
 * DepartStore::rename, and the store's Result decides the ending. Done records savedName/newId and
 * accepts, Gone sets treeStale and rejects, Duplicate keeps the dialog open, and Cancelled returns
 * silently. Callers read savedName, newId and treeStale after exec returns.
 */
#include "reference/bm_set_add.h"
#include "ground/columnfit.h"
#include "ground/msgbox.h"
#include "ground/uiutil.h"
#include "data/hcdata.h"
#include "reference/departstore.h"
#include "data/editscreen.h"
#include "ground/waitcursor.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmbm_set_add::Tfrmbm_set_add(const Input &in, QWidget *parent) : QDialog(parent), m_in(in)
{
    setObjectName(QStringLiteral("Tfrmbm_set_add"));
    setWindowTitle(in.mode == Mode::Add ? QStringLiteral("新增部门类型") : QStringLiteral("修改部门类型"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("上级部门名称："), this), 0, 0, Qt::AlignTop);
    auto *parentLabel = new QLabel(parentDisplay(in.parentName), this);
    parentLabel->setObjectName(QStringLiteral("LabParent"));
    // Plain text, so a stored name holding markup-like characters is shown as typed rather than
    // rendered as rich text.
    parentLabel->setTextFormat(Qt::PlainText);
    parentLabel->setStyleSheet(QStringLiteral("color: blue"));
    grid->addWidget(parentLabel, 0, 1);
    auto *label = new QLabel(QStringLiteral("部门类型名称："), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edtbmmc"));
    FitToColumn(m_edit, QStringLiteral("department_set"), QStringLiteral("department"));
    m_edit->setMinimumWidth(240);
    label->setBuddy(m_edit);
    grid->addWidget(label, 1, 0);
    grid->addWidget(m_edit, 1, 1);
    lay->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BtnSave"));
    auto *exit = new QPushButton(QStringLiteral("退出(&X)"), this);
    exit->setObjectName(QStringLiteral("BtnExit"));
    buttons->addWidget(save);
    buttons->addWidget(exit);
    lay->addLayout(buttons);
    // The fixed size follows the layout's size hint, so a parent name split onto two lines by
    // parentDisplay makes the dialog taller instead of clipping.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(save, &QPushButton::clicked, this, &Tfrmbm_set_add::BtnSaveClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    UiUtil::enterMovesFocus(this);

    // In rename mode the field starts with the old name for editing; in add mode it starts empty.
    if (in.mode == Mode::Rename)
        m_edit->setText(in.oldName);
    m_edit->setFocus();
}

// Names of up to 20 characters come back unchanged; longer ones get a single break after the 20th
// character. For example, a 25-character name becomes 20 characters, a newline, then the remaining
// 5, and a 50-character name puts all 30 extra characters on the second line.
QString Tfrmbm_set_add::parentDisplay(const QString &name)
{
    if (name.size() <= 20)
        return name;
    return name.left(20) + QLatin1Char('\n') + name.mid(20);
}

void Tfrmbm_set_add::BtnSaveClick()
{
    // The trimmed text is both checked and saved, so a name of only spaces counts as empty.
    const QString name = m_edit->text().trimmed();
    if (name.isEmpty()) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请填写部门名称！"));
        m_edit->setFocus();
        return;
    }
    // A name containing a single quote is refused here, before any store call.
    if (name.contains(QLatin1Char('\''))) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("部门名称中不能出现引号！"));
        m_edit->setFocus();
        return;
    }
    // This check runs last; when it fails the dialog stays open with nothing saved.
    if (!ColumnFit::check(this))
        return;
    DepartStore::Result r;
    // Starts as the typed name. Rename may overwrite it through the pointer with the value the row
    // editor shows as saved, while add keeps it as typed.
    QString saved = name;
    try {
        if (m_in.mode == Mode::Add) {
            // The wait cursor is scoped to the add call only.
            WaitCursor wait;
            r = DepartStore::add(m_in.parentId, m_in.parentName, name, &m_newId);
        } else {
            // The callbacks let the row editor read the field (collect), label the department
            // column, and write a stored value back into the field (show), so the rename can
            // interact with this dialog during the save.
            RowEdit::Screen screen = RowEditScreen(this);
            screen.collect = [this] { return QVariantMap{{QStringLiteral("department"), m_edit->text().trimmed()}}; };
            screen.caption = [](const QString &) { return QStringLiteral("部门类型名称"); };
            screen.show = [this](const QString &, const QVariant &stored) { m_edit->setText(stored.toString()); };
            r = DepartStore::rename(m_in.id, m_in.level, m_in.parentId, m_in.oldName, screen, &saved);
        }
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    if (r == DepartStore::Result::Cancelled)
        return;
    if (r == DepartStore::Result::Gone) {
        Msg::error(this, QStringLiteral("错误"),
                   m_in.mode == Mode::Add ? DepartTexts::parentGone().arg(m_in.parentName)
                                          : DepartTexts::departmentGone().arg(m_in.oldName));
        // The caller checks treeStale on the rejected path and rereads its tree, because the
        // parent or the department no longer exists.
        m_treeStale = true;
        reject();
        return;
    }
    if (r == DepartStore::Result::Duplicate) {
        QString text;
        // In add mode level is the parent's, so 0 means adding under the root (a top-level
        // department). In rename mode it is the department's own, so 1 means top level.
        if (m_in.mode == Mode::Add)
            text = m_in.level == 0 ? DepartTexts::addDuplicateTop() : DepartTexts::addDuplicateLevel();
        else
            text = m_in.level <= 1 ? DepartTexts::renameDuplicateTop() : DepartTexts::renameDuplicateLevel();
        Msg::error(this, QStringLiteral("重复"), text);
        m_edit->setFocus();
        return;
    }
    // savedName is set only on success.
    m_saved = saved;
    accept();
}
