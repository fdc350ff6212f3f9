#include "ground/toolicons.h"
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {
struct Look {
    const char *caption;
    const char *glyph;
    QRgb colour;
};
// Commands of the list screens; similar commands share a colour, no two
// commands of one toolbar share a character.
const Look kLooks[] = {
    {"新增", "新", 0x2e7d32},     {"修改", "改", 0x1f6fb5},     {"删除", "删", 0xc62828},
    {"查找", "查", 0xef6c00},     {"刷新", "刷", 0x00838f},     {"导出Excel", "出", 0x00796b},
    {"导出", "出", 0x00796b},     {"导入", "入", 0x5d4037},     {"到期提醒", "醒", 0xad1457},
    {"报表打印", "印", 0x455a64}, {"报表设计", "设", 0x6d5ba8}, {"关闭", "关", 0x616161},
    {"销假", "销", 0x2e7d32},     {"复职", "复", 0x2e7d32},     {"离职", "离", 0xc62828},
};
}

QIcon ToolIcons::tile(const QString &glyph, const QColor &colour)
{
    QIcon icon;
    for (int size : {32, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const double m = size / 16.0;
        QLinearGradient g(0, 0, 0, size);
        g.setColorAt(0, colour.lighter(125));
        g.setColorAt(1, colour);
        p.setPen(QPen(colour.darker(130), size / 32.0));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(m, m, size - 2 * m, size - 2 * m), size / 5.0, size / 5.0);
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        f.setPixelSize(qRound(size * 0.56));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph);
        p.end();
        icon.addPixmap(pm, QIcon::Normal);
    }
    return icon;
}

QString ToolIcons::glyphOf(const QString &caption)
{
    const QString c = caption.trimmed();
    for (const Look &l : kLooks)
        if (c == QString::fromUtf8(l.caption))
            return QString::fromUtf8(l.glyph);
    return c.left(1);
}

QIcon ToolIcons::forCaption(const QString &caption)
{
    const QString c = caption.trimmed();
    QColor colour(0x455a64);
    for (const Look &l : kLooks)
        if (c == QString::fromUtf8(l.caption))
            colour = QColor::fromRgb(l.colour);
    return tile(glyphOf(c), colour);
}
