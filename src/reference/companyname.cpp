/*
 * Asks the super user for the company name while none is stored. askWhenUnset first checks the
 * operator with mayChange, then reads the stored name through Settings, and runs TfrmCompanyName
 * only when that name is empty. SureBtnClick saves the trimmed name and accepts, so askWhenUnset
 * returns true only after a save. Database errors are shown with Msg::failure and end in false, or
 * in a dialog that stays open.
 */
#include "reference/companyname.h"
#include "data/hcdata.h"
#include "ground/msgbox.h"
#include "reference/settings.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString CompanyName::superUser() { return QStringLiteral("管理员"); }

// CurrentOperator is trimmed first, so surrounding spaces in the logged-in name still match.
bool CompanyName::mayChange() { return CurrentOperator.trimmed() == superUser(); }

TfrmCompanyName::TfrmCompanyName(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCompanyName"));
    setWindowTitle(QStringLiteral("单位名称"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *hint = new QLabel(QStringLiteral("请填写本单位的名称。它显示在部门树的顶端和每张打印表格的抬头上，\n"
                                           "以后可以在“系统管理 ▸ 单位信息修改”里更改。"),
                            this);
    DwmcEdt = new QLineEdit(this);
    DwmcEdt->setObjectName(QStringLiteral("DwmcEdt"));
    DwmcEdt->setMaxLength(100);
    DwmcEdt->setMinimumWidth(320);
    SureBtn = new QPushButton(QStringLiteral("确定(&O)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CancelBtn = new QPushButton(QStringLiteral("以后再说(&L)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("单位名称："), DwmcEdt);
    auto *btns = new QHBoxLayout;
    btns->addStretch();
    btns->addWidget(SureBtn);
    btns->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(hint);
    lay->addLayout(form);
    lay->addLayout(btns);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    // Default button, so Enter in the name field triggers SureBtnClick.
    SureBtn->setDefault(true);
    connect(SureBtn, &QPushButton::clicked, this, &TfrmCompanyName::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    DwmcEdt->setFocus();
}

void TfrmCompanyName::SureBtnClick()
{
    const QString name = DwmcEdt->text().trimmed();
    if (name.isEmpty()) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请填写单位名称！"));
        DwmcEdt->setFocus();
        return;
    }
    try {
        // On a DbError the dialog stays open, so the operator can retry or choose to decide later.
        Settings::saveCompanyName(name);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    accept();
}

bool CompanyName::askWhenUnset(QWidget *parent)
{
    // The operator check comes first, so other operators never cause a settings read.
    if (!mayChange())
        return false;
    try {
        if (!Settings::companyName().isEmpty())
            return false;
    } catch (const DbError &e) {
        Msg::failure(parent, e.message());
        return false;
    }
    TfrmCompanyName dlg(parent);
    // Choosing "later" returns false, and the dialog appears again on the next call while the name
    // is still empty.
    return dlg.exec() == QDialog::Accepted;
}
