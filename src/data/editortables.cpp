// SPDX-License-Identifier: GPL-3.0-or-later
#include "editortables.h"

#include "datafile.h"
#include "parser.h"
#include "textcodec.h"

namespace
{
class LoaderVisitor : public DataFileVisitor
{
public:
    explicit LoaderVisitor(EditorTables &tables) : m_tables(tables) {}

    void setting(int, QStringView) override {}

    void record(Section section, const RawRecord &raw) override
    {
        EntryTable &table =
            section == Section::Birthdays ? m_tables.BirthdayTable : m_tables.AppointmentTable;
        const Entry entry{formatLoadedNumber(raw.day), formatLoadedNumber(raw.month),
                          formatLoadedNumber(raw.year), Cell(raw.name.toString())};
        if (!table.append(entry))
            m_full = true;
    }

    bool full() const { return m_full; }

private:
    EditorTables &m_tables;
    bool m_full = false;
};
} // namespace

Cell formatLoadedNumber(QStringView value)
{
    const auto number = parseWholeNumber(value);
    if (!number)
        return Cell(value.toString());
    const QString digits = QString::number(*number < 0 ? -*number : *number);
    return Cell((*number < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(2, u'0'));
}

EditorTables LoadEditorTables(const QByteArray &bytes)
{
    EditorTables tables;
    const QString text = decodeDataFile(bytes);
    LoaderVisitor loader(tables);
    const UnreadLines unread = parseDataFile(text, loader);
    if (!unread.isEmpty()) {
        tables.loss = EditorTables::Loss::UnreadLines;
        tables.reason = describeUnreadLines(unread);
        return tables;
    }
    if (loader.full()) {
        tables.loss = EditorTables::Loss::TableFull;
        tables.reason =
            QStringLiteral("Le fichier contient plus de %1 entrées dans une liste : seules les %1 "
                           "premières peuvent être chargées.")
                .arg(EntryTable::Capacity);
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
