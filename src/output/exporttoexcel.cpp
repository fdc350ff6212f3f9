/*
 * Lets the operator choose which personnel columns of the main list go into a workbook.
 * personnelExportColumns is the fixed catalogue. The dialog builds one check box per entry in the
 * same order, so m_boxes[i] always matches catalogue entry i. On first show, captions are replaced
 * by the custom ones from zdsz. chosenColumns turns the ticked boxes into ExportColumn entries,
 * and writeWorkbook passes them with the grid's rows to ExportService::writeRows.
 */
#include "output/exporttoexcel.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "ground/waitcursor.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

// A function-local static, built on the first call. Its order sets both the check-box grid order
// and the export column order.
const QList<PersonnelExportColumn> &personnelExportColumns()
{
    static const QList<PersonnelExportColumn> cols = {
        {"BID", "Chk_BID", "编    号", 90},
        {"Name", "Chk_Name", "姓    名", 90},
        {"Cym", "Chk_Cym", "曾 用 名", 90},
        {"Sex", "Chk_Sex", "性    别", 70},
        {"Nation", "Chk_Nation", "民    族", 90},
        {"BirthDate", "Chk_BirthDate", "出生日期", 80},
        {"NativePlace", "Chk_NativePlace", "籍    贯", 90},
        {"Polity", "Chk_Polity", "政治面貌", 90},
        {"PolityDate", "Chk_PolityDate", "入党团时间", 80},
        {"Marriage", "Chk_Marriage", "婚姻状况", 90},
        {"Address", "Chk_Address", "家庭住址", 190},
        {"Hukou", "Chk_Hukou", "户口所在地", 110},
        {"Literacy", "Chk_Literacy", "文化程度", 90},
        {"Specialty", "Chk_Specialty", "所学专业", 130},
        {"School", "Chk_School", "毕业学校", 110},
        {"Bysj", "Chk_Bysj", "毕业时间", 80},
        {"CodeID", "Chk_CodeID", "身份证号码", 140},
        {"Phone1", "Chk_Phone1", "联系电话", 100},
        {"Mobile", "Chk_Mobile", "手机号码", 100},
        {"Email", "Chk_Email", "电子邮件", 140},
        {"Interest", "Chk_Interest", "兴趣爱好", 120},
        {"JobDate", "Chk_JobDate", "参加工作时间", 90},
        {"gl", "Chk_gl", "工    龄", 80},
        {"EmployDate", "Chk_EmployDate", "入本单位时间", 90},
        {"bdwgl", "Chk_bdwgl", "本单位工龄", 90},
        {"Hkgk", "Chk_Hkgk", "户口是否挂靠", 90},
        {"hkgksj", "Chk_Hkgksj", "户口挂靠时间", 90},
        {"hkqcsj", "Chk_Hkqcsj", "户口迁出时间", 90},
        {"WorkType", "Chk_WorkType", "工    种", 100},
        {"Department", "Chk_Department", "部    门", 160},
        {"Technical", "Chk_Technical", "职    称", 100},
        {"TechnicalDate", "Chk_TechnicalDate", "职称聘任时间", 90},
        {"Business", "Chk_Business", "职    务", 100},
        {"BusinessDate", "Chk_BusinessDate", "职务任职时间", 90},
        {"zzdjqk", "Chk_Zzdjqk", "转正定级情况", 150},
        {"jhsyqk", "Chk_Jhsyqk", "计划生育情况", 150},
        {"ndkhqk", "Chk_Ndkhqk", "年度考核情况", 150},
        {"Gongzi", "Chk_Gongzi", "工资银行帐号", 150},
        {"Yiliao", "Chk_Yiliao", "医疗保险帐号", 150},
        {"Yanglao", "Chk_Yanglao", "养老保险帐号", 150},
        {"Zhufang", "Chk_Zhufang", "住房公积金帐号", 150},
        {"grjl", "Chk_grjl", "个人简历", 200},
        {"jtcy", "Chk_jtcy", "家庭成员", 200},
        {"xljy", "Chk_xljy", "学历教育", 200},
        {"jckh", "Chk_jckh", "奖惩考核", 200},
        {"gzjl", "Chk_gzjl", "工作经历", 200},
        {"dah", "Chk_Dah", "档 案 号", 90},
    };
    return cols;
}

// Reads the zdsz rows of baseinfo. A row is kept only when sg is false and zd_name is not empty,
// keyed by the lower-cased zd so lookups ignore case. The callers catch DbError around this call.
QHash<QString, QString> customCaptions()
{
    QHash<QString, QString> out;
    QSqlQuery q = DM->run(QStringLiteral("select zd, zd_name, sg from zdsz where biao='baseinfo'"));
    while (q.next()) {
        // A later row with the same lower-cased zd replaces an earlier one.
        if (!q.value(2).toBool() && !q.value(1).toString().isEmpty())
            out.insert(q.value(0).toString().toLower(), q.value(1).toString());
    }
    return out;
}

