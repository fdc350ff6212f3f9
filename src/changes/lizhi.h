/*
 * Declares the resignation dialog and the accessor for the resignation list's Kind, and gives
 * HC_SUB_SCREENS the list, entry and search screen classes with that Kind. Tfrmlizhi is built for
 * one employee number, and found() tells the caller whether an employee was read.
 */
#pragma once
// Resignation: the resignation screen for one active employee and the list of resignations.
#include "changes/changeparts.h"
#include "data/rowedit.h"
#include "subrecords/subforms.h"
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace SubKinds {
const Sub::Kind &lizhi();
}

class Tfrmlizhi : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlizhi(const QString &bid, QWidget *parent = nullptr);
    bool found() const { return m_person.id >= 0; }

    QLineEdit *IDEdt, *NameEdt, *OperatorEdt, *DeptEdt, *GongzongEdt, *ZhiwuEdt, *ZhichengEdt;
    QDateEdit *LizhiDTime;
    QComboBox *ResonCmb;
    QPushButton *SureBtn, *BitBtn2;

public slots:
    void SureBtnClick();

private:
    Changes::Person m_person;
    RowEdit m_row{QStringLiteral("baseinfo")};
};

HC_SUB_SCREENS(Tfrmlizhisearch, Tfrmlizhisearch_entry, Tfrmlizhi_search, SubKinds::lizhi)
