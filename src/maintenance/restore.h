#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// Opens the restore screen modally (the caller checks "datarestore"). After a
// restore, refresh shows the restored data and end ends the program.
void OpenRestore(QWidget *parent, const std::function<void()> &refresh, const std::function<void()> &end);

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

    // What ends the program after a successful restore (tests count instead);
    // unset, ended() is emitted.
    class Ending {
    public:
        virtual ~Ending() = default;
        virtual void endApplication() = 0;
    };
    // Returns the one before.
    static Ending *setEnding(Ending *ending);

signals:
    // After a successful restore: the lists are to show the restored data.
    void restored();
    // Then the program is to end.
    void ended();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    bool m_busy = false;
};
