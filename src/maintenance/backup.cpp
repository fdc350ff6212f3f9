/*
 * Backs up the database to a dump file named by the day: from the backup dialog, on request, or
 * offered at exit. Backup holds the rules (file names, free paths, folder checks, default waiting
 * times) and makeDump. makeDump runs DbTools::dump with two callbacks: one moves a progress bar,
 * the other asks whether to keep waiting. Tfrmbackup checks the folder and time, runs the dump
 * while refusing to close, and stores both in the local settings only after success. Data_BackUP
 * and OfferBackupAtExit reuse the same dump under a modal progress dialog.
 */
#include "maintenance/backup.h"
#include "data/clock.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "ground/systemtext.h"
#include "ground/uiutil.h"
#include "data/hcdata.h"
#include "maintenance/dbtools.h"
#include "reference/settings.h"
#include "ground/waitcursor.h"
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

QString Backup::defaultFolder() { return AppPaths::file(QStringLiteral("backup/")); }

QString Backup::fileName(const QDate &day)
{
    // One name per day: the date is written as eight digits, year then month then day, so backups
    // made on the same day share a name.
    return QStringLiteral("DIzi") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bak");
}

QString Backup::safetyFileName(const QDateTime &now)
{
    // Safety names add the time down to the second and a distinct suffix, so they never equal a
    // daily name.
    return QStringLiteral("DIzi") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral("_bak.bak");
}

QString Backup::freePath(const QString &file)
{
    if (!QFileInfo::exists(file))
        return file;
    const QFileInfo fi(file);
    // Tries name_2, name_3, ... in the same folder until one is free, keeping the suffix. Example:
    // if "a.bak" exists, "a_2.bak" is tried next.
    for (int n = 2;; ++n) {
        const QString next = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('_') +
                             QString::number(n) + QLatin1Char('.') + fi.suffix();
        if (!QFileInfo::exists(next))
            return next;
    }
}

QString Backup::safetyPath(const QDateTime &now)
{
    return freePath(inFolder(defaultFolder(), safetyFileName(now)));
}

