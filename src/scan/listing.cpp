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
    // The fields both kinds share; the name goes under "name" for a birthday and under "text" for
    // an appointment.
    QJsonObject object{
        {QStringLiteral("date"), reminder.date.toString(Qt::ISODate)},
        {QStringLiteral("days"), reminder.days},
        {QStringLiteral("line"), reminder.line},
    };
    if (reminder.kind == Reminder::Kind::Birthday) {
        object.insert(QStringLiteral("kind"), QStringLiteral("birthday"));
        object.insert(QStringLiteral("name"), reminder.name);
        // A year of birth that is not known still gives the key, as JSON null.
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

QString terminalText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Printable units pass unchanged: at or above 0x20, not DEL, and outside the C1 range 0x80
        // to 0x9f. The check works on UTF-16 units, so surrogate halves and all other characters
        // above 0x9f are kept.
        if (code >= 0x20 && code != 0x7f && (code < 0x80 || code > 0x9f)) {
            out += c;
            continue;
        }
        switch (code) {
        case 0x07:
            out += QStringLiteral("\\a");
            break;
        case 0x08:
            out += QStringLiteral("\\b");
            break;
        case 0x09:
            out += QStringLiteral("\\t");
            break;
        case 0x0a:
            out += QStringLiteral("\\n");
            break;
        case 0x0b:
            out += QStringLiteral("\\v");
            break;
        case 0x0c:
            out += QStringLiteral("\\f");
            break;
        case 0x0d:
            out += QStringLiteral("\\r");
            break;
        case 0x1b:
            out += QStringLiteral("\\e");
            break;
        default:
            out += code < 0x80 ? QStringLiteral("\\x%1").arg(int(code), 2, 16, QChar(u'0'))
                               : QStringLiteral("\\u%1").arg(int(code), 4, 16, QChar(u'0'));
        }
    }
    return out;
}

QString formatListing(const ScanResult &result, bool forTerminal)
{
    QString out;
    // Escaping reaches only the lines and the tooltip; the fixed headings are written as they are.
    const auto shown = [forTerminal](const QString &text) {
        return forTerminal ? terminalText(text) : text;
    };
    const auto section = [&out, &shown](const QString &heading, const QStringList &lines,
                                        qsizetype more) {
        out += heading + u'\n';
        // shownLines adds the "more" line when more is above zero. Escaping is applied after it,
        // so that line goes through shown as well.
        for (const QString &line : shownLines(lines, more))
            out += QStringLiteral("  ") + shown(line) + u'\n';
    };
    section(QStringLiteral("Anniversaire à souhaiter"), result.List1, result.List1More);
    section(QStringLiteral("Aujourd'hui c'est l'anniversaire de"), result.List2, result.List2More);
    section(QStringLiteral("R.D.V."), result.List3, result.List3More);
    // The tooltip is printed whole, unlike the list sections, which shownLines cuts to
    // MaxListLines.
    out += QStringLiteral("Info-bulle : ") + shown(result.TrayTip) + u'\n';
    return out;
}

QByteArray listingJson(const ScanResult &result, const QDate &today, int lookAhead)
{
    QJsonArray unreadLines;
    // The unread line numbers are written as JSON numbers, giving [] when the pass read every
    // line.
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
    // Compact output has no line breaks, so the appended newline makes the object exactly one
    // line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
