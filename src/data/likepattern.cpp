#include "data/likepattern.h"

namespace LikePattern {

namespace {
QString escaped(const QString &text, bool wildcards)
{
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || (!wildcards && (c == QLatin1Char('%') || c == QLatin1Char('_'))))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}
}

QString contains(const QString &typed)
{
    return QLatin1Char('%') + escaped(typed, true) + QLatin1Char('%');
}

QString containsLiteral(const QString &text)
{
    return QLatin1Char('%') + escaped(text, false) + QLatin1Char('%');
}

}
