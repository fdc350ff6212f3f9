/*
 * Edits the company information: the company name plus the shared settings fields (fr, yx, dh, cz,
 * dz, jj). The constructor reads both from Settings and keeps the shared row as loaded.
 * SureBtnClick writes the name when that is allowed and the name has changed, then saves the
 * shared row through RowEdit. The save uses the screen built by sharedScreen, which both reads the
 * boxes and shows stored values. OpenCompanyInfo runs the dialog and reports a name change to its
 * caller.
 */
#include "reference/dwmc.h"
#include "ground/columnfit.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "reference/companyname.h"
#include "reference/settings.h"
#include "data/editscreen.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString OpenCompanyInfo(QWidget *parent)
{
    Tfrmdwmc dlg(parent);
    dlg.exec();
    // Returns the name SureBtnClick wrote during this dialog, even if the dialog then ended
    // without OK; otherwise an empty QString.
    return dlg.nameChanged() ? dlg.name() : QString();
}

Tfrmdwmc::Tfrmdwmc(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmdwmc"));
    setWindowTitle(QStringLiteral("单位信息修改"));
    auto mk = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    DwmcEdt = mk("DwmcEdt");
    // Only the name box gets a fixed 100-character limit here; the other line boxes are fitted to
    // their baseset columns.
    DwmcEdt->setMaxLength(100);
    FrEdt = mk("FrEdt");
    EmailEdt = mk("EmailEdt");
    PhoneEdt = mk("PhoneEdt");
    CzEdt = mk("CzEdt");
    AddressEdt = mk("AddressEdt");
    const QString t = QStringLiteral("baseset");
    FitToColumn(FrEdt, t, QStringLiteral("fr"));
    FitToColumn(EmailEdt, t, QStringLiteral("yx"));
    FitToColumn(PhoneEdt, t, QStringLiteral("dh"));
    FitToColumn(CzEdt, t, QStringLiteral("cz"));
    FitToColumn(AddressEdt, t, QStringLiteral("dz"));
    MemoEdt = new QPlainTextEdit(this);
    MemoEdt->setObjectName(QStringLiteral("MemoEdt"));
    MemoEdt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SureBtn = new QPushButton(QStringLiteral("确定(&O)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("单位名称："), DwmcEdt);
    form->addRow(QStringLiteral("法人代表："), FrEdt);
    form->addRow(QStringLiteral("电子邮箱："), EmailEdt);
    form->addRow(QStringLiteral("联系电话："), PhoneEdt);
    form->addRow(QStringLiteral("传    真："), CzEdt);
    form->addRow(QStringLiteral("详细地址："), AddressEdt);
    form->addRow(QStringLiteral("单位简介："), MemoEdt);
    auto *btns = new QHBoxLayout;
    btns->addStretch();
    btns->addWidget(SureBtn);
    btns->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(btns);
    setFixedSize(460, 400);
    // Enter moves through the boxes in order.
    QLineEdit *order[] = {FrEdt, EmailEdt, PhoneEdt, CzEdt, AddressEdt};
    for (int i = 0; i < 5; ++i) {
        // The chain runs FrEdt → EmailEdt → PhoneEdt → CzEdt → AddressEdt, and the last box passes
        // focus to MemoEdt.
        QWidget *next = i < 4 ? static_cast<QWidget *>(order[i + 1]) : static_cast<QWidget *>(MemoEdt);
        connect(order[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    connect(DwmcEdt, &QLineEdit::returnPressed, FrEdt, [this] { FrEdt->setFocus(); });
    // With neither button auto-default and no default button, Enter in a box only moves focus and
    // presses neither button.
    SureBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmdwmc::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    try {
        m_name = Settings::companyName();
        DwmcEdt->setText(m_name);
        // Only the super user changes the name; the others see it.
        DwmcEdt->setEnabled(CompanyName::mayChange());
        const Settings::Shared s = Settings::readShared();
        FrEdt->setText(s.fr);
        EmailEdt->setText(s.yx);
        PhoneEdt->setText(s.dh);
        CzEdt->setText(s.cz);
        AddressEdt->setText(s.dz);
        MemoEdt->setPlainText(s.jj);
        // The starting row is taken through the same collect as the later save, so it holds the
        // trimmed values exactly as shown after loading.
        m_shared = Settings::sharedRow(sharedScreen().collect());
    } catch (const DbError &e) {
        // After a failed load the name cannot be edited, though the other boxes stay editable.
        DwmcEdt->setEnabled(false);
        Msg::failure(this, e.message());
    }
}

namespace {
struct InfoBox {
    const char *column;
    const char *caption;
};
// The first five entries line up with the line boxes in sharedScreen's boxes array; the sixth, jj,
// is the memo box.
const InfoBox kInfo[] = {{"fr", "法人代表"}, {"yx", "电子邮箱"}, {"dh", "联系电话"},
                         {"cz", "传真"},     {"dz", "详细地址"}, {"jj", "单位简介"}};
}

RowEdit::Screen Tfrmdwmc::sharedScreen()
{
    // Same order as the first five entries of kInfo; the lambdas below capture this array by copy.
    QLineEdit *boxes[] = {FrEdt, EmailEdt, PhoneEdt, CzEdt, AddressEdt};
    RowEdit::Screen s = RowEditScreen(this);
    s.collect = [this, boxes] {
        QVariantMap v;
        for (int i = 0; i < 5; ++i)
            v.insert(QString::fromLatin1(kInfo[i].column), boxes[i]->text().trimmed());
        v.insert(QStringLiteral("jj"), MemoEdt->toPlainText().trimmed());
        return v;
    };
    // A column not found in kInfo is captioned by its own name.
    s.caption = [](const QString &column) {
        for (const InfoBox &b : kInfo)
            if (column == QLatin1String(b.column))
                return QString::fromUtf8(b.caption);
        return column;
    };
    // Puts a stored value into the box of its column; columns not in kInfo are ignored.
    s.show = [this, boxes](const QString &column, const QVariant &stored) {
        for (int i = 0; i < 5; ++i)
            if (column == QLatin1String(kInfo[i].column))
                boxes[i]->setText(stored.toString());
        if (column == QLatin1String("jj"))
            MemoEdt->setPlainText(stored.toString());
    };
    return s;
}

void Tfrmdwmc::SureBtnClick()
{
    const QString name = DwmcEdt->text().trimmed();
    if (name.isEmpty()) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请填写单位名称！"));
        return;
    }
    if (!ColumnFit::check(this))
        return;
    try {
        // The name is written only when the super user changed it.
        if (CompanyName::mayChange() && name != m_name) {
            Settings::saveCompanyName(name);
            m_name = name;
            m_nameChanged = true;
        }
        // Cancelled leaves the dialog open with no success message.
        if (Settings::saveShared(m_shared, sharedScreen()) == RowEdit::Outcome::Cancelled)
            return;
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("保存成功！"));
    accept();
}
