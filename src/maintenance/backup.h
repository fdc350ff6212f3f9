#pragma once
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include "ground/msgbox.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// Backup files, the backup screen, the automatic backup and the backup offer at exit.
namespace Backup {
// The program folder's "backup/".
QString defaultFolder();
// "DIzi" + yyyymmdd + ".bak".
QString fileName(const QDate &day);
// "DIzi" + yyyymmdd_hhmmss + "_bak.bak": the copy made before a restore.
QString safetyFileName(const QDateTime &now);
// file, or when it exists already, the first free name with "_2", "_3" ...
// before the suffix: a copy kept until the clerk deletes it is never overwritten.
QString freePath(const QString &file);
// The safety copy made before a restore: a file of its own in the default folder.
QString safetyPath(const QDateTime &now);
// folder + name, with a separator between them when the folder has none at its end.
QString inFolder(const QString &folder, const QString &name);
// The waiting times of the workstation row: back1 / back2 when above 0, else 6 / 30.
int dumpSeconds(int back1);
int restoreSeconds(int back2);

// A check of the backup screen that failed: its message and where the focus goes.
struct Refusal {
    enum Focus { None, FolderButton, TimeBox };
    QString title;
    QString text;  // empty: every check passed
    Msg::Icon icon = Msg::Icon::Information;
    Focus focus = None;
};
// The checks of "备份(&S)" in their order.
Refusal check(const QString &folder, const QString &seconds);

// Dumps the personnel database into file, showing progress on bar (may be
// null). After `seconds` (<= 0: the default) the operator is asked whether to
// wait longer, again after each such time. False with the message to show.
bool makeDump(const QString &file, int seconds, QProgressBar *bar, QString *message);
// makeDump in a progress window of its own (title, label), for a backup
// that runs without a screen.
bool dumpShowingProgress(QWidget *parent, const QString &title, const QString &label, const QString &file, int seconds,
                         QString *message);
}

// Opens the backup screen modally (the caller checks "databuckup").
void OpenBackup(QWidget *parent);
// The automatic backup into folder, agreed to at exit; a failure is shown.
// True when the backup file was written.
bool Data_BackUP(QWidget *parent, const QString &folder);
// After the exit question was answered Yes: offers the backup when the
// workstation row asks for it.
void OfferBackupAtExit(QWidget *parent);

class Tfrmbackup : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbackup(QWidget *parent = nullptr);

    QLineEdit *BackPathEdt;
    QToolButton *SelectPathBtn;
    QLineEdit *Edttime;
    QLabel *NoteLabel;
    QProgressBar *ProgressBar1;
    QPushButton *SureBtn;
    QPushButton *CancelBtn;

    void FormShow();
    void SelectPathBtnClick();
    void EdttimeExit();
    void SureBtnClick();
    // The folder as the button takes it from the folder dialog.
    static QString folderText(const QString &chosen);

    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    bool m_busy = false;
};
