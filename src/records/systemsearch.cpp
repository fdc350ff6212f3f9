/*
 * Lets the user pick one person from the baseinfo table and hands that row to a PersonReceiver.
 * Tfrmsystemsearch lists the rows with sflz=0 when it opens. Its search button opens
 * Tfrmsystemsearch_info, which calls narrow on the picker to reload the grid filtered by one
 * column. Selecting, by button, double click or Enter on the grid, turns the current row into text
 * and passes it to the receiver, then marks the pick and accepts; PickPerson reports that mark to
 * its caller.
 */
#include "records/systemsearch.h"
#include "data/likepattern.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "records/recordlinks.h"
#include "ground/waitcursor.h"
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Every query appends its own condition to this prefix, so the grid gets the same 13 fields
// whatever the filter.
const char *kList = "select BID,Name,Sex,Nation,NativePlace,Address,EmployDate,"
                    "Department,df_scjfsj,df_ljjfcs,Phone1,Mobile,Email from "
                    "baseinfo where ";
// Parallel to kItems: the index chosen in the condition box picks the column here, so both arrays
// need the same order and length.
const char *kColumns[] = {"BID", "Name", "Sex", "Nation", "NativePlace", "Address"};
const char *kItems[] = {"编号", "姓名", "性别", "民族", "籍贯", "家庭住址"};

// Turns a field into the text the receiver expects: NULL becomes empty, a date becomes yyyy-MM-dd,
// and anything else becomes its QVariant string form.
QString asText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}
}

