/*
 * Builds the personnel record dialog from three tables, kBasic, kUnit and kMemos, which give each
 * control's object name, database column, caption and kind. The constructor creates the controls
 * from those tables, registers them in m_ctl and m_labels, chains the tab order and installs one
 * event filter for keyboard rules. Records come in through showValues and showColumn, which route
 * each column to its control through showIn. Values go out through collectValues, which builds a
 * column-to-value map and can throw RuleError from a picker. checkNumberAndName and checkDates are
 * the checks made before a save, and snapshot gives a comparable string of everything shown.
 * DateBox is a date editor that treats its minimum date as empty, and Tfrmbase_Pic shows the photo
 * at full size.
 */
#include "records/baseform.h"
#include "data/clock.h"
#include "ground/columnfit.h"
#include "ground/msgbox.h"
#include "ground/screenfit.h"
#include "data/hcdata.h"
#include "records/recordlinks.h"
#include "records/shengfenid.h"
#include "data/editscreen.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace RecordRules;

namespace {
// Decides which control makeControl builds, how showIn writes a value and how collectValues reads
// it. Text, TextDate, Seniority and Dept become line edits, Sex, Dict, RegUser and YesNo become
// combo boxes, and Picker becomes a DateBox.
enum class Kind { Text, Sex, Dict, YesNo, Picker, TextDate, Seniority, Dept, RegUser };
// name is the control's object name and its key in m_ctl and m_labels. column is the baseinfo
// column, matched case-insensitively when a record is shown. dict is read only for Kind::Dict, as
// the list name passed to RecordLinks::dictionaryValues.
struct Field {
    const char *name;
    const char *column;
    const char *caption;
    Kind kind;
    const char *dict = nullptr;
};
// Tab order; group 0 "基本信息", group 1 "单位信息".
const Field kBasic[] = {
    {"IDEdt", "BID", "编    号", Kind::Text},
    {"NameEdt", "Name", "姓    名", Kind::Text},
    {"CymEdt", "cym", "曾 用 名", Kind::Text},
    {"SexCmb", "Sex", "性    别", Kind::Sex},
    {"BirthDate", "BirthDate", "出生日期", Kind::Picker},
    {"JiGuanEdt", "NativePlace", "籍    贯", Kind::Text},
    {"NationCmb", "Nation", "民    族", Kind::Dict, "nation_set"},
    {"ZZMMCmb", "Polity", "政治面貌", Kind::Dict, "polity_set"},
    {"RuDangDateEdt", "PolityDate", "入党团时间", Kind::TextDate},
    {"HYZKCmb", "Marriage", "婚姻状况", Kind::Dict, "marriage_set"},
    {"WHCDCmb", "Literacy", "文化程度", Kind::Dict, "literacy_set"},
    {"SchoolEdt", "School", "毕业学校", Kind::Text},
    {"SXZYCmb", "Specialty", "所学专业", Kind::Dict, "specialty_set"},
    {"BysjEdt", "bysj", "毕业时间", Kind::TextDate},
    {"HuKouEdt", "Hukou", "户口所在地", Kind::Text},
    {"ShenFenEdt", "CodeID", "身份证号码", Kind::Text},
    {"CJGZDate", "JobDate", "参加工作时间", Kind::Picker},
    {"gonglingEdt", "gl", "工    龄", Kind::Seniority},
    {"PhoneEdt", "Phone1", "联系电话", Kind::Text},
    {"MobileEdt", "Mobile", "手机号码", Kind::Text},
    {"EmailEdt", "Email", "电子邮件", Kind::Text},
    {"XqahEdt", "Interest", "兴趣爱好", Kind::Text},
    {"AddressEdt", "Address", "家庭住址", Kind::Text},
    {"DahEdt", "dah", "档 案 号", Kind::Text},
    {"RegDate", "regdate", "登记日期", Kind::Picker},
    {"RegUserCmb", "reguser", "登 记 人", Kind::RegUser},
};
// DeptEdt must stay first here: placeGroup puts it at grid cell (0,1), and the constructor re-adds
// it at that same cell beside the picker button.
const Field kUnit[] = {
    {"DeptEdt", "Department", "部    门", Kind::Dept},
    {"ZhiChengCmb", "Technical", "职    称", Kind::Dict, "technical_set"},
    {"ZCDateEdt", "TechnicalDate", "职称聘任时间", Kind::TextDate},
    {"ZhiWuCmb", "Business", "职    务", Kind::Dict, "business_set"},
    {"ZWDateEdt", "BusinessDate", "职务任职时间", Kind::TextDate},
    {"WorkTypeCmb", "WorkType", "工    种", Kind::Dict, "worktype_set"},
    {"InDanWeiDate", "EmployDate", "入本单位时间", Kind::Picker},
    {"DanWeiGLEdt", "bdwgl", "本单位工龄", Kind::Seniority},
    {"HkgkEdt", "hkgk", "户口是否挂靠", Kind::YesNo},
    {"HkgksjEdt", "hkgksj", "户口挂靠时间", Kind::TextDate},
    {"HkqcsjEdt", "hkqcsj", "户口迁出时间", Kind::TextDate},
    {"ZzdjqkEdt", "zzdjqk", "转正定级情况", Kind::Text},
    {"JhsyqkEdt", "jhsyqk", "计划生育情况", Kind::Text},
    {"NdkhqkEdt", "ndkhqk", "年度考核情况", Kind::Text},
    {"GZYHEdt", "Gongzi", "工资银行帐号", Kind::Text},
    {"YLBXEdt", "Yanglao", "养老保险帐号", Kind::Text},
    {"YiLiaoEdt", "Yiliao", "医疗保险帐号", Kind::Text},
    {"ZFGJJEdt", "Zhufang", "住房公积金帐号", Kind::Text},
};
// One tab of the 其它信息 group per entry. applyCaptions indexes kMemos by tab index, so the tabs must
// be created in this table's order.
struct Memo {
    const char *name;
    const char *column;
    const char *caption;
};
const Memo kMemos[] = {{"GRJLMemo", "grjl", "个人简历"},
                       {"JTCYMemo", "jtcy", "家庭成员"},
                       {"XLJYMemo", "xljy", "学历教育"},
                       {"JCKHMemo", "jckh", "奖惩考核"},
                       {"GZJLMemo", "gzjl", "工作经历"}};

// Visits kBasic, then kUnit, in table order. Memos are not included, so every caller loops over
// kMemos separately.
template <typename F> void eachField(F f)
{
    for (const Field &x : kBasic)
        f(x);
    for (const Field &x : kUnit)
        f(x);
}
// An empty string becomes a null QVariant typed as QString, so an empty box is stored as null
// rather than as ''. Whitespace-only text is not empty and passes through unless the caller trims
// it.
QVariant textOrNull(const QString &s)
{
    return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}
// A null value gives empty text. A value that converts to a valid date is written as yyyy-MM-dd.
// Anything else is shown as its raw text, so a stored "1990.5" appears unchanged.
QString dateText(const QVariant &v)
{
    if (v.isNull())
        return {};
    const QDate d = v.toDate();
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
}
}

