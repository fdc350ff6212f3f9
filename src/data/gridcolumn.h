#pragma once
// A column of a list grid as it is defined (and stored in fieldshow), and
// where the grid shows it.
#include <QString>
#include <Qt>

struct GridColumn {
    QString field;
    QString title;
    int width = 80;
    bool visible = true;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// A visible column as placed: its width and its position, counted over all
// columns (hidden ones too).
struct ColumnPlace {
    QString field;
    int width = 0;
    int position = 0;
};