Tfrmexporttoexcel::Tfrmexporttoexcel(const DBGridEh *mainGrid, QWidget *parent) : QDialog(parent), m_grid(mainGrid)
{
    setWindowTitle(QStringLiteral("导出到Excel"));
    setModal(true);
    auto *group = new QGroupBox(QStringLiteral("选择准备导出的项目"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(group);
    const auto &cols = personnelExportColumns();
    for (int i = 0; i < cols.size(); ++i) {
        auto *box = new QCheckBox(QString::fromUtf8(cols[i].caption), group);
        box->setObjectName(QString::fromLatin1(cols[i].checkBox));
        // Four boxes per grid row; for example, entry 9 goes to row 2, column 1.
        grid->addWidget(box, i / 4, i % 4);
        m_boxes.append(box);
    }
    m_rad1 = new QRadioButton(QStringLiteral("全部选中"), this);
    m_rad1->setObjectName(QStringLiteral("Rad1"));
    m_rad2 = new QRadioButton(QStringLiteral("全部取消"), this);
    m_rad2->setObjectName(QStringLiteral("Rad2"));
    // The two radio buttons act as commands: only the button being turned on acts, ticking or
    // clearing every box.
    connect(m_rad1, &QRadioButton::toggled, this, [this](bool on) { if (on) setAll(true); });
    connect(m_rad2, &QRadioButton::toggled, this, [this](bool on) { if (on) setAll(false); });
    auto *exportBtn = new QPushButton(QStringLiteral("导出(&E)"), this);
    exportBtn->setObjectName(QStringLiteral("ExportBtn"));
    auto *cancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(exportBtn, &QPushButton::clicked, this, &Tfrmexporttoexcel::ExportBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_rad1);
    buttons->addWidget(m_rad2);
    buttons->addStretch();
    buttons->addWidget(exportBtn);
    buttons->addWidget(cancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

// FormShow runs on the first show only, so showing the dialog again does not reset the operator's
// ticks.
void Tfrmexporttoexcel::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmexporttoexcel::FormShow()
{
    // Turning Rad1 on already ticks every box through its toggled handler when it was off. The
    // explicit setAll covers the case where it was already on.
    m_rad1->setChecked(true);
    setAll(true);
    QHash<QString, QString> custom;
    // If the read fails, the error is shown and the default captions stay.
    try {
        custom = customCaptions();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    const auto &cols = personnelExportColumns();
    for (int i = 0; i < cols.size(); ++i) {
        const QString name = QString::fromLatin1(cols[i].checkBox);
        // The three required columns always keep their default captions.
        if (name == QLatin1String("Chk_BID") || name == QLatin1String("Chk_Name") || name == QLatin1String("Chk_Sex"))
            continue;
        const QString c = custom.value(QString::fromLatin1(cols[i].field).toLower());
        if (!c.isEmpty())
            m_boxes[i]->setText(c);
    }
}

void Tfrmexporttoexcel::setAll(bool on)
{
    for (QCheckBox *b : m_boxes)
        b->setChecked(on);
}

QList<ExportColumn> Tfrmexporttoexcel::chosenColumns() const
{
    QList<ExportColumn> out;
    const auto &cols = personnelExportColumns();
    for (int i = 0; i < cols.size(); ++i) {
        if (!m_boxes[i]->isChecked())
            continue;
        // the text as shown, without a mnemonic marker
        QString caption = m_boxes[i]->text();
        // Removes mnemonic ampersands but keeps literal ones: "A&&B" becomes "A&B" and "&Name"
        // becomes "Name".
        caption.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(u'&').replace(QChar(1), u'&');
        // The width is the caption's character count plus the entry's constant. For example, "姓
        // 名" has 6 characters, plus 90 gives 96 pixels.
        out.append({QString::fromLatin1(cols[i].field), caption, int(caption.size()) + cols[i].constant});
    }
    return out;
}

// A null grid gives 0 rows, so the value lambda is never called.
bool Tfrmexporttoexcel::writeWorkbook(const QString &path, QString *error) const
{
    const QList<ExportColumn> cols = chosenColumns();
    const GridModel *m = m_grid ? m_grid->gridModel() : nullptr;
    return ExportService::writeRows(cols, m ? m->rowCount() : 0,
                                    [&](int r, int c) { return m->value(r, cols[c].field); }, path, error);
}

void Tfrmexporttoexcel::ExportBtnClick()
{
    // Finds the boxes by object name, not by index, so the check does not depend on the catalogue
    // order.
    auto ticked = [this](const char *name) {
        auto *b = findChild<QCheckBox *>(QString::fromLatin1(name));
        return b && b->isChecked();
    };
    // Number, name and sex must all be ticked before anything else is asked.
    if (!ticked("Chk_BID") || !ticked("Chk_Name") || !ticked("Chk_Sex")) {
        Msg::warn(this, QStringLiteral("提示"), QStringLiteral("编号、姓名、性别 三项为必选项！请选择。"));
        return;
    }
    if (!Msg::ask(this, QStringLiteral("提示"), QStringLiteral("确实要导出所选项目的档案资料到EXCEL文件吗？")))
        return;
    const QString path = ExportService::askSavePath(this, QStringLiteral("人员档案资料"));
    if (path.isEmpty())
        return;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = writeWorkbook(path, &error);
    }
    if (!ok) {
        Msg::failure(this, error);
        return;
    }
    ExportService::offerToOpen(this, path);
}

// With a missing or empty grid, a message is shown and the dialog is not opened.
void OpenPersonnelExport(QWidget *parent, const DBGridEh *mainGrid)
{
    if (!mainGrid || mainGrid->gridModel()->rowCount() == 0) {
        Msg::info(parent, QStringLiteral("提示"), QStringLiteral("表格内没有要导出的数据！"));
        return;
    }
    Tfrmexporttoexcel dlg(mainGrid, parent);
    dlg.exec();
}
