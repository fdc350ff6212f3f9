/*
 * Handles the data initialisation and the repair of the local temporary database, each behind a
 * question. RunDataInitialisation first runs TfrmDataInitConfirm, whose 是 button is enabled only
 * while confirms accepts the typed text. It then dumps the current data into a new file in the
 * default backup folder. Only when that dump succeeded does it call DataInit::run to empty the
 * tables, and the backup's path is added to the final message on success and on failure.
 * RepairTempFile checks that the local file exists, reads one of its tables and compacts it,
 * turning a database error into a message.
 */
#include "maintenance/datainit.h"
#include "ground/systemtext.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "maintenance/backup.h"
#include "reference/settings.h"
#include "ground/waitcursor.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// m_company is trimmed once here, so the hint and every confirms check use the same name.
TfrmDataInitConfirm::TfrmDataInitConfirm(const QString &company, QWidget *parent)
    : QDialog(parent), m_company(company.trimmed())
{
    setObjectName(QStringLiteral("frmDataInitConfirm"));
    setWindowTitle(QStringLiteral("提示"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto *question = new QLabel(QStringLiteral("数据库初始化后，将删除所有人员相关资料信息！\n\n但保留基本设置信息！是否确认？"), this);
    question->setObjectName(QStringLiteral("QuestionLabel"));
    question->setTextFormat(Qt::PlainText);
    // With no company name, whether it is empty or could not be read, the hint offers only the
    // fixed phrase, which matches confirms: it ignores an empty company.
    const QString how = m_company.isEmpty()
                            ? QStringLiteral("请输入“确认删除”后按“是”继续：")
                            : QStringLiteral("请输入单位名称“%1”或“确认删除”后按“是”继续：").arg(m_company);
    auto *hint = new QLabel(how, this);
    hint->setObjectName(QStringLiteral("HintLabel"));
    hint->setTextFormat(Qt::PlainText);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    ConfirmEdt = new QLineEdit(this);
    ConfirmEdt->setObjectName(QStringLiteral("ConfirmEdt"));
    YesBtn = new QPushButton(QStringLiteral("是(&Y)"), this);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    NoBtn = new QPushButton(QStringLiteral("否(&N)"), this);
    NoBtn->setObjectName(QStringLiteral("NoBtn"));
    // 是 starts disabled and 否 is the default, so Enter in the empty edit answers No; the
    // textChanged handler below switches all three.
    YesBtn->setEnabled(false);
    YesBtn->setAutoDefault(false);
    NoBtn->setDefault(true);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(question, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(YesBtn);
    buttons->addWidget(NoBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(hint);
    lay->addWidget(ConfirmEdt);
    lay->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(ConfirmEdt, &QLineEdit::textChanged, this, [this](const QString &typed) {
        const bool ok = confirms(typed, m_company);
        YesBtn->setEnabled(ok);
        // Enter goes on only once the text is right.
        YesBtn->setDefault(ok);
        NoBtn->setDefault(!ok);
    });
    connect(YesBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(NoBtn, &QPushButton::clicked, this, &QDialog::reject);
    ConfirmEdt->setFocus();
}

// Both texts are trimmed and compared exactly. For example, "  确认删除 " passes for any company, and
// a company of only spaces counts as none, so an empty or blank entry never matches it.
bool TfrmDataInitConfirm::confirms(const QString &typed, const QString &company)
{
    const QString t = typed.trimmed();
    return t == QStringLiteral("确认删除") || (!company.trimmed().isEmpty() && t == company.trimmed());
}

void RunDataInitialisation(QWidget *parent, const std::function<void()> &refreshList)
{
    const QString tip = QStringLiteral("提示");
    QString company;
    // A failed read leaves company empty, and then only the fixed phrase confirms.
    try {
        company = Settings::companyName();
    } catch (const DbError &) {
        // "确认删除" serves
    }
    {
        // The dialog lives only inside this block; a rejection or a close returns before any file
        // is written.
        TfrmDataInitConfirm confirm(company, parent);
        if (confirm.exec() != QDialog::Accepted)
            return;
    }
    // The data as they are, in a file of its own, before anything is deleted.
    QDir().mkpath(Backup::defaultFolder());
    // The name carries the current time to the second and ends in "_init.bak". freePath picks a
    // "_2", "_3" … variant when that file exists already, so an earlier initialisation backup is
    // never overwritten.
    const QString file = Backup::freePath(Backup::inFolder(
        Backup::defaultFolder(),
        QStringLiteral("DIzi") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
            QStringLiteral("_init.bak")));
    const QString kept = QStringLiteral("\n\n初始化前的数据已备份在：\n") + file;
    int back1 = 0;
    try {
        // back1 is passed on as the dump's waiting time; 0 or less means the default.
        back1 = Settings::readLocal().back1;
    } catch (const DbError &) {
        // the default waiting time serves
    }
    // -1 is DataInit::run's value for success; any other value is an index into DataInit::steps().
    int failed = -1;
    {
        WaitCursor wait;
        QString message;
        // A failed dump returns before DataInit::run, so no table is touched.
        if (!Backup::dumpShowingProgress(parent, QStringLiteral("数据初始化"),
                                         QStringLiteral("正在备份初始化前的数据，请稍候..."), file, back1, &message)) {
            Msg::failure(parent, QStringLiteral("初始化前备份当前数据失败，没有删除任何数据！\n\n") + message);
            return;
        }
        failed = DataInit::run();
    }
    // The failed step's message names the table whose deletion failed; the tables before it in the
    // list are already empty by then.
    if (failed >= 0) {
        Msg::error(parent, tip, DataInit::steps()[failed].message + kept);
        return;
    }
    Msg::info(parent, tip, QStringLiteral("数据初始化成功！") + kept);
    // The list is refreshed only after success, and only when a callback was given.
    if (refreshList)
        refreshList();
}

bool RepairTempFile(QWidget *parent)
{
    // Answering No returns false without any message.
    if (!Msg::ask(parent, QStringLiteral("提示"), QStringLiteral("确实要修复软件的临时文件吗？")))
        return false;
    QString failure;
    {
        WaitCursor wait;
        // Opening a missing file would create an empty one in its place.
        if (!QFileInfo::exists(TDM::localFilePath())) {
            failure = QStringLiteral("没有找到临时数据库文件，请重新安装软件解决！");
        } else {
            try {
                TempDb t;
                {
                    // The select is finished and its query destroyed in this block, so no
                    // statement of t is still open when VACUUM runs.
                    QSqlQuery q = t.run(QStringLiteral("select * from baseset"));
                    q.finish();
                }
                t.run(QStringLiteral("VACUUM;"));
            } catch (const DbError &e) {
                // The database error is explained together with the local file's path, as for the
                // other local-file failures.
                failure = SystemText::explain(e.message(), TDM::localFilePath());
            }
        }
    }
    if (!failure.isEmpty()) {
        Msg::failure(parent, failure);
        return false;
    }
    Msg::info(parent, QStringLiteral("提示"), QStringLiteral("临时文件修复成功！"));
    return true;
}
