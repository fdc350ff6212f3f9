#pragma once
// Reinstatement: a resigned employee returns, chosen by the resignation record.
#include "data/rowedit.h"
#include "subrecords/subforms.h"
#include <QDialog>
#include <QVariantMap>
#include <functional>

class DBGridEh;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace SubKinds {
const Sub::Kind &fuzhi();
}

class Tfrmfuzhi : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmfuzhi(QWidget *parent = nullptr);

    QLineEdit *SearchEdt;
    QPushButton *SearchBtn, *AllBtn;
    DBGridEh *DBGridEh1;
    QLineEdit *IDEdt, *NameEdt, *DeptEdt, *RemarkEdt, *OperatorEdt;
    QComboBox *WorkTypeCmb, *ZhiChengCmb, *ZhiWuCmb;
    QDateEdit *FuzhiDTime;
    QToolButton *BtnSelectDept;
    QPushButton *SureBtn, *BitBtn2;
    // Called after each reinstatement (the main window reloads its list).
    std::function<void()> onSaved;

public slots:
    void SearchBtnClick();
    void AllBtnClick();
    void SureBtnClick();
    void chooseRow(int row);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void loadResigned(const QString &text);
    void clearBoxes();
    // The boxes of the record after reinstatement, by the lzda column they start from.
    QVariantMap typedValues() const;
    QVariantMap m_chosen;  // the chosen resignation record with its employee's id
    // The chosen lzda row as shown: a box the clerk leaves alone takes the row's value at saving.
    RowEdit m_row{QStringLiteral("lzda")};
};

HC_SUB_SCREENS(Tfrmfuzhisearch, Tfrmfuzhisearch_entry, Tfrmfuzhi_search, SubKinds::fuzhi)
