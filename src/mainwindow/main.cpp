/*
 * A main window whose central widget is the personnel grid. ShowRecords runs a query with bound
 * values through DM, loads the result into the grid, and remembers both so RefreshList can run the
 * same query again. frmMain points at the live window while it exists.
 */
#include "mainwindow/main.h"
#include "app/dbgrid.h"
#include "app/msgbox.h"
#include "data/hcdata.h"

TfrmMain *frmMain = nullptr;

QString TfrmMain::caption() { return QStringLiteral("衡川人事档案管理系统  V4.1 网络版"); }

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(caption());
    m_grid = new DBGridEh(this);
    m_grid->setObjectName(QStringLiteral("DBGridEH"));
    setCentralWidget(m_grid->container());
    frmMain = this;
}

TfrmMain::~TfrmMain()
{
    // The global is cleared only when it still points at this window.
    if (frmMain == this)
        frmMain = nullptr;
}

DBGridEh *TfrmMain::grid() const { return m_grid; }

void TfrmMain::ShowRecords(const QString &sql, const QVariantList &binds)
{
    m_lastSql = sql;
    m_lastBinds = binds;
    try {
        WaitCursor wait;
        QSqlQuery q = DM->run(sql, binds);
        m_grid->loadQuery(q);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    UpdateHeadCount();
}

void TfrmMain::ShowAll() { ShowRecords(QStringLiteral("select * from baseinfo where sflz=0 order by id")); }

void TfrmMain::RefreshList()
{
    // Before any selection has run, a refresh shows all active records.
    if (m_lastSql.isEmpty())
        ShowAll();
    else
        ShowRecords(m_lastSql, m_lastBinds);
}

void TfrmMain::AfterRecordSaved(const QString &) { RefreshList(); }
void TfrmMain::UpdateHeadCount() {}

QString TfrmMain::currentKey() const { return m_grid->currentValue(QStringLiteral("BID")).toString(); }

QStringList TfrmMain::selectedKeys() const
{
    QStringList keys;
    for (int r : m_grid->selectedRows())
        keys << m_grid->gridModel()->value(r, QStringLiteral("BID")).toString();
    return keys;
}

void TfrmMain::ReloadTree() {}
