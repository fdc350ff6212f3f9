#pragma once
// Transfers: the transfer screen for one active employee and the list of transfers.
#include "changes/changeparts.h"
#include "data/rowedit.h"
#include "subrecords/subforms.h"
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace SubKinds {
const Sub::Kind &diaodong();
}

class Tfrmdiaodong : public QDialog {
    Q_OBJECT
public:
    // The employee with this number (an active record); shows a message when none.
    explicit Tfrmdiaodong(const QString &bid, QWidget *parent = nullptr);
    bool found() const { return m_person.id >= 0; }

    QLineEdit *IDEdt, *NameEdt, *OperatorEdt, *Dept1Edt, *GongzongEdt, *ZhiwuEdt, *ZhichengEdt, *DeptEdt, *RemarkEdt;
    QDateEdit *DiaoDongDTime;
    QComboBox *WorkTypeCmb, *ZhiWuCmb, *ZhiChengCmb;
    QToolButton *BtnSelectDept;
    QPushButton *SureBtn, *CancelBtn;

public slots:
    void SureBtnClick();
    void BtnSelectDeptClick();

private:
    // The after group as a save would write it (baseinfo column -> text).
    QVariantMap afterValues() const;
    Changes::Person m_person;
    RowEdit m_row{QStringLiteral("baseinfo")};
};

HC_SUB_SCREENS(Tfrmdiaodongsearch, Tfrmdiaodongsearch_entry, Tfrmdiaodong_search, SubKinds::diaodong)
