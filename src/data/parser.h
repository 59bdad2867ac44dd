// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "textcodec.h"

#include <QList>
#include <QString>
#include <QStringView>

// The data file read by the item rule, the one reading both the reminder pass and the
// configuration window's loader share, so that the loader always holds every record the pass
// sees:
//  - "[Configuration]" is followed by up to three settings;
//  - "[Date Anniversaire]" and "[Date RDV]" are followed by records of four values (day, month,
//    year, then the name or text, read to the end of its line, commas included), up to the first
//    empty value or the end of the file; that empty value is the only one consumed;
//  - a marker met where a setting or a record value should be ends what it interrupts and is
//    read as a marker, so a table followed by its next marker without a gap loses nothing;
//  - every other item outside a section is skipped, the header line included;
//  - markers are recognised whatever their case.
// Blanks around items and names are dropped; a record cut off by the end of the file is dropped.

extern const QString ConfigurationMarker;
extern const QString BirthdayMarker;
extern const QString AppointmentMarker;

// Whether value is one of the three section markers, whatever its case (a hand edit may write
// "[Date anniversaire]").
bool isSectionMarker(QStringView value);

enum class Section { Birthdays, Appointments };

// One record as the file holds it, every value non-empty.
struct RawRecord {
    QStringView day;
    QStringView month;
    QStringView year;
    QStringView name;
};

class DataFileVisitor
{
public:
    virtual ~DataFileVisitor() = default;
    // The setting number index (0: StartupDelay, 1: ShowAtStartup, 2: Active) of a
    // "[Configuration]" section.
    virtual void setting(int index, QStringView value) = 0;
    virtual void record(Section section, const RawRecord &record) = 0;
};

// The lines that hold something the reading above did not take: text outside any section but the
// "Kelbodates" header, the records of a section after the empty value that
// ended it, the values of a record cut short. A save would drop them.
struct UnreadLines {
    QList<int> lines; // numbered from 1, in file order
    QString first;    // the first of them, as it stands in the file

    bool isEmpty() const { return lines.isEmpty(); }
};

// Reads text from start to end, telling visitor every setting and record in file order; gives the
// lines it could not read.
UnreadLines parseDataFile(QStringView text, DataFileVisitor &visitor);

// Which lines could not be read, in one French sentence; empty when there are none.
QString describeUnreadLines(const UnreadLines &unread);

// What a reading of the data file could not take, or took by guess.
struct ReadingGaps {
    UnreadLines unread;
    // Records past the capacity of their table (EntryTable::Capacity), both tables counted: the
    // configuration window, an import and an export hold no more.
    qsizetype pastCapacity = 0;
    // Lines whose encoding was guessed (textcodec.h).
    QList<int> guessedLines;

    // Whether a writer would lose part of the file, or an export leave part of it out.
    bool incomplete() const { return !unread.isEmpty() || pastCapacity > 0; }
    // Why, in one French sentence (the unread lines first); empty when the reading is complete.
    QString reason() const;
};

// Reads the data file's decoded text (textcodec.h), telling visitor every setting and record: the
// one reading every reader of the file shares. What visitor is told points into decoded.text.
ReadingGaps readDataText(const DecodedText &decoded, DataFileVisitor &visitor);
// The same from the file's bytes, for a visitor that keeps nothing it is told past the call.
ReadingGaps readDataBytes(const QByteArray &bytes, DataFileVisitor &visitor);
