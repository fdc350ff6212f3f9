#include "ground/gridfit.h"
#include "ground/textwidth.h"
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>

namespace {
// Rows looked at: enough for the usual values, few enough for long lists.
constexpr int kSampleRows = 200;
// Room for the cell's margins.
constexpr int kCellPad = 16;
}

void GridFit::widen(QTableView *view)
{
    QAbstractItemModel *m = view->model();
    if (!m)
        return;
    QHeaderView *h = view->horizontalHeader();
    // Every value measured: a width is its characters' kept advances.
    TextWidth &cell = TextWidth::of(view->font());
    const int rows = qMin(m->rowCount(), kSampleRows);
    for (int c = 0; c < m->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        int widest = 0;
        for (int r = 0; r < rows && widest < kMaxWidth; ++r) {
            const QString t = m->index(r, c).data().toString();
            if (!t.isEmpty())
                widest = qMax(widest, cell.width(t) + kCellPad);
        }
        const int need = qMin(widest, kMaxWidth);
        if (h->sectionSize(c) < need)
            h->resizeSection(c, need);
    }
}

void GridFit::keepWide(QTableView *view)
{
    QAbstractItemModel *m = view->model();
    if (!m)
        return;
    // After the load is done: a new column set sets its own widths first.
    QPointer<QTableView> guard(view);
    auto later = [guard] {
        QTimer::singleShot(0, guard, [guard] {
            if (guard)
                widen(guard);
        });
    };
    QObject::connect(m, &QAbstractItemModel::modelReset, view, later);
    // Rows added past the sample (a long list arriving in blocks) change nothing.
    QObject::connect(m, &QAbstractItemModel::rowsInserted, view,
                     [later](const QModelIndex &, int first, int) {
                         if (first < kSampleRows)
                             later();
                     });
}