// --- DateBox ----------------------------------------------------------------

DateBox::DateBox(QWidget *parent) : DateEdit(parent)
{
    // The minimum date, 1900-01-01, is the empty marker: when the date equals it, specialValueText
    // shows a blank instead of the date, and clearDate starts the box in that state.
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(QDate(1900, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
    clearDate();
}
// While text is being typed, emptiness is judged by the typed text. Otherwise the box is empty
// exactly when its date equals the minimum date.
bool DateBox::isEmpty() const
{
    if (typing())
        return lineEdit()->text().trimmed().isEmpty();
    return date() == minimumDate();
}
QVariant DateBox::value() const
{
    // A date typed and not yet taken counts as it is typed.
    const QDate typed = typing() ? parse(lineEdit()->text()) : QDate();
    if (typed.isValid() && showsDate())
        return typed;
    return isEmpty() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(date());
}
// Dates on or before the 1900-01-01 minimum clear the box, because setting the minimum itself
// would only mean empty. endTyping comes before setDate so pending typed text cannot override the
// loaded date.
void DateBox::setValue(const QVariant &v)
{
    const QDate d = v.isNull() ? QDate() : v.toDate();
    if (d.isValid() && d > minimumDate()) {
        endTyping();
        setDate(d);
    } else {
        clearDate();
    }
}
// collectValues relies on this for every Picker field. A box that shows no date throws RuleError
// naming the caption with its spaces collapsed and the trimmed text, so the save stops before any
// map is built.
QVariant DateBox::checkedValue(const QString &caption) const
{
    if (!showsDate())
        throw RuleError(QStringLiteral("“%1”不是有效的日期：%2").arg(caption.simplified(), lineEdit()->text().trimmed()));
    return value();
}
void DateBox::clearDate()
{
    endTyping();
    setDate(minimumDate());
}
// Always reports success once the box is cleared.
bool DateBox::takeEmpty()
{
    clearDate();
    return true;
}
// With no typing under way, Delete or Backspace on an empty box or on selected text clears the
// whole date instead of editing one section. A digit typed into an empty box first selects all, so
// the digits replace the blank.
void DateBox::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && !typing() &&
        (isEmpty() || lineEdit()->hasSelectedText())) {
        clearDate();
        return;
    }
    if (isEmpty() && !e->text().isEmpty() && e->text().at(0).isDigit())
        lineEdit()->selectAll();  // typing into an empty box types the whole date
    DateEdit::keyPressEvent(e);
}
// Emptiness is read before the base handler runs. Without the page change, the calendar of an
// empty box would open on January 1900, the month of the minimum date.
void DateBox::mousePressEvent(QMouseEvent *e)
{
    const bool empty = isEmpty();
    DateEdit::mousePressEvent(e);
    // The calendar of an empty box opens on this month; the box stays empty
    // until a day is chosen.
    if (empty && calendarWidget() && calendarWidget()->isVisible())
        calendarWidget()->setCurrentPage(Clock::today().year(), Clock::today().month());
}

// --- TRecordForm --------------------------------------------------------------

