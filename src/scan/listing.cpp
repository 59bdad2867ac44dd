// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include "statusbar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{
QJsonObject reminderObject(const Reminder &reminder)
{
    QJsonObject object{
        {QStringLiteral("date"), reminder.date.toString(Qt::ISODate)},
        {QStringLiteral("days"), reminder.days},
        {QStringLiteral("line"), reminder.line},
    };
    if (reminder.kind == Reminder::Kind::Birthday) {
        object.insert(QStringLiteral("kind"), QStringLiteral("birthday"));
        object.insert(QStringLiteral("name"), reminder.name);
        object.insert(QStringLiteral("age"),
                      reminder.age ? QJsonValue(*reminder.age) : QJsonValue(QJsonValue::Null));
    } else {
        object.insert(QStringLiteral("kind"), QStringLiteral("appointment"));
        object.insert(QStringLiteral("text"), reminder.name);
    }
    return object;
}

QJsonArray reminderArray(const QList<Reminder> &reminders)
{
    QJsonArray array;
    for (const Reminder &reminder : reminders)
        array.append(reminderObject(reminder));
    return array;
}
} // namespace

QString formatListing(const ScanResult &result)
{
    QString out;
    const auto section = [&out](const QString &heading, const QStringList &lines, qsizetype more) {
        out += heading + u'\n';
        for (const QString &line : shownLines(lines, more))
            out += QStringLiteral("  ") + line + u'\n';
    };
    section(QStringLiteral("Anniversaire à souhaiter"), result.List1, result.List1More);
    section(QStringLiteral("Aujourd'hui c'est l'anniversaire de"), result.List2, result.List2More);
    section(QStringLiteral("R.D.V."), result.List3, result.List3More);
    out += QStringLiteral("Info-bulle : ") + result.TrayTip + u'\n';
    return out;
}

QByteArray listingJson(const ScanResult &result, const QDate &today, int lookAhead)
{
    QJsonArray unreadLines;
    for (const int line : result.gaps.unread.lines)
        unreadLines.append(line);
    const QJsonObject object{
        {QStringLiteral("today"), today.toString(Qt::ISODate)},
        {QStringLiteral("days"), lookAhead},
        {QStringLiteral("birthdays"), reminderArray(result.List1Reminders)},
        {QStringLiteral("birthdays_more"), result.List1More},
        {QStringLiteral("birthdays_today"), reminderArray(result.List2Reminders)},
        {QStringLiteral("birthdays_today_more"), result.List2More},
        {QStringLiteral("appointments"), reminderArray(result.List3Reminders)},
        {QStringLiteral("appointments_more"), result.List3More},
        {QStringLiteral("tooltip"), result.TrayTip},
        {QStringLiteral("summary"), nextDateText(result)},
        {QStringLiteral("unread_lines"), unreadLines},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
