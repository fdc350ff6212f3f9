#pragma once
#include "data/rowedit.h"
#include <QDialog>
#include <QLineEdit>
#include <QPixmap>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

// Opens the other-parameters screen (the caller checks "qitaset").
void OpenOtherParameters(QWidget *parent);

// A whole-number box: thousands grouping, no minus sign, a click selects all.
class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget *parent = nullptr);
    void setValue(int v);
    // False when the text is not a whole number.
    bool value(int *out) const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

class Tfrmqitacanshu : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmqitacanshu(QWidget *parent = nullptr);

    QTabWidget *PageC1;
    QLineEdit *PicPathEdt;
    QLabel *Image1;
    QPushButton *PicSelectBtn;
    QPushButton *Save1Btn;
    QPushButton *Cancel1Btn;
    QCheckBox *Check1Box;
    QLineEdit *DataPathEdt;
    QPushButton *PathSelectBtn;
    QCheckBox *Check2Box;
    TNumberEdit *ht_alertEdt;
    QCheckBox *Check3Box;
    TNumberEdit *zj_alertEdt;
    QCheckBox *Check4Box;
    TNumberEdit *xj_alertEdt;
    QCheckBox *Check5Box;
    TNumberEdit *BHWSEdt;
    QPushButton *Save2Btn;
    QPushButton *Cancel2Btn;
    // On the server computer, for the super user: the network password the
    // workstations type into their connection settings, and the server's
    // certificate fingerprint they see at their first connection.
    QLineEdit *NetPasswordEdt = nullptr;
    QLabel *CertFpLbl = nullptr;
    QPushButton *NetPasswordBtn = nullptr;

    void FormShow();
    void PicSelectBtnClick();
    void Image1DblClick();
    void Save1BtnClick();
    void PathSelectBtnClick();
    void Save2BtnClick();
    void NetPasswordBtnClick();
    // Whether the network tab is shown: this computer is the server and the
    // super user is logged in.
    static bool showsNetwork();

    // A chosen folder as stored: a folder already ending in "/" (a drive
    // root) unchanged, any other with one "/" added.
    static QString folderText(const QString &chosen);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void showPicture(const QString &file);
    // Tab 2's columns of the shared row: values, captions, stored values shown.
    RowEdit::Screen sharedScreen();
    QPixmap m_picture;
    RowEdit m_shared{QStringLiteral("baseset")};
};

// The large view of a picture (caption "大图").
class TfrmPictureView : public QDialog {
    Q_OBJECT
public:
    TfrmPictureView(const QPixmap &pic, QWidget *parent = nullptr);
};