TRecordForm::TRecordForm(bool editing, QWidget *parent) : QDialog(parent), m_editing(editing)
{
    // A toolbar row sits on top, filled later through addToolButton, and the scroll area below it
    // holds the page with the three groups.
    auto *outer = new QVBoxLayout(this);
    m_toolbar = new QHBoxLayout;
    outer->addLayout(m_toolbar);
    // The groups scroll when the desktop is lower than the form.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("FormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("FormPage"));
    auto *root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // Collects every focusable control in creation order. It later drives the tab chain and the
    // loop that installs the event filter.
    QList<QWidget *> order;
    // Creates the control for a field's kind and registers it in m_ctl under the field's name.
    // TextDate line edits are also added to m_textDates, which eventFilter uses to check their
    // text when focus leaves.
    auto makeControl = [&](const Field &f, QWidget *host) -> QWidget * {
        QWidget *w = nullptr;
        switch (f.kind) {
        case Kind::Text:
        case Kind::TextDate:
        case Kind::Seniority:
        case Kind::Dept:
            w = new QLineEdit(host);
            break;
        case Kind::Sex: {
            auto *c = new QComboBox(host);
            c->setEditable(true);
            c->addItems({QStringLiteral("男"), QStringLiteral("女")});
            c->setCurrentIndex(-1);
            w = c;
            break;
        }
        case Kind::Dict:
        case Kind::RegUser: {
            auto *c = new QComboBox(host);
            c->setEditable(true);
            w = c;
            break;
        }
        // Not editable, unlike Sex, so only 是 or 否 can be chosen. Index -1 starts both combo boxes
        // with nothing selected instead of their first item.
        case Kind::YesNo: {
            auto *c = new QComboBox(host);
            c->addItems({QStringLiteral("是"), QStringLiteral("否")});
            c->setCurrentIndex(-1);
            w = c;
            break;
        }
        case Kind::Picker:
            w = new DateBox(host);
            break;
        }
        if (f.kind == Kind::TextDate)
            m_textDates << w;
        w->setObjectName(QString::fromLatin1(f.name));
        m_ctl.insert(w->objectName(), w);
        order << w;
        return w;
    };
    // Lays out cols fields per row, each field taking two grid columns, label then control. With
    // cols 3, field i=4 goes to row 1, label in column 2 and control in column 3.
    auto placeGroup = [&](QGroupBox *box, const Field *begin, const Field *end, int cols, QGridLayout *grid) {
        int i = 0;
        for (const Field *f = begin; f != end; ++f, ++i) {
            auto *lbl = new QLabel(QString::fromUtf8(f->caption), box);
            lbl->setTextFormat(Qt::PlainText);  // captions can be set by the operator
            QWidget *w = makeControl(*f, box);
            lbl->setBuddy(w);
            m_labels.insert(QString::fromLatin1(f->name), lbl);
            grid->addWidget(lbl, i / cols, (i % cols) * 2, Qt::AlignRight);
            grid->addWidget(w, i / cols, (i % cols) * 2 + 1);
        }
    };

    // 基本信息 with the photograph panel on the right.
    auto *basic = new QGroupBox(QStringLiteral("基本信息"), page);
    auto *basicRow = new QHBoxLayout(basic);
    auto *basicGrid = new QGridLayout;
    basicGrid->setHorizontalSpacing(6);
    basicGrid->setVerticalSpacing(4);
    placeGroup(basic, std::begin(kBasic), std::end(kBasic), 3, basicGrid);
    basicRow->addLayout(basicGrid, 1);

    // The hidden m_marker label carries the photo's type text, which setPhoto copies from
    // Photo::marker.
    auto *photoBox = new QGroupBox(QStringLiteral("照      片"), basic);
    auto *pv = new QVBoxLayout(photoBox);
    m_image = new QLabel(photoBox);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setFixedSize(150, 190);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setFrameShape(QFrame::StyledPanel);
    pv->addWidget(m_image, 0, Qt::AlignHCenter);
    m_marker = new QLabel(QStringLiteral("照片类型"), photoBox);
    m_marker->setObjectName(QStringLiteral("Lblphototype"));
    m_marker->setVisible(false);
    auto *pb = new QGridLayout;
    const QList<QPair<const char *, const char *>> photoButtons = {
        {"SelectBtn", "选择图片"}, {"ClearBtn", "清除"}, {"BtnCamra", "照相"}, {"BtnBigPic", "大图"}};
    int pi = 0;
    // Places the buttons two per row: indexes 0 to 3 go to cells (0,0), (0,1), (1,0) and (1,1).
    // Each button joins the tab chain right after the basic fields.
    for (const auto &b : photoButtons) {
        auto *btn = new QPushButton(QString::fromUtf8(b.second), photoBox);
        btn->setObjectName(QString::fromLatin1(b.first));
        btn->setAutoDefault(false);
        pb->addWidget(btn, pi / 2, pi % 2);
        ++pi;
        order << btn;
    }
    pv->addLayout(pb);
    pv->addStretch();
    basicRow->addWidget(photoBox);
    root->addWidget(basic);

    // 单位信息
    auto *unit = new QGroupBox(QStringLiteral("单位信息"), page);
    auto *unitGrid = new QGridLayout(unit);
    unitGrid->setHorizontalSpacing(6);
    unitGrid->setVerticalSpacing(4);
    placeGroup(unit, std::begin(kUnit), std::end(kUnit), 3, unitGrid);
    auto *deptBtn = new QToolButton(unit);
    deptBtn->setObjectName(QStringLiteral("BtnSelectDept"));
    deptBtn->setText(QStringLiteral("..."));
    deptBtn->setToolTip(QStringLiteral("点击选择部门"));
    // The button sits right beside the department box.
    QLineEdit *deptEdit = edit(QStringLiteral("DeptEdt"));
    // placeGroup put DeptEdt at cell (0,1), because it is the first kUnit entry. It is taken out
    // and re-added there inside a row that also holds the button.
    unitGrid->removeWidget(deptEdit);
    auto *deptRow = new QHBoxLayout;
    deptRow->setSpacing(2);
    deptRow->addWidget(deptEdit, 1);
    deptRow->addWidget(deptBtn);
    unitGrid->addLayout(deptRow, 0, 1);
    // In the tab chain the button comes after the last unit field and before the memos.
    order << deptBtn;
    root->addWidget(unit);

    // 其它信息
    auto *other = new QGroupBox(QStringLiteral("其它信息"), page);
    auto *ov = new QVBoxLayout(other);
    m_tabs = new QTabWidget(other);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    // setTabChangesFocus makes Tab leave a memo instead of inserting a tab character. Each memo is
    // registered in m_ctl like the grid fields.
    for (const Memo &m : kMemos) {
        auto *memo = new QPlainTextEdit(m_tabs);
        memo->setObjectName(QString::fromLatin1(m.name));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setTabChangesFocus(true);
        m_tabs->addTab(memo, QString::fromUtf8(m.caption));
        m_ctl.insert(memo->objectName(), memo);
        m_memos << memo;
        order << memo;
    }
    m_tabs->setMinimumHeight(130);
    ov->addWidget(m_tabs);
    root->addWidget(other, 1);

    // Chains the tab order in the order the controls were created.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Typed texts never outgrow their columns.
    eachField([this](const Field &f) {
        QWidget *w = m_ctl.value(QString::fromLatin1(f.name));
        QLineEdit *e = qobject_cast<QLineEdit *>(w);
        // For a combo box the length limit goes on its text part. For a line edit it goes on the
        // edit itself.
        if (auto *c = qobject_cast<QComboBox *>(w))
            e = c->lineEdit();
        FitToColumn(e, QStringLiteral("baseinfo"), QString::fromLatin1(f.column));
    });

    // Keyboard rules and events.
    for (QWidget *w : order) {
        // An editable combo box's inner line edit gets the filter too, because key presses reach
        // that line edit before the combo box. eventFilter maps them back to the combo box.
        w->installEventFilter(this);
        if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
            c->lineEdit()->installEventFilter(this);
        if (auto *d = qobject_cast<DateBox *>(w))
            d->installEventFilter(this);
    }
    // These look up the buttons by the object names set above.
    connect(findChild<QPushButton *>(QStringLiteral("SelectBtn")), &QPushButton::clicked, this, &TRecordForm::SelectBtnClick);
    connect(findChild<QPushButton *>(QStringLiteral("ClearBtn")), &QPushButton::clicked, this, &TRecordForm::ClearBtnClick);
    connect(findChild<QPushButton *>(QStringLiteral("BtnCamra")), &QPushButton::clicked, this, &TRecordForm::BtnCameraClick);
    connect(findChild<QPushButton *>(QStringLiteral("BtnBigPic")), &QPushButton::clicked, this, &TRecordForm::BtnBigPicClick);
    connect(deptBtn, &QToolButton::clicked, this, &TRecordForm::BtnSelectDeptClick);
    // When editing of the job date finishes, the seniority computed from it fills 工龄. A negative
    // result from seniority leaves the box unchanged. The employment date below does the same for
    // 本单位工龄.
    connect(dateBox(QStringLiteral("CJGZDate")), &QDateEdit::editingFinished, this, [this] {
        const int n = seniority(dateBox(QStringLiteral("CJGZDate"))->value().toDate());
        if (n >= 0)
            edit(QStringLiteral("gonglingEdt"))->setText(QString::number(n));
    });
    connect(dateBox(QStringLiteral("InDanWeiDate")), &QDateEdit::editingFinished, this, [this] {
        const int n = seniority(dateBox(QStringLiteral("InDanWeiDate"))->value().toDate());
        if (n >= 0)
            edit(QStringLiteral("DanWeiGLEdt"))->setText(QString::number(n));
    });
    // Leaving the ID number box may fill an empty birth date.
    connect(edit(QStringLiteral("ShenFenEdt")), &QLineEdit::editingFinished, this, &TRecordForm::birthFromIdNumber);
    // An emptied 工龄 box is set back to 0.
    connect(edit(QStringLiteral("gonglingEdt")), &QLineEdit::editingFinished, this, [this] {
        if (edit(QStringLiteral("gonglingEdt"))->text().isEmpty())
            edit(QStringLiteral("gonglingEdt"))->setText(QStringLiteral("0"));
    });
    // Also connected to DeptEdt, so leaving the department box sets an empty 本单位工龄 to 0 as well.
    auto unitZero = [this] {
        if (edit(QStringLiteral("DanWeiGLEdt"))->text().isEmpty())
            edit(QStringLiteral("DanWeiGLEdt"))->setText(QStringLiteral("0"));
    };
    connect(edit(QStringLiteral("DanWeiGLEdt")), &QLineEdit::editingFinished, this, unitZero);
    connect(edit(QStringLiteral("DeptEdt")), &QLineEdit::editingFinished, this, unitZero);

    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    setMinimumSize(560, 360);
    // The preferred size is 1020×760, adjusted to the screen by ScreenFit. The scroll area absorbs
    // any shortfall.
    ScreenFit::fit(this, QSize(1020, 760));
}

