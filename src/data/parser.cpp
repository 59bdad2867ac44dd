// SPDX-License-Identifier: GPL-3.0-or-later
#include "parser.h"

#include "entrytable.h"
#include "fieldreader.h"

#include <optional>

const QString ConfigurationMarker = QStringLiteral("[Configuration]");
const QString BirthdayMarker = QStringLiteral("[Date Anniversaire]");
const QString AppointmentMarker = QStringLiteral("[Date RDV]");

bool isSectionMarker(QStringView value)
{
    return value.compare(ConfigurationMarker, Qt::CaseInsensitive) == 0 ||
           value.compare(BirthdayMarker, Qt::CaseInsensitive) == 0 ||
           value.compare(AppointmentMarker, Qt::CaseInsensitive) == 0;
}

namespace
{
const QString Header = QStringLiteral("Kelbodates");
// Lines named one by one in a report; the others are counted.
constexpr int LinesNamed = 5;
// Characters of the first line a report quotes.
constexpr qsizetype QuotedLength = 80;

class Parser
{
public:
    Parser(QStringView text, DataFileVisitor &visitor) : m_reader(text), m_visitor(visitor) {}

    UnreadLines run()
    {
        while (m_marker || !m_reader.atEnd()) {
            const QStringView item =
                m_marker ? *std::exchange(m_marker, std::nullopt) : m_reader.nextItem();
            if (item.compare(ConfigurationMarker, Qt::CaseInsensitive) == 0)
                readSettings();
            else if (item.compare(BirthdayMarker, Qt::CaseInsensitive) == 0)
                readRecords(Section::Birthdays);
            else if (item.compare(AppointmentMarker, Qt::CaseInsensitive) == 0)
                readRecords(Section::Appointments);
            else if (item.compare(Header, Qt::CaseInsensitive) != 0)
                notRead(item, m_reader.lastLine(), m_reader.lastLineStart());
        }
        return m_unread;
    }

private:
    // A value that no section took: the line it stands on is reported, once.
    void notRead(QStringView value, int line, qsizetype lineStart)
    {
        if (!value.isEmpty())
            markUnread(line, lineStart);
    }

    void markUnread(int line, qsizetype lineStart)
    {
        if (!m_unread.lines.isEmpty() && m_unread.lines.last() == line)
            return;
        if (m_unread.lines.isEmpty()) {
            // Quoted in a message: a line of megabytes is cut.
            const QStringView text = m_reader.lineAt(lineStart);
            m_unread.first = text.size() <= QuotedLength
                                 ? text.toString()
                                 : text.first(QuotedLength).toString() + QChar(0x2026);
        }
        m_unread.lines.append(line);
    }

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

    // Each value is tested as it is read: an empty one ends the section. The values of a record
    // that the end of the section cuts short are not read.
    void readRecords(Section section)
    {
        while (!m_reader.atEnd()) {
            RawRecord record;
            struct Place {
                int line;
                qsizetype start;
            } places[4];
            int read = 0;
            for (QStringView *value : {&record.day, &record.month, &record.year, &record.name}) {
                *value = value == &record.name ? m_reader.restOfLine() : m_reader.nextItem();
                if (value->isEmpty() || keepMarker(*value)) {
                    for (int i = 0; i < read; ++i)
                        markUnread(places[i].line, places[i].start);
                    return;
                }
                places[read++] = {m_reader.lastLine(), m_reader.lastLineStart()};
            }
            m_visitor.record(section, record);
        }
    }

    FieldReader m_reader;
    DataFileVisitor &m_visitor;
    std::optional<QStringView> m_marker;
    UnreadLines m_unread;
};

// Tells visitor what the reading finds, counting the records past a table's capacity.
class CountingVisitor : public DataFileVisitor
{
public:
    explicit CountingVisitor(DataFileVisitor &visitor) : m_visitor(visitor) {}

    void setting(int index, QStringView value) override { m_visitor.setting(index, value); }

    void record(Section section, const RawRecord &record) override
    {
        qsizetype &count = section == Section::Birthdays ? m_birthdays : m_appointments;
        if (++count > EntryTable::Capacity)
            ++pastCapacity;
        m_visitor.record(section, record);
    }

    qsizetype pastCapacity = 0;

private:
    DataFileVisitor &m_visitor;
    qsizetype m_birthdays = 0;
    qsizetype m_appointments = 0;
};

// "la ligne 14", "les lignes 14 à 21 et 30", "les lignes 3, 5, 7, 9, 11 et 4 autres".
QString lineNumbers(const QList<int> &lines)
{
    if (lines.size() == 1)
        return QStringLiteral("la ligne %1").arg(lines.first());
    QStringList ranges;
    qsizetype i = 0;
    while (i < lines.size() && ranges.size() < LinesNamed) {
        qsizetype j = i;
        while (j + 1 < lines.size() && lines.at(j + 1) == lines.at(j) + 1)
            ++j;
        if (j - i >= 2) {
            ranges.append(QStringLiteral("%1 à %2").arg(lines.at(i)).arg(lines.at(j)));
            i = j + 1;
        } else {
            ranges.append(QString::number(lines.at(i++)));
        }
    }
    const qsizetype others = lines.size() - i;
    if (others > 0)
        ranges.append(others == 1 ? QStringLiteral("1 autre")
                                  : QStringLiteral("%1 autres").arg(others));
    const QString last = ranges.takeLast();
    return QStringLiteral("les lignes ") +
           (ranges.isEmpty() ? last
                             : ranges.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last);
}
} // namespace

UnreadLines parseDataFile(QStringView text, DataFileVisitor &visitor)
{
    return Parser(text, visitor).run();
}

QString describeUnreadLines(const UnreadLines &unread)
{
    if (unread.lines.isEmpty())
        return QString();
    return QStringLiteral("Kelbo ne sait pas lire %1 du fichier de données (%2 : « %3 »).")
        .arg(lineNumbers(unread.lines),
             unread.lines.size() == 1 ? QStringLiteral("elle contient")
                                      : QStringLiteral("la première contient"),
             unread.first);
}

QString ReadingGaps::reason() const
{
    if (!unread.isEmpty())
        return describeUnreadLines(unread);
    if (pastCapacity > 0)
        return QStringLiteral("Le fichier contient plus de %1 entrées dans une liste : seules les "
                              "%1 premières peuvent être chargées.")
            .arg(EntryTable::Capacity);
    return QString();
}

ReadingGaps readDataText(const DecodedText &decoded, DataFileVisitor &visitor)
{
    CountingVisitor counting(visitor);
    ReadingGaps gaps;
    gaps.unread = parseDataFile(decoded.text, counting);
    gaps.pastCapacity = counting.pastCapacity;
    gaps.guessedLines = decoded.guessedLines;
    return gaps;
}

ReadingGaps readDataBytes(const QByteArray &bytes, DataFileVisitor &visitor)
{
    return readDataText(decodeDataText(bytes), visitor);
}
