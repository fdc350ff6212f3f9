#include "ground/gridfit.h"
#include "ground/textwidth.h"
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Rows looked at: enough for the usual values, few enough for long lists.
constexpr int kSampleRows = 200;
// Room for the cell's margins.
constexpr int kCellPad = 16;
// Values measured per column, of those nearly as long as its longest.
constexpr int kMeasured = 12;

// A text's width guessed from its characters, wide (CJK) ones counted twice:
// only the values that may be the widest are measured.
int roughWidth(const QString &t)
{
    int w = 0;
    for (const QChar c : t)
        w += c.unicode() >= 0x1100 ? 2 : 1;
    return w;
}
}

void GridFit::widen(QTableView *view)
{
    QAbstractItemModel *m = view->model();
    if (!m)
        return;
    QHeaderView *h = view->horizontalHeader();
    TextWidth &cell = TextWidth::of(view->font());
    const int rows = qMin(m->rowCount(), kSampleRows);
    std::vector<std::pair<int, QString>> values;
    values.reserve(size_t(rows));
    for (int c = 0; c < m->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        values.clear();
        int widest = 0;
        for (int r = 0; r < rows; ++r) {
            QString t = m->index(r, c).data().toString();
            if (t.isEmpty())
                continue;
            const int rough = roughWidth(t);
            widest = qMax(widest, rough);
            values.emplace_back(rough, std::move(t));
        }
        // A proportional font: a value a little shorter may still be wider.
        const auto byRough = [](const auto &a, const auto &b) { return a.first > b.first; };
        const size_t measured = qMin(values.size(), size_t(kMeasured));
        std::partial_sort(values.begin(), values.begin() + qsizetype(measured), values.end(), byRough);
        int need = 0;
        for (size_t i = 0; i < measured && values[i].first * 4 >= widest * 3; ++i)
            need = qMax(need, cell.width(values[i].second) + kCellPad);
        need = qMin(need, kMaxWidth);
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
