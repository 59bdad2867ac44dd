// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
//  - every other item outside a section is skipped, the header line included.
// Blanks around items and names are dropped; a record cut off by the end of the file is dropped.

extern const QString ConfigurationMarker;
extern const QString BirthdayMarker;
extern const QString AppointmentMarker;

// Whether value is one of the three section markers, exactly.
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

// Reads text from start to end, telling visitor every setting and record in file order.
void parseDataFile(QStringView text, DataFileVisitor &visitor);
