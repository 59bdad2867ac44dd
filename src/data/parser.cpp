// SPDX-License-Identifier: GPL-3.0-or-later
#include "parser.h"

#include "fieldreader.h"

#include <optional>

const QString ConfigurationMarker = QStringLiteral("[Configuration]");
const QString BirthdayMarker = QStringLiteral("[Date Anniversaire]");
const QString AppointmentMarker = QStringLiteral("[Date RDV]");

bool isSectionMarker(QStringView value)
{
    return value == ConfigurationMarker || value == BirthdayMarker || value == AppointmentMarker;
}

namespace
{
class Parser
{
public:
    Parser(QStringView text, DataFileVisitor &visitor) : m_reader(text), m_visitor(visitor) {}

    void run()
    {
        while (m_marker || !m_reader.atEnd()) {
            const QStringView item =
                m_marker ? *std::exchange(m_marker, std::nullopt) : m_reader.nextItem();
            if (item == ConfigurationMarker)
                readSettings();
            else if (item == BirthdayMarker)
                readRecords(Section::Birthdays);
            else if (item == AppointmentMarker)
                readRecords(Section::Appointments);
        }
    }

private:
    // A value where a marker stands is no value: the marker is kept to be read next.
    bool keepMarker(QStringView value)
    {
        if (!isSectionMarker(value))
            return false;
        m_marker = value;
        return true;
    }

    // Three values follow the marker; the end of the file or a marker leaves the rest unset.
    void readSettings()
    {
        for (int index = 0; index < 3 && !m_reader.atEnd(); ++index) {
            const QStringView value = m_reader.nextItem();
            if (keepMarker(value))
                return;
            m_visitor.setting(index, value);
        }
    }

    // Each value is tested as it is read: an empty one ends the section.
    void readRecords(Section section)
    {
        while (!m_reader.atEnd()) {
            RawRecord record;
            for (QStringView *value : {&record.day, &record.month, &record.year, &record.name}) {
                *value = value == &record.name ? m_reader.restOfLine() : m_reader.nextItem();
                if (value->isEmpty() || keepMarker(*value))
                    return;
            }
            m_visitor.record(section, record);
        }
    }

    FieldReader m_reader;
    DataFileVisitor &m_visitor;
    std::optional<QStringView> m_marker;
};
} // namespace

void parseDataFile(QStringView text, DataFileVisitor &visitor)
{
    Parser(text, visitor).run();
}