TRecordForm::~TRecordForm()
{
    // Hiding the form on its way out moves the focus once more: the boxes'
    // signals must not reach a form that is half gone.
    for (QWidget *w : std::as_const(m_ctl))
        disconnect(w, nullptr, this, nullptr);
}

// These three helpers return null when the name is unknown or the control is of another type,
// because they use qobject_cast.
QLineEdit *TRecordForm::edit(const QString &name) const { return qobject_cast<QLineEdit *>(m_ctl.value(name)); }
QComboBox *TRecordForm::combo(const QString &name) const { return qobject_cast<QComboBox *>(m_ctl.value(name)); }
DateBox *TRecordForm::dateBox(const QString &name) const { return qobject_cast<DateBox *>(m_ctl.value(name)); }
// Looks at the grid label first, then a memo's tab title, and returns empty text when neither
// matches.
QString TRecordForm::labelOf(const QString &name) const
{
    if (auto *l = m_labels.value(name))
        return l->text();
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->widget(i)->objectName() == name)
            return m_tabs->tabText(i);
    return {};
}

QToolButton *TRecordForm::addToolButton(const QString &name, const QString &text)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // NoFocus keeps the toolbar buttons out of the keyboard path, so clicking one leaves focus on
    // the field being edited.
    b->setFocusPolicy(Qt::NoFocus);
    m_toolbar->addWidget(b);
    return b;
}

