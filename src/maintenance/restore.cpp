/*
 * Runs the restore screen: the choice of a .bak file, the waiting time and the restore itself.
 * SureBtnClick checks the file, asks for confirmation and dumps the current data into a safety
 * file. It then hands the chosen file to RestoreDb::run with a progress callback and a callback
 * that is asked each time the waiting time runs out. While this runs, m_busy blocks a second
 * click, Cancel and closing the window. After success it stores the waiting time, emits restored,
 * and ends the program through the Ending set with setEnding, or emits ended when none is set;
 * OpenRestore connects both signals to the caller's callbacks.
 */
#include "maintenance/restore.h"
#include "ground/msgbox.h"
#include "ground/systemtext.h"
#include "ground/uiutil.h"
#include "data/hcdata.h"
#include "maintenance/backup.h"
#include "maintenance/dbtools.h"
#include "maintenance/restoredb.h"
#include "reference/settings.h"
#include "ground/waitcursor.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shared by every Tfrmrestore; it stays null until setEnding is called.
Tfrmrestore::Ending *g_ending = nullptr;
}

// Returns the previous Ending, so a caller can put it back afterwards.
Tfrmrestore::Ending *Tfrmrestore::setEnding(Ending *ending) { return std::exchange(g_ending, ending); }

Tfrmrestore::Tfrmrestore(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmrestore"));
    setWindowTitle(QStringLiteral("数据恢复"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto red = [this](const QString &text, const char *name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setStyleSheet(QStringLiteral("color: red;"));
        return l;
    };
    RestorePathEdt = new QLineEdit(this);
    RestorePathEdt->setObjectName(QStringLiteral("RestorePathEdt"));
    RestorePathEdt->setReadOnly(true);
    RestorePathEdt->setMinimumWidth(340);
    SelectFileBtn = new QToolButton(this);
    SelectFileBtn->setObjectName(QStringLiteral("SelectFileBtn"));
    SelectFileBtn->setText(QStringLiteral("..."));
    Edttime = new QLineEdit(QStringLiteral("30"), this);
    Edttime->setObjectName(QStringLiteral("Edttime"));
    // At most six digits, so toInt cannot overflow; an empty text is allowed while typing and
    // EdttimeExit fills it in.
    Edttime->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), Edttime));
    Edttime->setFixedWidth(60);
    UiUtil::selectAllOnClick(Edttime);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    SureBtn = new QPushButton(QStringLiteral("恢复(&R)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("请选择一个要恢复的数据库文件："), this));
    head->addWidget(red(QStringLiteral("数据恢复是不可逆的，请谨慎操作！！"), "WarnLabel"));
    head->addStretch();
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(RestorePathEdt, 1);
    fileRow->addWidget(SelectFileBtn);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("恢复所需时间："), this));
    timeRow->addWidget(Edttime);
    timeRow->addWidget(new QLabel(QStringLiteral("秒"), this));
    timeRow->addSpacing(12);
    timeRow->addWidget(red(QStringLiteral("提示：适当延长恢复时间可以提高恢复成功率"), "NoteLabel"));
    timeRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SureBtn);
    buttons->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addLayout(fileRow);
    lay->addLayout(timeRow);
    lay->addWidget(ProgressBar1);
    lay->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(SelectFileBtn, &QToolButton::clicked, this, &Tfrmrestore::SelectFileBtnClick);
    connect(Edttime, &QLineEdit::editingFinished, this, &Tfrmrestore::EdttimeExit);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmrestore::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

// Called from the constructor. It shows back2, or 30 when back2 is 0 or less; if the read fails,
// the box keeps "30" and the error is shown.
void Tfrmrestore::FormShow()
{
    try {
        Edttime->setText(QString::number(Backup::restoreSeconds(Settings::readLocal().back2)));
    } catch (const DbError &e) {
        Msg::failure(this, SystemText::explain(e.message(), TDM::localFilePath()));
    }
}

void Tfrmrestore::SelectFileBtnClick()
{
    const QString file = Dialogs::openFile(this, QString(), Backup::defaultFolder(),
                                           QStringLiteral("备份数据库文件(*.bak)"));
    // An empty result means the file dialog was cancelled, and the earlier path stays.
    if (!file.isEmpty())
        RestorePathEdt->setText(file);
}

void Tfrmrestore::EdttimeExit()
{
    if (Edttime->text().isEmpty())
        Edttime->setText(QStringLiteral("30"));
}

