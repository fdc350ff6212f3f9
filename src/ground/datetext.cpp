/*
 * Reads a whole typed date. The text is normalized and trimmed, then matched first as year, month
 * and day with marks between them, then as eight bare digits.
 */
#include "ground/datetext.h"
#include <QRegularExpression>

QString DateText::plain(const QString &text) { return text.normalized(QString::NormalizationForm_KC).trimmed(); }

QDate DateText::parse(const QString &text)
{
    static const QRegularExpression marked(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = plain(text);
    QRegularExpressionMatch m = marked.match(t);
    if (!m.hasMatch())
        m = digits.match(t);
    if (!m.hasMatch())
        return {};
    // QDate is invalid for an impossible day such as 2023-02-30, so no separate range check is
    // needed.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}
