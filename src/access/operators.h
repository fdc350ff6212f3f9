#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class OperatorList;

// Opens the operator screen modally (the caller checks "addordeloper").
void OpenOperatorScreen(QWidget *parent);

// Adds and deletes operators.
class TfrmOperator : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOperator(QWidget *parent = nullptr);

    OperatorList *DBGridEh1;
    QLineEdit *UserEdt;
    QLineEdit *PassEdt;
    QPushButton *AddBtn;
    QPushButton *DelBtn;
    QPushButton *CancelBtn;
    // The super user's: unlock an operator, set its password anew.
    QPushButton *UnlockBtn;
    QPushButton *ResetBtn;
    QLabel *LockLbl;

    void FormShow();
    void AddBtnClick();
    void DelBtnClick();
    void UnlockBtnClick();
    void ResetBtnClick();
    void ShowLockState();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool superOnly(const QString &title);
    bool m_shown = false;
};
