#include "ground/textwidth.h"
#include <QString>
#include <cmath>
#include <memory>

namespace {
constexpr float kUnknown = -1.0f;
constexpr float kShaped = -2.0f;  // needs the whole text laid out

// Characters drawn one glyph each, side by side: Latin, CJK symbols and
// ideographs, kana, Hangul syllables, full-width forms; no marks.
bool standsAlone(char16_t c)
{
    const bool plain = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x0300 && c != 0xAD)
                       || (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x205F) || (c >= 0x3000 && c < 0x3100)
                       || (c >= 0x3400 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4) || (c >= 0xFF01 && c < 0xFFEF);
    if (!plain)
        return false;
    const QChar::Category cat = QChar::category(char32_t(c));
    return cat != QChar::Mark_NonSpacing && cat != QChar::Mark_SpacingCombining && cat != QChar::Mark_Enclosing;
}
}

TextWidth::TextWidth(const QFont &font) : m_font(font), m_metrics(font) {}

void TextWidth::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    m_metrics = QFontMetricsF(font);
    m_advance.clear();
}

int TextWidth::width(const QString &text)
{
    if (m_advance.empty())
        m_advance.assign(0x10000, kUnknown);
    qreal w = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        float &a = m_advance[c];
        if (a == kUnknown)
            a = standsAlone(c) ? float(m_metrics.horizontalAdvance(ch)) : kShaped;
        if (a == kShaped)
            return int(std::ceil(m_metrics.horizontalAdvance(text)));
        w += a;
    }
    return int(std::ceil(w));
}

TextWidth &TextWidth::of(const QFont &font)
{
    // A list or two use a font or two: the last few are kept, for the
    // program's whole run (never destroyed after the application's fonts).
    static auto *kept = new std::vector<std::unique_ptr<TextWidth>>;
    for (auto &w : *kept)
        if (w->font() == font)
            return *w;
    if (kept->size() >= 4)
        kept->erase(kept->begin());
    kept->push_back(std::make_unique<TextWidth>(font));
    return *kept->back();
}
