#pragma once
#include "data/hcdata.h"
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QGroupBox;

// Clears LoginDone, shows the login screen modally and returns LoginDone
// (false: the program must end; the caller ends it).
bool RunLogin(QWidget *parent);
// The re-login screen; true when an operator was confirmed (CurrentOperator
// set anew; the caller shows it in its status bar). The caller runs the
// rights check on "relogin" first.
bool RunRelogin(QWidget *parent);

// The operator list and password box shared by the login and re-login screens.
class TLoginBase : public QDialog {
    Q_OBJECT
public:
    TLoginBase(const QString &caption, const QString &groupCaption, QWidget *parent);

    QComboBox *UserCmb;
    QLineEdit *PasswordEdt;
    QPushButton *SureBtn;
    QPushButton *BitBtn1;

protected:
    void showEvent(QShowEvent *e) override;
    virtual void FormShow();
    // Fills the operator list from the table, first entry selected.
    void fillOperators();
    // Reads the controls and checks the password; true: name holds the
    // trimmed operator name. A refusal has been shown.
    bool checkInput(QString *name);
    // Called once the password is right and CurrentOperator is set: a
    // password still the initial one must be replaced first. False: it was
    // not replaced and the operator may not go on.
    bool replaceInitialPassword();
    // The login did not finish: the connection goes back to the account before it.
    void undoLogin();
    virtual void SureBtnClick() = 0;

private:
    bool m_shown = false;
    ConnParams m_before;
};

class Tfrmlogin : public TLoginBase {
    Q_OBJECT
public:
    explicit Tfrmlogin(QWidget *parent = nullptr);

protected:
    void FormShow() override;
    void SureBtnClick() override;
};

class Tfrmrelogin : public TLoginBase {
    Q_OBJECT
public:
    explicit Tfrmrelogin(QWidget *parent = nullptr);

protected:
    void SureBtnClick() override;
};

namespace LoginText {
QString wrongPassword();  // "密码错误，请重新输入！"
}
