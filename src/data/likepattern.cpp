/*
 * Builds a pattern matching any text that contains the given text literally.
 */
#include "data/likepattern.h"

namespace LikePattern {

QString contains(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    out += QLatin1Char('%');
    // For example, "a_b" becomes "%a\_b%".
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('%');
    return out;
}

}
