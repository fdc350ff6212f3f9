/*
 * Builds the two search dialogs of the main record list and turns what the operator enters into a
 * PersonQuery, which RecordList::showSelection then displays. The quick dialog searches one column
 * chosen from kQuick and shows either a text box or a date range for it. It can open the advanced
 * dialog, which builds one check box and input per kAdv entry and adds a condition for every
 * checked entry. Both dialogs share the same fuzzy/exact rule through addText, and each closes
 * only after its selection has been shown.
 */
#include "records/basesearch.h"
#include "data/clock.h"
#include "data/personquery.h"
#include "ground/dateedit.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "records/recordlist.h"
#include "records/recordlinks.h"
#include "records/records.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A typed text: contained in the column (fuzzy) or equal to it.
void addText(PersonQuery &q, const QString &column, const QString &value, bool fuzzy)
{
    // The fuzzy/exact radio choice arrives here as a flag. Callers pass trimmed text and nothing
    // checks it for emptiness, so an empty text is still handed to the query.
    if (fuzzy)
        q.contains(column, value);
    else
        q.equals(column, value);
}
}

namespace {
// One quick-search choice: the combo caption, the column it searches, and whether it is searched
// by a date range instead of typed text.
struct QuickItem {
    const char *text;
    const char *column;
    bool date;
};
// The combo is filled from this table in order, so a combo index is an index here. Reordering or
// filtering one without the other would search the wrong column.
const QuickItem kQuick[] = {
    {"编号", "BID", false},           {"姓名", "Name", false},           {"曾用名", "Cym", false},
    {"性别", "Sex", false},           {"出生日期", "BirthDate", true},   {"籍贯", "NativePlace", false},
    {"民族", "Nation", false},        {"政治面貌", "Polity", false},     {"入党团时间", "PolityDate", true},
    {"婚姻状况", "Marriage", false},  {"文化程度", "Literacy", false},   {"毕业学校", "School", false},
    {"所学专业", "Specialty", false}, {"毕业时间", "Bysj", true},        {"户口所在地", "Hukou", false},
    {"参加工作时间", "JobDate", true}, {"联系电话", "Phone1", false},    {"手机号码", "Mobile", false},
    {"身份证号码", "CodeID", false},  {"电子邮件", "Email", false},      {"家庭住址", "Address", false},
    {"兴趣爱好", "Interest", false},  {"档案号", "dah", false},          {"登记日期", "regdate", true},
    {"登记人", "reguser", false},     {"部门", "Department", false},     {"职称", "Technical", false},
    {"职称聘任时间", "TechnicalDate", true}, {"职务", "Business", false}, {"职务任职时间", "BusinessDate", true},
    {"工种", "WorkType", false},      {"入本单位时间", "EmployDate", true}, {"户口是否挂靠", "Hkgk", false},
    {"户口挂靠时间", "Hkgksj", true}, {"户口迁出时间", "Hkqcsj", true},  {"转正定级情况", "Zzdjqk", false},
    {"计划生育情况", "Jhsyqk", false}, {"年度考核情况", "Ndkhqk", false}, {"工资银行帐号", "Gongzi", false},
    {"住房公积金帐号", "Zhufang", false}, {"养老保险帐号", "Yanglao", false}, {"医疗保险帐号", "Yiliao", false},
    {"个人简历", "grjl", false},      {"家庭成员", "jtcy", false},       {"学历教育", "xljy", false},
    {"奖惩考核", "jckh", false},      {"工作经历", "gzjl", false}};

// Creates a project DateEdit with a calendar popup and a year-month-day display, returned through
// its QDateEdit base so callers can read date() directly.
QDateEdit *dateEdit(QWidget *parent, const char *name, const QDate &d)
{
    auto *e = new DateEdit(d, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return e;
}

// Enter in the text box moves to the search button.
class EnterToButton : public QObject {
public:
    EnterToButton(QObject *parent, QWidget *target) : QObject(parent), m_target(target) {}
    // Returning true swallows the Enter, so the first Enter in the text box only moves focus and
    // the focused search button answers the next one. Every other event passes through unchanged.
    bool eventFilter(QObject *, QEvent *ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(ev)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_target->setFocus();
                return true;
            }
        }
        return false;
    }
    QWidget *m_target;
};
}

