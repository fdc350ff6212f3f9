#pragma once
#include "data/rowedit.h"
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Opens the company-information screen (the caller checks "infoset").
// Returns the new company name when the super user changed it, else an empty text.
QString OpenCompanyInfo(QWidget *parent);

class Tfrmdwmc : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmdwmc(QWidget *parent = nullptr);

    QLineEdit *DwmcEdt;
    QLineEdit *FrEdt;
    QLineEdit *EmailEdt;
    QLineEdit *PhoneEdt;
    QLineEdit *CzEdt;
    QLineEdit *AddressEdt;
    QPlainTextEdit *MemoEdt;
    QPushButton *SureBtn;
    QPushButton *CancelBtn;

    void SureBtnClick();
    bool nameChanged() const { return m_nameChanged; }
    QString name() const { return m_name; }

private:
    // The shared row's columns of this screen: values, captions, stored values shown.
    RowEdit::Screen sharedScreen();
    RowEdit m_shared{QStringLiteral("baseset")};
    QString m_name;  // the company name as shown
    bool m_nameChanged = false;
};
