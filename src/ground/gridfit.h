#pragma once
// List columns wide enough for what they show: a column narrower than the
// values of its first rows (dates, amounts, names) is widened; long texts are
// not followed beyond a sensible width, and no column is made narrower.
class QTableView;

namespace GridFit {
// Widens the columns now.
void widen(QTableView *view);
// Widens them after every load of the view's rows.
void keepWide(QTableView *view);
// The widest a column is made for its values.
constexpr int kMaxWidth = 280;
}
