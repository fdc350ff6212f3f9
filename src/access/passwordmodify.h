#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Opens the password change modally (the caller checks "modifypass").
void OpenPasswordChange(QWidget *parent);
// After a login with the initial password: the change screen with a notice,
// the typed password already in the old box. True when a new password was
// saved; the operator may not go on otherwise. Needs no right: the operator
// changes its own password.
bool RunInitialPasswordChange(QWidget *parent, const QString &typed);

namespace PasswordText {
QString initialNotice();    // the notice above the boxes
QString sameAsInitial();    // refusal of the initial password as the new one
}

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
    QLabel *LblNotice;  // shown only when the initial password must be replaced

    void SureBtnClick();
    // The initial password must be replaced: shows the notice, fills the old
    // box and refuses the initial password as the new one.
    void requireNewPassword(const QString &typed);

private:
    bool m_replaceInitial = false;
};