bool TRecordForm::eventFilter(QObject *obj, QEvent *ev)
{
    // A TextDate edit's text is checked when it loses focus, except when the window is deactivated
    // or a popup opens. Focus events always continue to the base filter.
    if (ev->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(ev)->reason();
        auto *e = qobject_cast<QLineEdit *>(obj);
        if (e && m_textDates.contains(e) && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            DateEdit::checkLeftText(e);
        return QDialog::eventFilter(obj, ev);
    }
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    auto *ke = static_cast<QKeyEvent *>(ev);
    QWidget *w = qobject_cast<QWidget *>(obj);
    // Keys typed into a combo box's text part are attributed to the combo box, so its object name
    // matches the m_ctl keys below.
    if (w && qobject_cast<QComboBox *>(w->parentWidget()) && qobject_cast<QLineEdit *>(w))
        w = w->parentWidget();  // the text part of an editable combo box
    const QString name = w ? w->objectName() : QString();
    // Swallowing Escape stops it from closing the dialog. Every other key, Enter included, is left
    // to the memo, which returns false before the Enter handling below.
    if (m_memos.contains(w)) {
        if (ke->key() == Qt::Key_Escape)
            return true;  // a memo keeps Escape (and Enter) to itself
        return false;
    }
    // In these three boxes every printable key that is not a digit or '.' is swallowed. The next
    // check also refuses digits outside ASCII 0 to 9, which QChar::isDigit would otherwise accept.
    if (name == QLatin1String("gonglingEdt") || name == QLatin1String("DanWeiGLEdt") || name == QLatin1String("DeptEdt")) {
        const QString t = ke->text();
        if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit() && t.at(0) != QLatin1Char('.'))
            return true;
        if (!t.isEmpty() && t.at(0).isDigit() && (t.at(0) < QLatin1Char('0') || t.at(0) > QLatin1Char('9')))
            return true;
    }
    // Enter acts like Tab on any control that is not a button, and it is always consumed, so it
    // never reaches a default button. RegUserCmb jumps past the photo buttons to DeptEdt. ZFGJJEdt
    // jumps past the department button to the first memo while the first tab is current.
    if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && w && !qobject_cast<QAbstractButton *>(w)) {
        QWidget *next = nullptr;
        if (name == QLatin1String("RegUserCmb"))
            next = m_ctl.value(QStringLiteral("DeptEdt"));
        else if (name == QLatin1String("YiLiaoEdt") && !m_editing)
            next = m_ctl.value(QStringLiteral("ZFGJJEdt"));
        else if (name == QLatin1String("ZFGJJEdt") && m_tabs->currentIndex() == 0)
            next = m_ctl.value(QStringLiteral("GRJLMemo"));
        if (next)
            next->setFocus(Qt::TabFocusReason);
        else
            focusNextChild();
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

// Refills the Dict and RegUser lists, with RegUser taken from the "operator" list. Each box's
// current text is kept and written back, so refreshing a list does not change the shown value. A
// DbError is reported and stops the boxes not yet refilled.
void TRecordForm::fillLists()
{
    try {
        eachField([this](const Field &f) {
            if (f.kind == Kind::Dict || f.kind == Kind::RegUser) {
                QComboBox *c = combo(QString::fromLatin1(f.name));
                const QString keep = c->currentText();
                c->clear();
                c->addItems(RecordLinks::dictionaryValues(
                    f.kind == Kind::RegUser ? QStringLiteral("operator") : QString::fromLatin1(f.dict)));
                c->setCurrentIndex(-1);
                c->setEditText(keep);
            }
        });
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TRecordForm::applyCaptions()
{
    // BID, Name and Sex keep their fixed captions. Every other label, and every memo tab, takes
    // RecordLinks::fieldCaption for its column, with the table caption as the default.
    eachField([this](const Field &f) {
        const QString col = QString::fromLatin1(f.column);
        if (col == QLatin1String("BID") || col == QLatin1String("Name") || col == QLatin1String("Sex"))
            return;
        m_labels.value(QString::fromLatin1(f.name))->setText(RecordLinks::fieldCaption(col, QString::fromUtf8(f.caption)));
    });
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabText(i, RecordLinks::fieldCaption(QString::fromLatin1(kMemos[i].column), QString::fromUtf8(kMemos[i].caption)));
}

// Builds the column-to-value map for saving. BID, Department and Name are trimmed, while other
// texts are kept as typed. TextDate and Seniority text is converted through typedDate and
// typedWhole, with the current caption passed along. Combo boxes give their current text, and
// memos their plain text. A picker that shows no date throws from checkedValue, so no map is
// returned.
QVariantMap TRecordForm::collectValues() const
{
    QVariantMap v;
    eachField([&](const Field &f) {
        const QString name = QString::fromLatin1(f.name);
        const QString col = QString::fromLatin1(f.column);
        const QString caption = m_labels.value(name)->text();
        switch (f.kind) {
        case Kind::Text:
        case Kind::Dept:
            v.insert(col, col == QLatin1String("BID") || col == QLatin1String("Department") || col == QLatin1String("Name")
                              ? textOrNull(edit(name)->text().trimmed())
                              : textOrNull(edit(name)->text()));
            break;
        case Kind::TextDate:
            v.insert(col, typedDate(edit(name)->text(), caption));
            break;
        case Kind::Seniority:
            v.insert(col, typedWhole(edit(name)->text(), caption));
            break;
        case Kind::Sex:
        case Kind::Dict:
        case Kind::RegUser:
        case Kind::YesNo:
            v.insert(col, textOrNull(combo(name)->currentText()));
            break;
        case Kind::Picker:
            v.insert(col, dateBox(name)->checkedValue(caption));
            break;
        }
    });
    for (const Memo &m : kMemos)
        v.insert(QString::fromLatin1(m.column),
                 textOrNull(qobject_cast<QPlainTextEdit *>(m_ctl.value(QString::fromLatin1(m.name)))->toPlainText()));
    return v;
}

namespace {
// A column's value in its control, as showing a record puts it there.
void showIn(QWidget *w, Kind kind, const QVariant &val)
{
    // A null seniority shows as 0. In a combo box, a value missing from the list sets index -1.
    // Editable boxes then show the raw text anyway, while the YesNo box stays blank for anything
    // other than its two items.
    switch (kind) {
    case Kind::Text:
    case Kind::Dept:
        qobject_cast<QLineEdit *>(w)->setText(val.toString());
        break;
    case Kind::TextDate:
        qobject_cast<QLineEdit *>(w)->setText(dateText(val));
        break;
    case Kind::Seniority:
        qobject_cast<QLineEdit *>(w)->setText(QString::number(val.isNull() ? 0 : val.toInt()));
        break;
    case Kind::Sex:
    case Kind::Dict:
    case Kind::RegUser:
    case Kind::YesNo: {
        auto *c = qobject_cast<QComboBox *>(w);
        const int i = c->findText(val.toString());
        c->setCurrentIndex(i);
        if (c->isEditable())
            c->setEditText(val.toString());
        break;
    }
    case Kind::Picker:
        qobject_cast<DateBox *>(w)->setValue(val);
        break;
    }
}
}

// Column names are matched case-insensitively by a linear scan. A missing column yields an invalid
// QVariant, which clears the control. The photo is decoded from the photo and p_type columns.
void TRecordForm::showValues(const QVariantMap &row)
{
    auto get = [&row](const QString &col) {
        for (auto it = row.begin(); it != row.end(); ++it)
            if (it.key().compare(col, Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    };
    eachField([&](const Field &f) { showIn(m_ctl.value(QString::fromLatin1(f.name)), f.kind, get(QString::fromLatin1(f.column))); });
    for (const Memo &m : kMemos)
        qobject_cast<QPlainTextEdit *>(m_ctl.value(QString::fromLatin1(m.name)))->setPlainText(get(QString::fromLatin1(m.column)).toString());
    setPhoto(decodeStored(get(QStringLiteral("photo")).toByteArray(), get(QStringLiteral("p_type")).toString()));
    // True for a new form. When editing, it is true only if the record arrived with a birth date.
    // checkDates passes it on to checkLifeDates.
    m_birthRequired = !m_editing || !dateBox(QStringLiteral("BirthDate"))->isEmpty();
}

// Writes one column into every control whose column matches, ignoring case. An unknown column
// changes nothing, and the photo is not handled here.
void TRecordForm::showColumn(const QString &column, const QVariant &value)
{
    eachField([&](const Field &f) {
        if (column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
            showIn(m_ctl.value(QString::fromLatin1(f.name)), f.kind, value);
    });
    for (const Memo &m : kMemos)
        if (column.compare(QLatin1String(m.column), Qt::CaseInsensitive) == 0)
            qobject_cast<QPlainTextEdit *>(m_ctl.value(QString::fromLatin1(m.name)))->setPlainText(value.toString());
}

// Returns the label as currently shown, after applyCaptions, or empty text when no field or memo
// has that column.
QString TRecordForm::columnCaption(const QString &column) const
{
    QString name;
    eachField([&](const Field &f) {
        if (column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
            name = QString::fromLatin1(f.name);
    });
    for (const Memo &m : kMemos)
        if (column.compare(QLatin1String(m.column), Qt::CaseInsensitive) == 0)
            name = QString::fromLatin1(m.name);
    return name.isEmpty() ? QString() : labelOf(name);
}

// Checks the number, then the name, then ColumnFit::check. The first failure shows its message,
// focuses the offending box and returns false.
bool TRecordForm::checkNumberAndName()
{
    QLineEdit *id = edit(QStringLiteral("IDEdt"));
    switch (checkNumber(id->text())) {
    case NumberCheck::Empty:
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("请填写编号！"));
        id->setFocus();
        return false;
    case NumberCheck::Quote:
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("编号中不能出现引号！"));
        id->setFocus();
        return false;
    case NumberCheck::Ok:
        break;
    }
    if (edit(QStringLiteral("NameEdt"))->text().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("请填写姓名！"));
        edit(QStringLiteral("NameEdt"))->setFocus();
        return false;
    }
    return ColumnFit::check(this);
}

void TRecordForm::birthFromIdNumber()
{
    DateBox *birth = dateBox(QStringLiteral("BirthDate"));
    IdNumber::TIDNumInfo info;
    // Fills the birth date only when it is empty, and only with a parsed birthday later than the
    // 1900-01-01 minimum, which setValue would otherwise treat as empty.
    if (birth->isEmpty() && IdNumber::parse(edit(QStringLiteral("ShenFenEdt"))->text().trimmed(), &info) &&
        info.BirthDay > birth->minimumDate())
        birth->setValue(info.BirthDay);
}

// Checks that each non-empty TextDate text parses, stopping at the first bad one.
// DateEdit::takeTypedIn runs next, and birthFromIdNumber runs before the life-date rules so a
// birth date derived from the ID number is counted.
bool TRecordForm::checkDates()
{
    auto refuse = [this](const QString &name, const QString &title, const QString &text) {
        Msg::info(this, title, text);
        m_ctl.value(name)->setFocus();
        return false;
    };
    bool ok = true;
    eachField([&](const Field &f) {
        const QString name = QString::fromLatin1(f.name);
        if (ok && f.kind == Kind::TextDate && !edit(name)->text().trimmed().isEmpty() &&
            !DateEdit::parse(edit(name)->text()).isValid())
            ok = refuse(name, QStringLiteral("提示"), DateEdit::badDateMessage());
    });
    if (!ok || !DateEdit::takeTypedIn(this))
        return false;
    birthFromIdNumber();
    // Labels are padded with spaces for alignment. Message text drops them, so "工    龄" becomes
    // "工龄".
    auto caption = [this](const char *name) { return m_labels.value(QString::fromLatin1(name))->text().remove(QLatin1Char(' ')); };
    const QDate birth = dateBox(QStringLiteral("BirthDate"))->value().toDate();
    switch (checkLifeDates(birth, dateBox(QStringLiteral("CJGZDate"))->value().toDate(),
                           dateBox(QStringLiteral("InDanWeiDate"))->value().toDate(), m_birthRequired)) {
    case DateFault::None:
        return true;
    case DateFault::BirthMissing:
        return refuse(QStringLiteral("BirthDate"), QStringLiteral("提醒"), QStringLiteral("请填写%1！").arg(caption("BirthDate")));
    case DateFault::BirthNotPast:
        return refuse(QStringLiteral("BirthDate"), QStringLiteral("提示"), QStringLiteral("%1必须早于今天！").arg(caption("BirthDate")));
    case DateFault::JobBeforeBirth:
        return refuse(QStringLiteral("CJGZDate"), QStringLiteral("提示"),
                      QStringLiteral("%1不能早于%2！").arg(caption("CJGZDate"), caption("BirthDate")));
    case DateFault::EmployBeforeBirth:
        return refuse(QStringLiteral("InDanWeiDate"), QStringLiteral("提示"),
                      QStringLiteral("%1不能早于%2！").arg(caption("InDanWeiDate"), caption("BirthDate")));
    }
    return true;
}

void TRecordForm::refuseDuplicate()
{
    Msg::error(this, QStringLiteral("编号重复"), QStringLiteral("编号重复，请检查！"));
    edit(QStringLiteral("IDEdt"))->setFocus();
}

QString TRecordForm::snapshot() const
{
    QStringList parts;
    // Records each control as name=text and sorts the list, so the result does not depend on
    // m_ctl's iteration order.
    for (auto it = m_ctl.begin(); it != m_ctl.end(); ++it) {
        QWidget *w = it.value();
        QString t;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            t = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            t = c->currentText();
        else if (auto *d = qobject_cast<DateBox *>(w))
            t = dateText(d->value());
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            t = m->toPlainText();
        parts << it.key() + QLatin1Char('=') + t;
    }
    parts.sort();
    // The image's cacheKey is appended, so a newly loaded image changes the snapshot even though
    // no control text changed. Fields are joined with U+001F, so comparing two snapshots tells
    // whether anything changed.
    parts << QString::number(m_photo.image.cacheKey());
    return parts.join(QChar(0x1f));
}

// The preview is scaled to the 150×190 label with its aspect ratio kept. m_photo keeps the
// unscaled image for the big view.
void TRecordForm::setPhoto(const Photo &p)
{
    m_photo = p;
    m_marker->setText(p.marker);
    if (p.isNull())
        m_image->clear();
    else
        m_image->setPixmap(QPixmap::fromImage(p.image.scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Camera pictures always get the "pz.bmp" marker.
void TRecordForm::receiveCameraPicture(const QImage &img)
{
    Photo p;
    p.image = img;
    p.marker = QStringLiteral("pz.bmp");
    setPhoto(p);
}

void TRecordForm::SelectBtnClick()
{
    const QString path = Dialogs::openFile(
        this, QStringLiteral("选择图片"), QString(),
        QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
    if (path.isEmpty())
        return;
    // The ending is checked case-insensitively on the trimmed path. A file read only in part keeps
    // the previous photo and warns, and so does a file that yields no image.
    const QString name = path.trimmed().toLower();
    if (!name.endsWith(QLatin1String("jpg")) && !name.endsWith(QLatin1String("jpeg")) && !name.endsWith(QLatin1String("bmp")))
        return;  // other endings load nothing
    bool damaged = false;
    const Photo p = loadFile(path, &damaged);
    if (damaged) {
        Msg::warn(this, QStringLiteral("提示"),
                  QStringLiteral("图片文件“%1”已损坏，只能读出一部分，原来的照片保持不变！").arg(QFileInfo(path).fileName()));
        return;
    }
    if (p.isNull()) {
        Msg::warn(this, QStringLiteral("提示"),
                  QStringLiteral("无法读取图片文件“%1”，文件可能已损坏或不是图片！").arg(QFileInfo(path).fileName()));
        return;
    }
    setPhoto(p);
}

void TRecordForm::ClearBtnClick() { setPhoto(Photo()); }

void TRecordForm::BtnCameraClick()
{
    QImage img;
    if (RecordLinks::takePicture(this, &img) && !img.isNull())
        receiveCameraPicture(img);
}

// Opens the full-size view modally, or warns when no photo is set.
void TRecordForm::BtnBigPicClick()
{
    if (m_photo.isNull()) {
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("暂时还没有选好照片文件！"));
        return;
    }
    Tfrmbase_Pic view(m_photo.image, this);
    view.exec();
}

// The department chooser is given the DeptEdt box itself.
void TRecordForm::BtnSelectDeptClick() { RecordLinks::pickDepartment(this, edit(QStringLiteral("DeptEdt"))); }

// --- Tfrmbase_Pic -------------------------------------------------------------

Tfrmbase_Pic::Tfrmbase_Pic(const QImage &img, QWidget *parent) : QDialog(parent), m_img(img)
{
    // The 1×1 minimum size lets the label shrink below its pixmap's size, so the dialog can be
    // made smaller. The filter on the label lets a click on the picture close the dialog.
    setObjectName(QStringLiteral("frmbase_Pic"));
    setWindowTitle(QStringLiteral("照片大图"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Image1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMinimumSize(1, 1);
    m_label->installEventFilter(this);
    l->addWidget(m_label);
    resize(480, 600);
}

// Always rescales from the original m_img, so repeated resizing does not degrade the picture. The
// first resize on showing fills the label.
void Tfrmbase_Pic::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    m_label->setPixmap(QPixmap::fromImage(m_img.scaled(m_label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool Tfrmbase_Pic::eventFilter(QObject *obj, QEvent *ev)
{
    // Releasing a mouse button on the picture accepts and closes the dialog.
    if (obj == m_label && ev->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}
