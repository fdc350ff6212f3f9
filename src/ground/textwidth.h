#pragma once
// A one-line text's width from its characters' advances, each looked up once
// per font. Lists measure thousands of short values (names, dates, codes);
// laying each out anew is most of the cost of widening and painting them.
// Texts that need shaping (combining marks, scripts that join, characters
// outside the basic plane) are laid out whole.
#include <QFont>
#include <QFontMetricsF>
#include <vector>

class QString;

class TextWidth {
public:
    explicit TextWidth(const QFont &font = QFont());
    // Starts over when the font is not the one the advances were taken from.
    void setFont(const QFont &font);
    const QFont &font() const { return m_font; }
    // The width in pixels, rounded up.
    int width(const QString &text);
    // The widths of a font, kept for the program's run (GUI thread only).
    static TextWidth &of(const QFont &font);

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    std::vector<float> m_advance;  // by character; negative: not looked up yet
};
