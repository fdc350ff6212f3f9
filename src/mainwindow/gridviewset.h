#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;

// Which fields the main grid shows (takes effect at the next start).
class Tfrmgridviewset : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmgridviewset(QWidget *parent = nullptr);

    QListWidget *ListBox1;
    QListWidget *CheckList;
    QPushButton *BitBtn1;  // hidden -> shown
    QPushButton *BitBtn2;  // shown -> hidden
    QPushButton *SureBtn;
    QPushButton *CancelBtn;

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void CheckAll(bool on);
    void SureBtnClick();
};
