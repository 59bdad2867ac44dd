// SPDX-License-Identifier: GPL-3.0-or-later
#include "datafile.h"

#include "fieldreader.h"
#include "parser.h"
#include "singleline.h"
#include "textcodec.h"

#include <optional>

namespace
{
Outcome<> failure(const QString &reason)
{
    return {false, reason};
}

void appendTable(QString &out, const EntryTable &table)
{
    // Tables are indexed from 1 to count().
    for (int i = 1; i <= table.count(); ++i) {
        const Entry &e = table.at(i);
        // Each entry takes four lines, always in the order day, month, year, name.
        for (const Cell *cell : {&e.day, &e.month, &e.year, &e.name})
            out += cell->toFileLine() + QStringLiteral("\r\n");
    }
    // Five empty lines follow each table, the last record's ones included.
    out += QStringLiteral("\r\n\r\n\r\n\r\n\r\n");
}

enum class Value { Day, Month, Year, Name };

// "le jour de l'anniversaire n° 3", "le texte du rendez-vous n° 2"...
QString describe(Value value, Section section, int index)
{
    const bool birthday = section == Section::Birthdays;
    QString what;
    switch (value) {
    case Value::Day:
        what = QStringLiteral("le jour");
        break;
    case Value::Month:
        what = QStringLiteral("le mois");
        break;
    case Value::Year:
        what = QStringLiteral("l'année");
        break;
    case Value::Name:
        what = birthday ? QStringLiteral("le nom") : QStringLiteral("le texte");
        break;
    }
    return what +
           (birthday ? QStringLiteral(" de l'anniversaire n° ")
                     : QStringLiteral(" du rendez-vous n° ")) +
           QString::number(index);
}

// One value as the file can hold it, or why it cannot be written. A number stays a number.
std::optional<QString> prepareValue(Cell &cell, Value value, Section section, int index)
{
    // A number is already in the form the file writes, so it is left as it is.
    if (cell.isNumber())
        return std::nullopt;
    QString text = cell.toText();
    // A lone surrogate cannot be encoded: it would come back as another character.
    if (!QStringView(text).isValidUtf16())
        text = QString::fromUtf8(text.toUtf8());
    // A name or text is free: line breaks and control characters become blanks. A day, month or
    // year is kept as it is; only what would read back differently is refused below.
    text = trimBlanks(value == Value::Name ? toSingleLine(text) : text).toString();
    // An empty year becomes the number 0, which is written " 0 "; any other empty value refuses
    // the whole save.
    if (text.isEmpty()) {
        if (value == Value::Year) {
            cell = Cell(0);
            return std::nullopt;
        }
        return describe(value, section, index) + QStringLiteral(" est vide");
    }
    // This runs on the trimmed text, so a marker with blanks around it is still caught.
    if (isSectionMarker(text))
        return QStringLiteral("%1, « %2 », se lirait comme un début de section")
            .arg(describe(value, section, index), text);
    if (value != Value::Name && text.contains(u','))
        return QStringLiteral("%1, « %2 », contient une virgule")
            .arg(describe(value, section, index), text);
    // Names have already lost their line breaks through toSingleLine; only a day, month or year
    // can still hold one here.
    if (text.contains(u'\r') || text.contains(u'\n'))
        return describe(value, section, index) + QStringLiteral(" contient un saut de ligne");
    // The cell takes the trimmed text back; a text made of digits stays a text and is written
    // unchanged.
    cell = Cell(text);
    return std::nullopt;
}

// out is cleared first; on an error the loop stops at the first bad value and out holds only the
// entries before it.
std::optional<QString> prepareTable(const EntryTable &table, Section section, EntryTable &out)
{
    out.clear();
    for (int i = 1; i <= table.count(); ++i) {
        // The entry is copied so that prepareValue can rewrite its cells without touching the
        // caller's table.
        Entry entry = table.at(i);
        for (auto [cell, value] : {std::pair{&entry.day, Value::Day},
                                   {&entry.month, Value::Month},
                                   {&entry.year, Value::Year},
                                   {&entry.name, Value::Name}}) {
            if (auto error = prepareValue(*cell, value, section, i))
                return error;
        }
        out.append(entry);
    }
    return std::nullopt;
}
} // namespace

QString formatDataFile(const Settings &settings, const EntryTable &birthdays,
                       const EntryTable &appointments)
{
    QString out = QStringLiteral("Kelbodates\r\n\r\n[Configuration]\r\n");
    // The three settings are written one per line, in this order.
    for (const Cell *cell : {&settings.StartupDelay, &settings.ShowAtStartup, &settings.Active})
        out += cell->toFileLine() + QStringLiteral("\r\n");
    out += QStringLiteral("\r\n") + BirthdayMarker + QStringLiteral("\r\n");
    appendTable(out, birthdays);
    out += AppointmentMarker + QStringLiteral("\r\n");
    appendTable(out, appointments);
    return out;
}

SaveContents prepareForSaving(const Settings &settings, const EntryTable &birthdays,
                              const EntryTable &appointments)
{
    SaveContents contents;
    // The flags become exactly 0 or 1 by comparing with 0 under Cell's loose rules: empty or "0"
    // gives 0, while 5 or a text like "oui" gives 1.
    contents.settings = {Cell(settings.startupDelaySeconds()),
                         Cell(settings.ShowAtStartup == 0 ? 0 : 1),
                         Cell(settings.Active == 0 ? 0 : 1)};
    // The appointments are checked only when the birthdays pass, so the error names the first bad
    // value met, birthdays first.
    if (auto error = prepareTable(birthdays, Section::Birthdays, contents.birthdays))
        contents.error = *error;
    else if (auto error = prepareTable(appointments, Section::Appointments, contents.appointments))
        contents.error = *error;
    return contents;
}

QByteArray dataFileBytes(const SaveContents &contents)
{
    return encodeDataFile(
        formatDataFile(contents.settings, contents.birthdays, contents.appointments));
}

Outcome<> SaveDataFile(const QString &path, const Settings &settings, const EntryTable &birthdays,
                       const EntryTable &appointments)
{
    const SaveContents contents = prepareForSaving(settings, birthdays, appointments);
    // When the contents are refused, the file is not touched and the reason is given back.
    if (!contents.error.isEmpty())
        return failure(contents.error);
    return writePrivateFile(path, dataFileBytes(contents));
}

DataFileChange writingTables(const Settings &settings, const EntryTable &birthdays,
                             const EntryTable &appointments)
{
    const SaveContents contents = prepareForSaving(settings, birthdays, appointments);
    // This never gives Kind::Nothing: it either refuses with the reason or writes the full bytes.
    if (!contents.error.isEmpty())
        return DataFileChange{DataFileChange::Kind::Refuse, {}, contents.error};
    return DataFileChange{DataFileChange::Kind::Write, dataFileBytes(contents), {}};
}