Tfrmsystemsearch::Tfrmsystemsearch(PersonReceiver *receiver, QWidget *parent) : QDialog(parent), m_receiver(receiver)
{
    setObjectName(QStringLiteral("frmsystemsearch"));
    setWindowTitle(QStringLiteral("查询系统"));
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    const QList<QPair<const char *, const char *>> buttons = {
        {"SelectBtn", "选定"}, {"SearchBtn", "查询"}, {"ShowAllBtn", "显示全部"}, {"ExitBtn", "关闭"}};
    for (const auto &b : buttons) {
        auto *t = new QToolButton(this);
        t->setObjectName(QString::fromLatin1(b.first));
        t->setText(QString::fromUtf8(b.second));
        bar->addWidget(t);
    }
    bar->addStretch();
    root->addLayout(bar);
    m_grid = new DBGridEh(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setToolTip(QStringLiteral("请双击鼠标左键或按回车键选定！"));
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->installEventFilter(this);
    root->addWidget(m_grid->container());
    resize(680, 460);

    // Buttons are found by the object names given in the list above, so those names and these
    // lookups must stay in step.
    connect(findChild<QToolButton *>(QStringLiteral("SelectBtn")), &QToolButton::clicked, this, &Tfrmsystemsearch::SelectBtnClick);
    connect(findChild<QToolButton *>(QStringLiteral("SearchBtn")), &QToolButton::clicked, this, &Tfrmsystemsearch::SearchBtnClick);
    connect(findChild<QToolButton *>(QStringLiteral("ShowAllBtn")), &QToolButton::clicked, this, &Tfrmsystemsearch::ShowAllBtnClick);
    connect(findChild<QToolButton *>(QStringLiteral("ExitBtn")), &QToolButton::clicked, this, &QDialog::reject);
    connect(m_grid, &DBGridEh::dataRowDoubleClicked, this, [this](int) { SelectBtnClick(); });
    // Fills the grid before the dialog is shown.
    ShowAllBtnClick();
}

void Tfrmsystemsearch::load(const QString &where, const QVariantList &binds)
{
    const Qt::Alignment c = Qt::AlignCenter;
    // Columns are set again on every load. Three captions come from RecordLinks::fieldCaption,
    // with the built-in caption passed in.
    m_grid->setColumns({{"BID", QStringLiteral("编号"), 90, true, c},
                        {"Name", QStringLiteral("姓名"), 90, true, c},
                        {"Sex", QStringLiteral("性别"), 45, true, c},
                        {"Nation", RecordLinks::fieldCaption(QStringLiteral("Nation"), QStringLiteral("民族")), 80, true, c},
                        {"NativePlace", RecordLinks::fieldCaption(QStringLiteral("NativePlace"), QStringLiteral("籍贯")), 100, true, c},
                        {"Address", RecordLinks::fieldCaption(QStringLiteral("Address"), QStringLiteral("家庭住址")), 200}});
    try {
        // Exists only for the query and the grid fill; it is destroyed when the try block ends,
        // also when DbError is thrown.
        WaitCursor wait;
        QSqlQuery q = DM->run(QString::fromLatin1(kList) + where, binds);
        m_grid->loadQuery(q);
        // Selecting the first row gives SelectBtnClick a current row straight after loading.
        if (m_grid->gridModel()->rowCount() > 0)
            m_grid->selectRow(0);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void Tfrmsystemsearch::ShowAllBtnClick() { load(QStringLiteral("sflz=0"), {}); }

void Tfrmsystemsearch::narrow(const QString &column, const QString &value, bool fuzzy)
{
    // The column name goes into the SQL text itself, so only names from kColumns are accepted; any
    // other name returns with the grid unchanged. The value is always bound.
    bool known = false;
    for (const char *c : kColumns)
        known |= column == QLatin1String(c);
    if (!known)
        return;
    // A fuzzy search binds LikePattern::contains(value); an exact search compares the column with
    // the value as given.
    if (fuzzy)
        load(column + QStringLiteral(" like ? and sflz=0"), {LikePattern::contains(value)});
    else
        load(column + QStringLiteral("=? and sflz=0"), {value});
}

void Tfrmsystemsearch::SelectBtnClick()
{
    if (m_grid->gridModel()->rowCount() == 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("表格内没有要选定的记录！"));
        return;
    }
    // With no receiver nothing is handed over and the screen stays open.
    if (!m_receiver)
        return;
    int row = m_grid->currentRow();
    // With no current row the first one is used; it exists because the row count was checked
    // above.
    if (row < 0)
        row = 0;
    QVariantMap out;
    for (const QString &f : m_grid->gridModel()->fieldNames())
        out.insert(f, asText(m_grid->gridModel()->value(row, f)));
    // A NULL df_ljjfcs became empty text in asText; here it is replaced by "0".
    if (out.value(QStringLiteral("df_ljjfcs")).toString().isEmpty())
        out.insert(QStringLiteral("df_ljjfcs"), QStringLiteral("0"));
    m_receiver->receivePerson(out);
    // Set before accept so that PickPerson, which reads picked() after exec, returns true.
    m_picked = true;
    accept();
}

void Tfrmsystemsearch::SearchBtnClick()
{
    // Modal child; when its search succeeds it calls narrow on this screen before closing itself.
    Tfrmsystemsearch_info frm(this, this);
    frm.exec();
}

bool Tfrmsystemsearch::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == m_grid && ev->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(ev)->key();
        // Enter on the grid selects the row; returning true keeps the key from reaching the grid.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            SelectBtnClick();
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

Tfrmsystemsearch_info::Tfrmsystemsearch_info(Tfrmsystemsearch *picker, QWidget *parent) : QDialog(parent), m_picker(picker)
{
    setObjectName(QStringLiteral("frmsystemsearch_info"));
    setWindowTitle(QStringLiteral("条件查询"));
    auto *root = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("档案资料查询"), this);
    auto *g = new QGridLayout(box);
    m_cond = new QComboBox(box);
    m_cond->setObjectName(QStringLiteral("TiaoJianCmb"));
    for (const char *i : kItems)
        m_cond->addItem(QString::fromUtf8(i));
    // Index -1 leaves the box empty so the user must choose; SearchBtnClick refuses -1 before it
    // indexes kColumns.
    m_cond->setCurrentIndex(-1);
    m_text = new QLineEdit(box);
    m_text->setObjectName(QStringLiteral("SearchStrEdt"));
    m_fuzzy = new QRadioButton(QStringLiteral("模糊查询"), box);
    m_fuzzy->setObjectName(QStringLiteral("Opt1"));
    m_fuzzy->setChecked(true);
    auto *exact = new QRadioButton(QStringLiteral("精确查询"), box);
    exact->setObjectName(QStringLiteral("Opt2"));
    g->addWidget(new QLabel(QStringLiteral("查询依据："), box), 0, 0);
    g->addWidget(m_cond, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("查询条件："), box), 1, 0);
    g->addWidget(m_text, 1, 1, 1, 2);
    g->addWidget(m_fuzzy, 2, 1);
    g->addWidget(exact, 2, 2);
    root->addWidget(box);
    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(&S)"), this);
    search->setObjectName(QStringLiteral("SearchBtn"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(search);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, &Tfrmsystemsearch_info::SearchBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmsystemsearch_info::SearchBtnClick()
{
    const int i = m_cond->currentIndex();
    if (i < 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请选择查询依据！"));
        m_cond->setFocus();
        return;
    }
    // Index i in kItems maps to the same index in kColumns; the text is trimmed before it is
    // bound.
    m_picker->narrow(QString::fromLatin1(kColumns[i]), m_text->text().trimmed(), m_fuzzy->isChecked());
    accept();
}

bool PickPerson(QWidget *parent, PersonReceiver *r)
{
    Tfrmsystemsearch frm(r, parent);
    frm.exec();
    // True only when SelectBtnClick handed a row to r.
    return frm.picked();
}
