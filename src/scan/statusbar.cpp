// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusbar.h"

#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{
// The text as Pango markup that shows it as it is: the markup's own characters become entities,
// and the control characters other than tab and line ends become character references, as GLib's
// g_markup_escape_text writes them (its markup parser reads them back); NUL, which markup cannot
// hold in any form, becomes U+FFFD.
QString pangoEscaped(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&')
            escaped += QStringLiteral("&amp;");
        else if (u == u'<')
            escaped += QStringLiteral("&lt;");
        else if (u == u'>')
            escaped += QStringLiteral("&gt;");
        else if (u == 0)
            escaped += QChar(QChar::ReplacementCharacter);
        else if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7f && u <= 0x84) ||
                 (u >= 0x86 && u <= 0x9f))
            escaped += QStringLiteral("&#x%1;").arg(int(u), 0, 16);
        else
            escaped += c;
    }
    return escaped;
}
} // namespace

QString nextDateText(const ScanResult &result)
{
    if (!result.next)
        return QString();
    const Reminder &next = *result.next;
    QString text;
    if (next.days == 0)
        text = QStringLiteral("Aujourd'hui : ");
    else if (next.days == 1)
        text = QStringLiteral("Demain : ");
    else
        text = next.date.toString(QStringLiteral("'Le 'dd/MM' : '"));
    text += next.name;
    if (result.nextCount > 1)
        text += QStringLiteral(" (+%1)").arg(result.nextCount - 1);
    return text;
}

QStringList linesByDate(const ScanResult &result)
{
    QList<Reminder> reminders =
        result.List2Reminders + result.List1Reminders + result.List3Reminders;
    std::stable_sort(reminders.begin(), reminders.end(),
                     [](const Reminder &a, const Reminder &b) { return a.days < b.days; });
    QStringList lines;
    lines.reserve(reminders.size() + 1);
    for (const Reminder &reminder : reminders)
        lines.append(reminder.line);
    return shownLines(lines, result.List1More + result.List2More + result.List3More);
}

QByteArray waybarJson(const ScanResult &result)
{
    QString status = QStringLiteral("none");
    if (result.birthdayToday || result.appointmentToday)
        status = QStringLiteral("today");
    else if (result.next)
        status = QStringLiteral("upcoming");
    QStringList tooltip = linesByDate(result);
    // What the lines leave out is said where they are read.
    if (!result.unreadLines.isEmpty())
        tooltip.append(result.unreadLines);
    const QJsonObject object{
        {QStringLiteral("text"), pangoEscaped(nextDateText(result))},
        {QStringLiteral("tooltip"), pangoEscaped(tooltip.join(u'\n'))},
        {QStringLiteral("class"), status},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
