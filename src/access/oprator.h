#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class OperatorList;

// Opens the operator screen modally (the caller checks "addordeloper").
void OpenOperatorScreen(QWidget *parent);

// Adds and deletes operators.
class TfrmOprator : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOprator(QWidget *parent = nullptr);

    OperatorList *DBGridEh1;
    QLineEdit *UserEdt;
    QLineEdit *PassEdt;
    QPushButton *AddBtn;
    QPushButton *DelBtn;
    QPushButton *CancelBtn;

    void FormShow();
    void AddBtnClick();
    void DelBtnClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
};