// --- quick search ---------------------------------------------------------------

Tfrmbasesearch::Tfrmbasesearch(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmbasesearch"));
    setWindowTitle(QStringLiteral("档案资料查询"));
    auto *root = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("档案资料查询"), this);
    auto *g = new QGridLayout(box);
    m_cond = new QComboBox(box);
    m_cond->setObjectName(QStringLiteral("TiaoJianCmb"));
    for (const QuickItem &i : kQuick)
        m_cond->addItem(QString::fromUtf8(i.text));
    // Starts with no choice (index -1), which keeps the text box showing and makes SearchBtnClick
    // ask for a choice first.
    m_cond->setCurrentIndex(-1);
    g->addWidget(new QLabel(QStringLiteral("查询依据："), box), 0, 0);
    g->addWidget(m_cond, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("查询条件："), box), 1, 0);
    m_text = new QLineEdit(box);
    m_text->setObjectName(QStringLiteral("SearchStrEdt"));
    g->addWidget(m_text, 1, 1, 1, 3);
    // The range defaults to the week before today through today; both pickers stay hidden until a
    // date column is chosen.
    m_from = dateEdit(box, "DTP1", Clock::today().addDays(-7));
    m_zhi = new QLabel(QStringLiteral("至"), box);
    m_zhi->setObjectName(QStringLiteral("Label4"));
    m_to = dateEdit(box, "DTP2", Clock::today());
    g->addWidget(m_from, 2, 1);
    g->addWidget(m_zhi, 2, 2);
    g->addWidget(m_to, 2, 3);
    m_fuzzy = new QRadioButton(QStringLiteral("模糊查询"), box);
    m_fuzzy->setObjectName(QStringLiteral("Opt1"));
    auto *exact = new QRadioButton(QStringLiteral("精确查询"), box);
    exact->setObjectName(QStringLiteral("Opt2"));
    m_fuzzy->setChecked(true);
    g->addWidget(m_fuzzy, 3, 1);
    g->addWidget(exact, 3, 2);
    root->addWidget(box);
    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(&S)"), this);
    search->setObjectName(QStringLiteral("SearchBtn"));
    auto *gaoji = new QPushButton(QStringLiteral("高级查询"), this);
    gaoji->setObjectName(QStringLiteral("GaojiBtn"));
    // Advanced and cancel lose auto-default so Enter never presses them; only the search button
    // can become the default.
    gaoji->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setAutoDefault(false);
    buttons->addWidget(gaoji);
    buttons->addStretch();
    buttons->addWidget(search);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    m_from->hide();
    m_zhi->hide();
    m_to->hide();
    m_text->installEventFilter(new EnterToButton(this, search));
    connect(m_cond, &QComboBox::currentIndexChanged, this, &Tfrmbasesearch::TiaoJianCmbChange);
    connect(search, &QPushButton::clicked, this, &Tfrmbasesearch::SearchBtnClick);
    connect(gaoji, &QPushButton::clicked, this, &Tfrmbasesearch::GaojiBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmbasesearch::TiaoJianCmbChange()
{
    // Index -1 means no choice has been made; it is treated as a text column and must be guarded
    // before kQuick is indexed.
    const int i = m_cond->currentIndex();
    const bool date = i >= 0 && kQuick[i].date;
    m_text->setVisible(!date);
    m_from->setVisible(date);
    m_zhi->setVisible(date);
    m_to->setVisible(date);
}

void Tfrmbasesearch::SearchBtnClick()
{
    const int i = m_cond->currentIndex();
    if (i < 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请选择查询依据！"));
        m_cond->setFocus();
        return;
    }
    // takeTypedIn runs on this dialog before any date is read; when it returns false, the search
    // stops and the dialog stays open.
    if (!DateEdit::takeTypedIn(this))
        return;
    PersonQuery c;
    // Date columns use both pickers as given, and nothing here swaps a reversed range. Text
    // columns use the trimmed box text.
    if (kQuick[i].date)
        c.between(QString::fromLatin1(kQuick[i].column), m_from->date(), m_to->date());
    else
        addText(c, QString::fromLatin1(kQuick[i].column), m_text->text().trimmed(), m_fuzzy->isChecked());
    RecordList::showSelection(c);
    accept();
}

void Tfrmbasesearch::GaojiBtnClick()
{
    // The advanced dialog runs modally as a child. When it is accepted it has already shown its
    // selection, so this dialog closes too; otherwise this one stays open.
    Tfrmbasesearch_gaoji frm(this);
    if (frm.exec() == QDialog::Accepted)
        accept();
}

// --- advanced search --------------------------------------------------------------

namespace {
enum class In { Text, Combo, Dates };
// One advanced condition. source matters only for Combo and names where its items come from; to
// names the end picker of a Dates range.
struct AdvItem {
    const char *check;
    const char *caption;
    In kind;
    const char *input;
    const char *column;
    const char *source = nullptr;  // dictionary table, "sex", "yesno", "operator"
    const char *to = nullptr;
};
// Each entry gets one grid cell, in this order. Combo entries must set source and Dates entries
// must set to.
const AdvItem kAdv[] = {
    {"Chk1", "编    号", In::Text, "IDEdt", "BID"},
    {"Chk2", "姓\u3000\u3000名", In::Text, "NameEdt", "Name"},
    {"Chk3", "曾 用 名", In::Text, "CymEdt", "Cym"},
    {"Chk4", "性\u3000\u3000别", In::Combo, "SexCmb", "Sex", "sex"},
    {"Chk5", "籍\u3000\u3000贯", In::Text, "JiguanEdt", "NativePlace"},
    {"Chk6", "民\u3000\u3000族", In::Combo, "NationCmb", "Nation", "nation_set"},
    {"Chk7", "政治面貌", In::Combo, "ZzmmCmb", "Polity", "polity_set"},
    {"Chk8", "婚姻状况", In::Combo, "HyzkCmb", "Marriage", "marriage_set"},
    {"Chk9", "文化程度", In::Combo, "WhcdCmb", "Literacy", "literacy_set"},
    {"Chk10", "毕业学校", In::Text, "SchoolEdt", "School"},
    {"Chk11", "所学专业", In::Combo, "ZhuanyeCmb", "Specialty", "specialty_set"},
    {"Chk12", "户口所在地", In::Text, "HukouEdt", "Hukou"},
    {"Chk13", "身份证号码", In::Text, "CodeIDEdt", "CodeID"},
    {"Chk14", "联系电话", In::Text, "PhoneEdt", "Phone1"},
    {"Chk15", "手机号码", In::Text, "MobileEdt", "Mobile"},
    {"Chk16", "电子邮件", In::Text, "EmailEdt", "Email"},
    {"Chk17", "兴趣爱好", In::Text, "InterestEdt", "Interest"},
    {"Chk18", "家庭住址", In::Text, "AddressEdt", "Address"},
    {"Chk19", "档 案 号", In::Text, "DahEdt", "dah"},
    {"Chk20", "登 记 人", In::Combo, "RegerCmb", "reguser", "operator"},
    {"Chk21", "部    门", In::Text, "DeptEdt", "Department"},
    {"Chk24", "职\u3000\u3000称", In::Combo, "ZhichengCmb", "Technical", "technical_set"},
    {"Chk25", "职\u3000\u3000务", In::Combo, "ZhiwuCmb", "Business", "business_set"},
    {"Chk26", "工\u3000\u3000种", In::Combo, "WorktypeCmb", "WorkType", "worktype_set"},
    {"Chk27", "户口是否挂靠", In::Combo, "HkgkCmb", "Hkgk", "yesno"},
    {"Chk28", "转正定级情况", In::Text, "ZzdjEdt", "Zzdjqk"},
    {"Chk29", "计划生育情况", In::Text, "JhsyEdt", "Jhsyqk"},
    {"Chk30", "年度考核情况", In::Text, "NdkhEdt", "Ndkhqk"},
    {"Chk31", "工资银行帐号", In::Text, "GongziEdt", "Gongzi"},
    {"Chk32", "住房公积金帐号", In::Text, "ZhufangEdt", "Zhufang"},
    {"Chk33", "养老保险帐号", In::Text, "YanglaoEdt", "Yanglao"},
    {"Chk34", "医疗保险帐号", In::Text, "YiliaoEdt", "Yiliao"},
    {"Chk35", "个人简历", In::Text, "grjlEdt", "grjl"},
    {"Chk36", "家庭成员", In::Text, "JtcyEdt", "jtcy"},
    {"Chk37", "学历教育", In::Text, "XljyEdt", "xljy"},
    {"Chk38", "奖惩考核", In::Text, "JckhEdt", "jckh"},
    {"Chk39", "工作经历", In::Text, "GzjlEdt", "gzjl"},
    {"Chk40", "出生日期", In::Dates, "Birth_DT1", "BirthDate", nullptr, "Birth_DT2"},
    {"Chk41", "毕业时间", In::Dates, "Bysj_DT1", "Bysj", nullptr, "Bysj_DT2"},
    {"Chk42", "参加工作时间", In::Dates, "CJGZ_DT1", "JobDate", nullptr, "CJGZ_DT2"},
    {"Chk43", "入本单位时间", In::Dates, "RBDW_DT1", "EmployDate", nullptr, "RBDW_DT2"},
    {"Chk44", "职称聘任时间", In::Dates, "ZCPR_DT1", "TechnicalDate", nullptr, "ZCPR_DT2"},
    {"Chk45", "职务任职时间", In::Dates, "ZWRZ_DT1", "BusinessDate", nullptr, "ZWRZ_DT2"},
    {"Chk46", "户口挂靠时间", In::Dates, "Hkgk_DT1", "Hkgksj", nullptr, "Hkgk_DT2"},
    {"Chk47", "户口迁出时间", In::Dates, "Hkqc_DT1", "Hkqcsj", nullptr, "Hkqc_DT2"},
    {"Chk48", "登记日期", In::Dates, "Reg_DT1", "regdate", nullptr, "Reg_DT2"},
};
}

Tfrmbasesearch_gaoji::Tfrmbasesearch_gaoji(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmbasesearch_gaoji"));
    setWindowTitle(QStringLiteral("高级查询"));
    auto *root = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("多条件查询"), this);
    auto *g = new QGridLayout(box);
    const QDate today = Clock::today();
    int n = 0;
    for (const AdvItem &a : kAdv) {
        auto *chk = new QCheckBox(QString::fromUtf8(a.caption), box);
        chk->setObjectName(QString::fromLatin1(a.check));
        // input and to are filled per kind below; to stays null for all but date ranges, and
        // SearchBtnClick relies on that to tell them apart.
        Cond c{chk, nullptr, nullptr, QString::fromLatin1(a.column)};
        auto *cell = new QHBoxLayout;
        if (a.kind == In::Text) {
            auto *e = new QLineEdit(box);
            c.input = e;
        } else if (a.kind == In::Combo) {
            auto *cb = new QComboBox(box);
            cb->setEditable(true);
            const QString src = QString::fromLatin1(a.source);
            // The fixed sex and yesno sources fill their two items here; any other source is read
            // through RecordLinks::dictionaryValues.
            if (src == QLatin1String("sex"))
                cb->addItems({QStringLiteral("男"), QStringLiteral("女")});
            else if (src == QLatin1String("yesno"))
                cb->addItems({QStringLiteral("是"), QStringLiteral("否")});
            else {
                // A failed dictionary read is reported and the dialog still opens, leaving this
                // combo empty but editable.
                try {
                    cb->addItems(RecordLinks::dictionaryValues(src));
                } catch (const DbError &e) {
                    Msg::failure(this, e.message());
                }
            }
            // Starts with nothing selected; since the combo is editable, a typed value that is not
            // in the list is searched as well.
            cb->setCurrentIndex(-1);
            c.input = cb;
        } else {
            // A date range defaults to the 30 days before today through today.
            c.input = dateEdit(box, a.input, today.addDays(-30));
            c.to = dateEdit(box, a.to, today);
        }
        // Names the input for every kind; for Dates this repeats the name dateEdit already set.
        c.input->setObjectName(QString::fromLatin1(a.input));
        cell->addWidget(c.input);
        if (c.to) {
            cell->addWidget(new QLabel(QStringLiteral("至"), box));
            cell->addWidget(c.to);
        }
        // The cast holds because Department is an In::Text entry in kAdv. The tool button lets the
        // operator pick a department into that line edit instead of typing it.
        if (c.column == QLatin1String("Department")) {
            auto *b = new QToolButton(box);
            b->setObjectName(QStringLiteral("BtnSelectDept"));
            b->setText(QStringLiteral("..."));
            b->setToolTip(QStringLiteral("点击选择部门"));
            auto *edit = static_cast<QLineEdit *>(c.input);
            connect(b, &QToolButton::clicked, this, [this, edit] { RecordLinks::pickDepartment(this, edit); });
            cell->addWidget(b);
        }
        const int cols = 3;
        // Each entry takes two grid columns, check box then input cell, three entries per row.
        // Example: n = 4 lands in row 4/3 = 1, check box in column (4%3)*2 = 2, input in column 3.
        g->addWidget(chk, n / cols, (n % cols) * 2);
        g->addLayout(cell, n / cols, (n % cols) * 2 + 1);
        m_conds << c;
        ++n;
    }
    root->addWidget(box);
    auto *buttons = new QHBoxLayout;
    // One fuzzy/exact choice applies to every text and combo condition.
    m_fuzzy = new QRadioButton(QStringLiteral("模糊查询"), this);
    m_fuzzy->setObjectName(QStringLiteral("Opt1"));
    auto *exact = new QRadioButton(QStringLiteral("精确查询"), this);
    exact->setObjectName(QStringLiteral("Opt2"));
    m_fuzzy->setChecked(true);
    auto *search = new QPushButton(QStringLiteral("查询(&S)"), this);
    search->setObjectName(QStringLiteral("SearchBtn"));
    // As the default button, search answers Enter pressed in any line edit of the dialog.
    search->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setAutoDefault(false);
    buttons->addWidget(m_fuzzy);
    buttons->addWidget(exact);
    buttons->addStretch();
    buttons->addWidget(search);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, &Tfrmbasesearch_gaoji::SearchBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmbasesearch_gaoji::SearchBtnClick()
{
    if (!DateEdit::takeTypedIn(this))
        return;
    PersonQuery c;
    // Only checked conditions count. A non-null to marks a date range; for the rest, a failed cast
    // to QLineEdit means a combo, whose currentText also carries a typed value.
    for (const Cond &x : m_conds) {
        if (!x.check->isChecked())
            continue;
        if (x.to)
            c.between(x.column, static_cast<QDateEdit *>(x.input)->date(), x.to->date());
        else if (auto *e = qobject_cast<QLineEdit *>(x.input))
            addText(c, x.column, e->text().trimmed(), m_fuzzy->isChecked());
        else
            addText(c, x.column, static_cast<QComboBox *>(x.input)->currentText().trimmed(), m_fuzzy->isChecked());
    }
    // If the query still reports isAll, nothing is searched: the operator is asked to choose
    // conditions and the dialog stays open.
    if (c.isAll()) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请选择查询条件！"));
        return;
    }
    RecordList::showSelection(c);
    accept();
}

// Entry point of the quick search. It ignores the dialog's result, since an accepted search has
// already updated the list.
void OpenSearch(QWidget *parent)
{
    Tfrmbasesearch frm(parent);
    frm.exec();
}