QString Backup::inFolder(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Zero or negative stored values mean the time was not set. They give 6 seconds for a dump and 30
// for a restore.
int Backup::dumpSeconds(int back1) { return back1 > 0 ? back1 : 6; }
int Backup::restoreSeconds(int back2) { return back2 > 0 ? back2 : 30; }

// The checks run in order and the first failure is returned. A Refusal with empty text means the
// folder and time may be used.
Backup::Refusal Backup::check(const QString &folderText, const QString &seconds)
{
    const QString folder = folderText.trimmed();
    const QString tip = QStringLiteral("提示"), warn = QStringLiteral("警告");
    if (folder.isEmpty())
        return {tip, QStringLiteral("请选择数据备份路径！"), Msg::Icon::Information, Refusal::FolderButton};
    if (seconds.trimmed().isEmpty())
        return {tip, QStringLiteral("请填写备份所需时间！"), Msg::Icon::Information, Refusal::TimeBox};
    // A trimmed path of two characters or fewer is refused before the folder's existence is
    // checked.
    if (folder.size() <= 2)
        return {tip, QStringLiteral("备份路径不合法，请重新选择！"), Msg::Icon::Warning, Refusal::FolderButton};
    if (!QDir(folder).exists())
        return {QStringLiteral("请检查"), QStringLiteral("存放备份文件的目标文件夹不存在，请重新选择！"), Msg::Icon::Warning,
                Refusal::FolderButton};
    // Paths with quotes or spaces are refused with no control to focus.
    if (folder.contains(QLatin1Char('\'')))
        return {warn, QStringLiteral("所选的备份路径中存在引号，可能会无法备份，请另选备份路径！"), Msg::Icon::Warning,
                Refusal::None};
    if (folder.contains(QLatin1Char(' ')))
        return {warn, QStringLiteral("所选的备份路径中存在空格，可能会无法备份，请另选备份路径！"), Msg::Icon::Error,
                Refusal::None};
    return {};
}

namespace {
// Converts bytes to megabytes with one decimal: 5,242,880 bytes gives "5.0".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); }

void showMessage(QWidget *parent, const QString &title, const QString &text, Msg::Icon icon)
{
    switch (icon) {
    case Msg::Icon::Warning: Msg::warn(parent, title, text); break;
    case Msg::Icon::Error: Msg::error(parent, title, text); break;
    default: Msg::info(parent, title, text); break;
    }
}
}

bool Backup::makeDump(const QString &file, int seconds, QProgressBar *bar, QString *message)
{
    const int limit = dumpSeconds(seconds);
    // The time box only warns: the operator may wait longer or stop; a
    // stopped dump leaves no file and an earlier one of that name as it was.
    auto waitLonger = [bar, limit, waited = 0]() mutable {
        // Each call adds one more limit period to waited. With a 6-second limit the first question
        // reports 6 seconds and the second 12.
        waited += limit;
        return Msg::ask(bar ? bar->window() : nullptr, QStringLiteral("提示"),
                        QStringLiteral("数据备份已进行了%1秒，还没有完成。是否继续等待？\n"
                                       "（选择“否”将停止备份，不会留下不完整的备份文件。）")
                            .arg(waited));
    };
    auto progress = [bar](qint64 done, qint64 total) {
        if (!bar)
            return;
        // The size of the tables is only an estimate of the file's size.
        if (total > 0) {
            bar->setRange(0, 1000);
            // The bar is capped at 990 of 1000 because the total is an estimate. 50 MB written of
            // an estimated 40 MB still shows 99%; the caller fills the bar only after success.
            bar->setValue(int(qMin<qint64>(990, done * 1000 / total)));
        } else {
            // With no estimated total, a 0,0 range makes the bar a busy indicator.
            bar->setRange(0, 0);
        }
        bar->setFormat(QStringLiteral("已写入 %1 MB").arg(megabytes(done)));
    };
    const DbTools::Result r = DbTools::dump(DbTools::current(), file, limit, progress, waitLonger);
    if (r.ok)
        return true;
    // A timeout gets its own advice to allow more time; any other failure shows the tool's error
    // text after a heading.
    if (r.timedOut)
        *message = QStringLiteral("数据备份没有在规定时间内完成，已停止备份，没有写入备份文件！\n请适当延长备份所需时间后再试。");
    else
        *message = QStringLiteral("数据备份失败！\n\n") + r.error;
    return false;
}

bool Backup::dumpShowingProgress(QWidget *parent, const QString &title, const QString &label, const QString &file,
                                 int seconds, QString *message)
{
    // The range 0 to 1000 matches the one makeDump sets. setCancelButton(nullptr) removes the
    // cancel button, so the dump cannot be stopped from this dialog.
    QProgressDialog progress(label, QString(), 0, 1000, parent);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    // A zero minimum duration and the explicit show make the dialog appear before the dump begins.
    progress.setMinimumDuration(0);
    auto *bar = new QProgressBar(&progress);
    progress.setBar(bar);
    progress.setCancelButton(nullptr);
    progress.show();
    return makeDump(file, seconds, bar, message);
}

// --- backup screen -------------------------------------------------------------------

Tfrmbackup::Tfrmbackup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmbackup"));
    setWindowTitle(QStringLiteral("数据备份"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    BackPathEdt = new QLineEdit(this);
    BackPathEdt->setObjectName(QStringLiteral("BackPathEdt"));
    // The path is read-only: it changes only through the folder chooser, which adds the trailing
    // separator.
    BackPathEdt->setReadOnly(true);
    BackPathEdt->setMinimumWidth(300);
    SelectPathBtn = new QToolButton(this);
    SelectPathBtn->setObjectName(QStringLiteral("SelectPathBtn"));
    SelectPathBtn->setText(QStringLiteral("..."));
    SelectPathBtn->setToolTip(QStringLiteral("选择备份数据存放位置"));
    Edttime = new QLineEdit(QStringLiteral("6"), this);
    Edttime->setObjectName(QStringLiteral("Edttime"));
    // Accepts up to six digits, and an empty box while typing. EdttimeExit restores 6 when the box
    // is left empty.
    Edttime->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), Edttime));
    Edttime->setFixedWidth(60);
    UiUtil::selectAllOnClick(Edttime);
    NoteLabel = new QLabel(QStringLiteral("提示：适当延长备份时间可以提高备份成功率"), this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setStyleSheet(QStringLiteral("color: red;"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    SureBtn = new QPushButton(QStringLiteral("备份(&S)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("备份路径："), this), 0, 0);
    g->addWidget(BackPathEdt, 0, 1);
    g->addWidget(SelectPathBtn, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("备份所需时间："), this), 1, 0);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(Edttime);
    timeRow->addWidget(new QLabel(QStringLiteral("秒"), this));
    timeRow->addSpacing(12);
    timeRow->addWidget(NoteLabel);
    timeRow->addStretch();
    g->addLayout(timeRow, 1, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SureBtn);
    buttons->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(g);
    lay->addWidget(ProgressBar1);
    lay->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(SelectPathBtn, &QToolButton::clicked, this, &Tfrmbackup::SelectPathBtnClick);
    connect(Edttime, &QLineEdit::editingFinished, this, &Tfrmbackup::EdttimeExit);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmbackup::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The fields are filled from the local settings as soon as the dialog is built.
    FormShow();
}

void Tfrmbackup::FormShow()
{
    try {
        const Settings::Local l = Settings::readLocal();
        // The default folder is shown when the settings do not exist, hold the unset marker, or
        // hold an empty path.
        BackPathEdt->setText(!l.exists || l.BackPath == Settings::notSet() || l.BackPath.isEmpty()
                                 ? Backup::defaultFolder()
                                 : l.BackPath);
        Edttime->setText(QString::number(Backup::dumpSeconds(l.back1)));
    } catch (const DbError &e) {
        // If the settings cannot be read, the default folder is shown and the time box keeps its
        // initial 6.
        BackPathEdt->setText(Backup::defaultFolder());
        Msg::failure(this, SystemText::explain(e.message(), TDM::localFilePath()));
    }
}

QString Tfrmbackup::folderText(const QString &chosen)
{
    // A folder whose path already ends in the separator (the root) is taken as it is.
    return chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
}

void Tfrmbackup::SelectPathBtnClick()
{
    const QString dir = Dialogs::folder(this, QStringLiteral("选择备份路径"), BackPathEdt->text());
    if (!dir.isEmpty())
        BackPathEdt->setText(folderText(dir));
}

void Tfrmbackup::EdttimeExit()
{
    if (Edttime->text().isEmpty())
        Edttime->setText(QStringLiteral("6"));
}

void Tfrmbackup::SureBtnClick()
{
    // Stops a second backup from starting while one is running.
    if (m_busy)
        return;
    const QString folder = BackPathEdt->text();
    const Backup::Refusal refusal = Backup::check(folder, Edttime->text());
    if (!refusal.text.isEmpty()) {
        showMessage(this, refusal.title, refusal.text, refusal.icon);
        if (refusal.focus == Backup::Refusal::FolderButton)
            SelectPathBtn->setFocus();
        else if (refusal.focus == Backup::Refusal::TimeBox)
            Edttime->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("提示"), QStringLiteral("确实要开始备份数据吗？")))
        return;
    const QString file = Backup::inFolder(folder, Backup::fileName(Clock::today()));
    // check has already rejected an empty box. A value of 0 becomes 6 seconds through dumpSeconds.
    const int seconds = Edttime->text().toInt();
    // While m_busy is set, reject and closeEvent refuse to close the dialog.
    m_busy = true;
    SureBtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    QString message;
    const bool ok = Backup::makeDump(file, seconds, ProgressBar1, &message);
    m_busy = false;
    SureBtn->setEnabled(true);
    CancelBtn->setEnabled(true);
    if (!ok) {
        ProgressBar1->setVisible(false);
        Msg::failure(this, message);
        return;
    }
    // The folder and time are saved only after a successful dump. If saving fails, that failure is
    // reported, but the backup still counts as made.
    try {
        Settings::Local l = Settings::readLocal();
        l.BackPath = folder;
        l.back1 = seconds;
        Settings::writeLocal(l);
    } catch (const DbError &e) {
        Msg::failure(this, SystemText::explain(e.message(), TDM::localFilePath()));
    }
    // makeDump stops the bar at 990, so it is filled here once the dump has succeeded.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(1000);
    Msg::info(this, QStringLiteral("提示"),
              QStringLiteral("数据已在本地电脑中已成功备份为\n\n〖") + file + QStringLiteral("〗文件！"));
    accept();
}

void Tfrmbackup::reject()
{
    // Escape, the Cancel button and reject calls are all ignored during a dump.
    if (!m_busy)
        QDialog::reject();
}

void Tfrmbackup::closeEvent(QCloseEvent *e)
{
    if (m_busy)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void OpenBackup(QWidget *parent)
{
    Tfrmbackup frm(parent);
    frm.exec();
}

// --- automatic backup and the offer at exit ------------------------------------------

bool Data_BackUP(QWidget *parent, const QString &folder)
{
    QString message;
    bool ok = false;
    {
        // The wait cursor lives in this inner block, so it is restored before any failure message
        // is shown.
        WaitCursor wait;
        int back1 = 0;
        try {
            // If the settings cannot be read, back1 stays 0, which gives the 6-second default.
            back1 = Settings::readLocal().back1;
        } catch (const DbError &) {
            // the default waiting time serves
        }
        // Only the default folder is created when missing. Any other folder must already exist.
        if (QDir::cleanPath(folder) == QDir::cleanPath(Backup::defaultFolder()))
            QDir().mkpath(folder);
        const QString file = Backup::inFolder(folder, Backup::fileName(Clock::today()));
        ok = Backup::dumpShowingProgress(parent, QStringLiteral("数据备份"), QStringLiteral("正在备份数据，请稍候..."), file,
                                         back1, &message);
    }
    if (!ok)
        Msg::failure(parent, message);
    return ok;
}

void OfferBackupAtExit(QWidget *parent)
{
    Settings::Local l;
    try {
        l = Settings::readLocal();
    } catch (const DbError &e) {
        Msg::failure(parent, SystemText::explain(e.message(), TDM::localFilePath()));
        return;
    }
    // With the exit option off, nothing is offered.
    if (!l.IsExit)
        return;
    const QString stored = l.BackPath.trimmed();
    // The unset marker and blank paths are tested after trimming; any other path is used as
    // stored.
    const QString folder = stored == Settings::notSet() || stored.isEmpty() ? Backup::defaultFolder() : l.BackPath;
    const QString text = QStringLiteral("您确实要备份数据吗？备份数据将存放\n\n在〖") + folder + QStringLiteral("〗中！");
    // Declining the question skips the backup and returns quietly.
    if (Msg::ask(parent, QStringLiteral("提示"), text))
        Data_BackUP(parent, folder);
}
