/*
 * Declares the modal identity-number lookup dialog. Its widgets are public members created by the
 * constructor, BtnokClick runs one lookup, and m_regions holds the region table loaded once per
 * dialog.
 */
#pragma once
// The identity-number lookup screen.
#include "records/shengfenid.h"
#include <QDialog>

class QLineEdit;
class QGroupBox;
class QPushButton;

class Tfrmshengfenidsearch : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmshengfenidsearch(QWidget *parent = nullptr);
    const IdNumber::RegionTable &regions() const { return m_regions; }

    QLineEdit *leIDNum;
    QGroupBox *gbInfo;
    QLineEdit *leRegionCode, *leRegionStr, *leBirthday, *leSex, *leIDNumType, *leChecksum;
    QPushButton *Btnok, *Btnclose;

public slots:
    void BtnokClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void clearResults();
    IdNumber::RegionTable m_regions;
    // Set by the constructor when the table loads no entries; cleared by showEvent after it warns
    // once.
    bool m_warnMissing = false;
};

// "身份证号查询(&S)" of the tools menu.
void OpenIdNumberLookup(QWidget *parent);
