#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The temporary leave lock (the caller checks "likai"): hides mainWindow and
// shows the lock modally. True when the operator's password released it (the
// main window is shown again); false when the lock was closed otherwise: the
// connection is then closed and the caller ends the program.
bool RunLeaveLock(QWidget *mainWindow);

class Tfrmlikai : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlikai(QWidget *mainWindow, QWidget *parent = nullptr);

    QLabel *Image1;
    QLineEdit *EdtUserName;
    QLineEdit *EdtPass;
    QLabel *LblHint;
    QPushButton *SureBtn;
    QPushButton *CloseBtn;

    void FormShow();
    void SureBtnClick();
    // The hint text for the super user's initial password.
    static QString hintText();
    // Whether the hint is due: the logged-in operator is the super user and
    // its stored password is still the initial one. Throws DbError.
    static bool hintDue();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QWidget *m_main;
    bool m_shown = false;
};
