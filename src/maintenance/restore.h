#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// Opens the restore screen modally (the caller checks "datarestore").
void OpenRestore(QWidget *parent);

// Restores the personnel database from a backup file, after a safety copy of
// the data as they are.
class Tfrmrestore : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmrestore(QWidget *parent = nullptr);

    QLineEdit *RestorePathEdt;
    QToolButton *SelectFileBtn;
    QLineEdit *Edttime;
    QProgressBar *ProgressBar1;
    QPushButton *SureBtn;
    QPushButton *CancelBtn;

    void FormShow();
    void SelectFileBtnClick();
    void EdttimeExit();
    void SureBtnClick();

    void reject() override;

    // What ends the program after a successful restore.
    class Ending {
    public:
        virtual ~Ending() = default;
        virtual void endApplication() = 0;
    };
    // Null: the program ends (tests count instead). Returns the one before.
    static Ending *setEnding(Ending *ending);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    bool m_busy = false;
};
