// SPDX-License-Identifier: GPL-3.0-or-later
#include "editortables.h"

#include "datafile.h"

namespace
{
// Fills EditorTables from the reading's callbacks. Records past capacity are dropped here; the
// counting visitor of the reading reports them as gaps.
class LoaderVisitor : public DataFileVisitor
{
public:
    explicit LoaderVisitor(EditorTables &tables) : m_tables(tables) {}

    void setting(int index, QStringView value) override
    {
        // The index follows the three values after the [Configuration] marker, in that order; the
        // parser passes at most three, from 0 to 2.
        Cell *settings[] = {&m_tables.settings.StartupDelay, &m_tables.settings.ShowAtStartup,
                            &m_tables.settings.Active};
        *settings[index] = Cell::fromItem(value);
    }

    void record(Section section, const RawRecord &raw) override
    {
        EntryTable &table =
            section == Section::Birthdays ? m_tables.BirthdayTable : m_tables.AppointmentTable;
        // With Capacity 1000, the 1001st record of a table is dropped silently here; the loss
        // shows up only through gaps.pastCapacity.
        if (table.isFull())
            return;
        table.append({formatLoadedNumber(raw.day), formatLoadedNumber(raw.month),
                      formatLoadedNumber(raw.year), Cell(raw.name.toString())});
    }

private:
    EditorTables &m_tables;
};
} // namespace

Cell formatLoadedNumber(QStringView value)
{
    // "5" gives "05", "1970" stays, and "abc" passes unchanged. A value read as -3 keeps its sign
    // before the padded digits: "-03", not "0-3".
    const auto number = parseWholeNumber(value);
    if (!number)
        return Cell(value.toString());
    const QString digits = QString::number(*number < 0 ? -*number : *number);
    return Cell((*number < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(2, u'0'));
}

EditorTables LoadEditorTables(const QByteArray &bytes)
{
    EditorTables tables;
    LoaderVisitor loader(tables);
    tables.gaps = readDataBytes(bytes, loader);
    if (tables.gaps.incomplete()) {
        // Unread lines win over a full table when both occur, matching the order of
        // ReadingGaps::reason().
        tables.loss = tables.gaps.unread.isEmpty() ? EditorTables::Loss::TableFull
                                                   : EditorTables::Loss::UnreadLines;
        tables.reason = tables.gaps.reason();
        return tables;
    }
    // A record the pass reads but a save could not write back would be lost by the next save.
    const SaveContents contents =
        prepareForSaving(Settings(), tables.BirthdayTable, tables.AppointmentTable);
    if (!contents.error.isEmpty()) {
        tables.loss = EditorTables::Loss::Unwritable;
        tables.reason = QStringLiteral("Le fichier ne peut pas être réenregistré tel quel : ") +
                        contents.error + u'.';
    }
    return tables;
}
