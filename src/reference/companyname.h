#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for the company name while it is unset: the root of the department
// tree and the header of every printout. Only the super user is asked.
class TfrmCompanyName : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCompanyName(QWidget *parent = nullptr);

    QLineEdit *DwmcEdt;
    QPushButton *SureBtn;
    QPushButton *CancelBtn;

    void SureBtnClick();
};

namespace CompanyName {
// The operator who sets the company name.
QString superUser();
bool mayChange();  // the logged-in operator is the super user
// Runs the dialog when the name is unset and the logged-in operator is the
// super user; true when a name was saved. Failures are shown, never thrown.
bool askWhenUnset(QWidget *parent);
}
