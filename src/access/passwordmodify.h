#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// Opens the password change modally (the caller checks "modifypass").
void OpenPasswordChange(QWidget *parent);

// The logged-in operator changes its own password.
class Tfrmpasswordmodify : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmpasswordmodify(QWidget *parent = nullptr);

    QLineEdit *UserEdt;
    QLineEdit *OldPassEdt;
    QLineEdit *NewPassEdt;
    QLineEdit *ComfimEdt;
    QPushButton *SureBtn;
    QPushButton *CancelBtn;

    void SureBtnClick();
};
