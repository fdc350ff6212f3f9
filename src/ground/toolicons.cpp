/*
 * Draws toolbar icons as coloured rounded tiles, each carrying one character. A caption is trimmed
 * and looked up in a fixed table for its character and colour. A caption not in the table gets its
 * first character on a default colour. Each icon owns a TileEngine. The engine paints a pixmap
 * only when a size is first requested and keeps it by side length and disabled state, so later
 * paints reuse it.
 */
#include "ground/toolicons.h"
#include <QApplication>
#include <QFont>
#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <utility>

namespace {
// caption is matched exactly against the trimmed caption; glyph is the character drawn; colour is
// a 0xRRGGBB value.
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

namespace {
// A tile is drawn for the sizes it is shown at, when first shown: the
// toolbars are made while the program starts, and the characters' bold
// face is loaded only when a tile is painted.
class TileEngine : public QIconEngine {
public:
    TileEngine(const QString &glyph, const QColor &colour) : m_glyph(glyph), m_colour(colour) {}
    // The copy receives only the glyph and colour; its pixmap cache starts empty.
    QIconEngine *clone() const override { return new TileEngine(m_glyph, m_colour); }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // Tiles are square, sized by the smaller side of the request: a 48×32 request gives 32×32.
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }
    // Only 32 and 64 are advertised, but pixmap draws whatever side is requested.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {{32, 32}, {64, 64}}; }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The square tile is centred in rect; in a wide rect the extra width on each side stays
        // unpainted.
        const int side = qMin(rect.width(), rect.height());
        painter->drawPixmap(QRect(rect.center() - QPoint(side / 2, side / 2), QSize(side, side)),
                            pixmap(QSize(side, side), mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = qMin(size.width(), size.height());
        if (side <= 0)
            return {};
        const bool disabled = mode == QIcon::Disabled;
        const std::pair<int, bool> key{side, disabled};
        if (const auto it = m_drawn.constFind(key); it != m_drawn.cend())
            return *it;
        QStyleOption opt;
        // The disabled look is the style's treatment of the normal pixmap. That inner call also
        // fills the normal entry of the cache.
        const QPixmap pm = disabled ? QApplication::style()->generatedIconPixmap(
                                          QIcon::Disabled, pixmap(size, QIcon::Normal, state), &opt)
                                    : draw(side);
        m_drawn.insert(key, pm);
        return pm;
    }

private:
    QPixmap draw(int size) const
    {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // m is a margin of one sixteenth of the side. At 32 pixels the tile is inset 2 pixels on
        // each side, with a 1-pixel border and a corner radius of 6.4.
        const double m = size / 16.0;
        QLinearGradient g(0, 0, 0, size);
        g.setColorAt(0, m_colour.lighter(125));
        g.setColorAt(1, m_colour);
        p.setPen(QPen(m_colour.darker(130), size / 32.0));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(m, m, size - 2 * m, size - 2 * m), size / 5.0, size / 5.0);
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        // The glyph is 56% of the side: qRound(17.92) gives 18 pixels on a 32 tile, and 36 on a 64
        // tile.
        f.setPixelSize(qRound(size * 0.56));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, m_glyph);
        return pm;
    }

    QString m_glyph;
    QColor m_colour;
    QHash<std::pair<int, bool>, QPixmap> m_drawn;  // by size, disabled
};
}

QIcon ToolIcons::tile(const QString &glyph, const QColor &colour) { return QIcon(new TileEngine(glyph, colour)); }

QString ToolIcons::glyphOf(const QString &caption)
{
    const QString c = caption.trimmed();
    for (const Look &l : kLooks)
        if (c == QString::fromUtf8(l.caption))
            return QString::fromUtf8(l.glyph);
    // A caption outside the table shows its first character; an empty caption gives an empty
    // glyph.
    return c.left(1);
}

QIcon ToolIcons::forCaption(const QString &caption)
{
    const QString c = caption.trimmed();
    // This colour is used for captions not in the table.
    QColor colour(0x455a64);
    // All table captions differ, so at most one entry matches.
    for (const Look &l : kLooks)
        if (c == QString::fromUtf8(l.caption))
            colour = QColor::fromRgb(l.colour);
    return tile(glyphOf(c), colour);
}