void Tfrmrestore::SureBtnClick()
{
    // Guards against a second run starting while one is still in progress.
    if (m_busy)
        return;
    const QString path = RestorePathEdt->text();
    const QString tip = QStringLiteral("提示");
    if (path.trimmed().isEmpty()) {
        Msg::warn(this, tip, QStringLiteral("选择要恢复的备份数据文件！"));
        return;
    }
    // The whole path is compared upper-cased, so any letter case of "DIzi" passes; the file's
    // content is checked next.
    if (!path.toUpper().contains(QLatin1String("DIZI"))) {
        Msg::error(this, tip, QStringLiteral("准备恢复的备份数据文件可能不合法，为了数据安全不能恢复！"));
        return;
    }
    // A file cut short would restore part of the data: refused before anything changes.
    QString why;
    if (!RestoreDb::checkFile(path, &why)) {
        Msg::error(this, tip, why);
        return;
    }
    // This name appears in the question; it is passed through freePath again just before the dump.
    QString safety = Backup::safetyPath(QDateTime::currentDateTime());
    const QString question = QStringLiteral("数据恢复会覆盖您当前的数据，数据恢复后请重新登陆软件！为\n"
                                            "保证您的数据安全，软件在恢复前将备份了一次数据，备份文件\n"
                                            "存放在：\n\n") +
                             safety;
    if (!Msg::ask(this, tip, question))
        return;
    // Fills an empty box with 30 first, so the value read here is never empty; restoreSeconds then
    // turns 0 into 30.
    EdttimeExit();
    const int seconds = Backup::restoreSeconds(Edttime->text().toInt());
    int back1 = 0;
    try {
        // back1 is the waiting time for the safety dump; back2, from the box, is the waiting time
        // for the restore.
        back1 = Settings::readLocal().back1;
    } catch (const DbError &) {
        // the default waiting time serves
    }

    // No return happens between here and the reset below, so every path enables the buttons again.
    m_busy = true;
    SureBtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    QString failure;
    {
        WaitCursor wait;
        QDir().mkpath(Backup::defaultFolder());
        // Another copy may have taken the name while the question was open.
        safety = Backup::freePath(safety);
        QString message;
        // makeDump drives the bar for the dump; its range is then set to 0..1000 for the restore.
        if (!Backup::makeDump(safety, Backup::dumpSeconds(back1), ProgressBar1, &message)) {
            failure = QStringLiteral("恢复前备份当前数据失败，没有恢复任何数据！\n\n") + message;
        } else {
            ProgressBar1->setRange(0, 1000);
            ProgressBar1->setValue(0);
            ProgressBar1->setFormat(QStringLiteral("%p%"));
            auto progress = [this](qint64 done, qint64 total) {
                // Per mille of the total, for example 250 MB done of 1000 MB gives 250, that is
                // 25%. An unknown total of 0 leaves the bar where it is, and qMin caps the value
                // at 1000.
                if (total > 0)
                    ProgressBar1->setValue(int(qMin<qint64>(1000, done * 1000 / total)));
            };
            // The time box only warns: the operator may wait longer or stop,
            // and stopping leaves the data as they were.
            auto waitLonger = [this, seconds, waited = 0]() mutable {
                // waited lives on in the lambda across calls, so with 30 seconds the first
                // question says 30 and the second says 60.
                waited += seconds;
                return Msg::ask(this, QStringLiteral("提示"),
                                QStringLiteral("数据恢复已进行了%1秒，还没有完成。\n\n"
                                               "在恢复完成之前，当前数据不会有任何改变。是否继续等待？\n"
                                               "（选择“否”将停止恢复，当前数据保持不变。）")
                                    .arg(waited));
            };
            const RestoreDb::Outcome r = RestoreDb::run(path, seconds, progress, waitLonger);
            if (!r.ok) {
                QString why;
                // Timed out means the operator chose to stop; unchanged marks a failure that left
                // the data as they were; any other failure shows RestoreDb's text as it stands.
                // The safety path is appended in every case.
                if (r.timedOut)
                    why = QStringLiteral("数据恢复没有在规定时间内完成，已停止恢复，当前数据没有任何改变！\n"
                                         "请适当延长恢复所需时间后再试。");
                else if (r.unchanged)
                    why = QStringLiteral("数据恢复失败，当前数据没有任何改变！\n\n") + r.error;
                else
                    why = r.error;
                failure = why + QStringLiteral("\n\n恢复前的数据已备份在：\n") + safety;
            }
        }
    }
    m_busy = false;
    SureBtn->setEnabled(true);
    CancelBtn->setEnabled(true);
    if (!failure.isEmpty()) {
        ProgressBar1->setVisible(false);
        Msg::failure(this, failure);
        return;
    }
    try {
        Settings::Local l = Settings::readLocal();
        // Stored only after success and taken as typed, so "0" is stored as 0 and shows as 30 the
        // next time the screen opens.
        l.back2 = Edttime->text().toInt();
        Settings::writeLocal(l);
    } catch (const DbError &e) {
        Msg::failure(this, SystemText::explain(e.message(), TDM::localFilePath()));
    }
    // 1000 is the top of the range set above, so the bar shows full.
    ProgressBar1->setValue(1000);
    // The lists show the restored data until the program ends.
    emit restored();
    Msg::info(this, tip, QStringLiteral("数据恢复成功，请重新登陆软件！"));
    // The dialog is accepted before the program is ended or ended is emitted.
    accept();
    if (g_ending)
        g_ending->endApplication();
    else
        emit ended();
}

void Tfrmrestore::reject()
{
    // Cancel and Escape both come here, and both are ignored while a run is busy.
    if (!m_busy)
        QDialog::reject();
}

void Tfrmrestore::closeEvent(QCloseEvent *e)
{
    // Closing from the window frame is refused while a run is busy.
    if (m_busy)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void OpenRestore(QWidget *parent, const std::function<void()> &refresh, const std::function<void()> &end)
{
    // The dialog lives on the stack and is the context of both connections, so they go away with
    // it; a callback that is not set is not connected.
    Tfrmrestore frm(parent);
    if (refresh)
        QObject::connect(&frm, &Tfrmrestore::restored, &frm, refresh);
    if (end)
        QObject::connect(&frm, &Tfrmrestore::ended, &frm, end);
    frm.exec();
}
