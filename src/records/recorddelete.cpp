// Deletion of personnel records and the seniority recalculation.
#include "data/rights.h"
#include "data/clock.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "records/recordlist.h"
#include "records/recordrules.h"
#include "records/records.h"
#include "ground/waitcursor.h"
#include <QCoreApplication>
#include <QProgressDialog>
#include <memory>

using namespace RecordRules;

// Deletes records from the main list after a rights check and a confirmation. It deletes several
// records when more than one row is selected; otherwise it uses the current row, falling back to
// the first selected row or row 0. Each record is keyed by its id and BID.
void DeleteSelectedRecords(QWidget *parent)
{
    DBGridEh *g = RecordList::list();
    if (!g || g->gridModel()->rowCount() == 0) {
        Msg::info(parent, QStringLiteral("提示"), QStringLiteral("没有要删除的员工档案数据！"));
        return;
    }
    if (!Rights::check(QStringLiteral("isdelete"), parent))
        return;
    GridModel *m = g->gridModel();
    QList<int> rows = g->selectedRows();
    const bool several = rows.size() > 1;
    if (!several) {
        int r = g->currentRow();
        if (r < 0)
            r = rows.isEmpty() ? 0 : rows.first();
        rows = {r};
    }
    QList<RecordKey> keys;
    for (int r : rows)
        keys << RecordKey{m->value(r, QStringLiteral("id")).toInt(), m->value(r, QStringLiteral("BID")).toString()};

    const QString question = several
        ? QStringLiteral("确实要删除这些选择的员工数据吗？  (共选择：%1人)\n\n系统会同时删除所有与该员工相关联的数据！").arg(keys.size())
        : QStringLiteral("删除员工档案数据，会同时删除所有与该员工相关联的数据！\n\n确实要删除编号为〖%1〗，姓名为《%2》的档案数据记录？")
              .arg(keys.first().bid, m->value(rows.first(), QStringLiteral("Name")).toString());
    if (!Msg::ask(parent, QStringLiteral("提示"), question))
        return;
    try {
        {
            WaitCursor wait;
            // Large selections show their progress; the window stays responsive.
            std::unique_ptr<QProgressDialog> bar;
            // Only selections of more than 500 records get a window-modal progress dialog; smaller
            // ones show just the wait cursor.
            if (keys.size() > 500) {
                bar = std::make_unique<QProgressDialog>(QStringLiteral("正在删除员工档案数据，请稍候..."), QString(), 0,
                                                        int(keys.size()), parent);
                bar->setWindowTitle(QStringLiteral("提示"));
                bar->setWindowModality(Qt::WindowModal);
                bar->setMinimumDuration(0);
                bar->setValue(0);
            }
            // The callback reports progress. The result is the index in keys of a record that was
            // not found, or negative when none was missing. Events are processed without user
            // input, so the window repaints but takes no clicks.
            const int missing = deleteRecordsChecked(keys, [&bar](int done, int) {
                if (bar)
                    bar->setValue(done);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
            // The progress dialog closes before any message box appears.
            bar.reset();
            if (missing >= 0) {
                if (several)
                    Msg::warn(parent, QStringLiteral("批量删除错误"),
                              QStringLiteral("所选择编号为：%1 的员工不存在，可能已被其它客户端删除！").arg(keys[missing].bid));
                else
                    Msg::warn(parent, QStringLiteral("提醒"),
                              QStringLiteral("准备删除的这个员工记录不存在，可能已经被其它客户端删除！"));
                // A missing record ends the deletion here, before the list is refreshed.
                return;
            }
        }
        // The inner block has ended, so the wait cursor is gone before the list refresh and the
        // success message.
        RecordList::refresh();
        Msg::info(parent, QStringLiteral("提示"),
                  several ? QStringLiteral("数据批量删除成功！") : QStringLiteral("员工档案记录删除成功！"));
    } catch (const DbError &e) {
        Msg::failure(parent, e.message());
    }
}

// Recalculates seniority as of today after the jisuangl right check and a confirmation. A DbError
// shows its message and skips both the success message and the list reload.
void RecalculateSeniority(QWidget *parent)
{
    if (!Rights::check(QStringLiteral("jisuangl"), parent))
        return;
    if (!Msg::ask(parent, QStringLiteral("提示"), QStringLiteral("确实要重新计算人员的工龄吗？")))
        return;
    try {
        WaitCursor wait;
        recalculateSeniority(Clock::today());
    } catch (const DbError &e) {
        Msg::failure(parent, e.message());
        return;
    }
    Msg::info(parent, QStringLiteral("提示"), QStringLiteral("已重新计算了各人员的工龄！"));
    RecordList::showAll();
}
