/*
 * Builds the reminder texts shown at start-up. Each count function asks Sub::reminderCounts for
 * one list screen's kind over Sub::window(today, days). Each message function turns counts into a
 * text. The caller carries the counts from one to the other.
 */
#include "mainwindow/reminders.h"
#include "data/hcdata.h"
#include "subrecords/ldht.h"
#include "subrecords/zhengjian.h"
#include "subrecords/qingjia.h"

namespace {
// The counts of a list screen's reminders, in its order, over the same window.
QList<int> kindCounts(const Sub::Kind &k, const QDate &today, int days)
{
    return Sub::reminderCounts(k, Sub::window(today, days));
}
}

// contractMessage reads the first six of these counts.
QList<int> Reminders::contractCounts(const QDate &today, int days) { return kindCounts(SubKinds::ldht(), today, days); }

QString Reminders::contractMessage(const QList<int> &c)
{
    static const char *const lines[] = {"劳动合同即将到期：", "第一次续签将到期：", "第二次续签将到期：",
                                        "第三次续签将到期：", "第四次续签将到期：", "第五次续签将到期："};
    QString text = QStringLiteral("劳动合同中有合同到期！请到【档案管理】下的\n〖劳动合同〗中查询。\n");
    // c.value(i) gives 0 for any position the list lacks, so a short or empty list still yields
    // all six lines, each reading 0人.
    for (int i = 0; i < 6; ++i)
        text += QLatin1Char('\n') + QString::fromUtf8(lines[i]) + QString::number(c.value(i)) + QStringLiteral("人");
    return text;
}

QList<int> Reminders::certificateCounts(const QDate &today, int days) { return kindCounts(SubKinds::zhengjian(), today, days); }

QString Reminders::certificateMessage(const QList<int> &c)
{
    static const char *const lines[] = {"第一次复审将到期：", "第二次复审将到期：", "第三次复审将到期：", "第四次复审将到期："};
    QString text = QStringLiteral("证件资料中有证件复审到期！请到【档案管理】下的\n〖证件资料〗中查询。\n");
    // As in contractMessage, missing positions read 0, so all four lines always appear.
    for (int i = 0; i < 4; ++i)
        text += QLatin1Char('\n') + QString::fromUtf8(lines[i]) + QString::number(c.value(i)) + QStringLiteral("人");
    return text;
}

int Reminders::leaveCount(const QDate &today, int days)
{
    // Only the first count of the leave kind is used; value(0) gives 0 when no count comes back.
    return kindCounts(SubKinds::qingjia(), today, days).value(0);
}

QString Reminders::leaveMessage(int count)
{
    return QStringLiteral("请销假情况中有销假即将到期人员！请到【档案管理】下的\n〖请销假情况〗中查询。\n\n销假即将到期人员：") +
           QString::number(count) + QStringLiteral("人");
}
