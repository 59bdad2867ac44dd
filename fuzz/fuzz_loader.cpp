// Fuzzes the line reader (the configuration window's loader). Besides the sanitizers' own
// checks, every input must keep these properties:
//  - the tables stay within their capacity, and every cell is a non-empty piece of one line of
//    the file, trimmed; day, month and year are either numbers written with two digits or more,
//    or texts that are not numbers;
//  - saving what was loaded and loading that again gives the same tables, cell for cell;
//  - the reminder pass, run on that saved file, sees the same settings and no more records than
//    the loader kept.
#include "check.h"
#include "data/datafile.h"
#include "data/fieldreader.h"
#include "data/textcodec.h"
#include "scan/scan.h"

#include <QRegularExpression>

namespace
{
bool isPieceOfALine(const QString &value, const QString &text)
{
    return !value.isEmpty() && !value.contains(u'\r') && !value.contains(u'\n') &&
           trimBlanks(value).size() == value.size() && text.contains(value);
}

void checkTable(const EntryTable &table, const QString &text)
{
    static const QRegularExpression formatted(QStringLiteral("^-?[0-9]{2,}\\z"));
    FUZZ_CHECK(table.count() >= 0 && table.count() <= EntryTable::Capacity);
    // A record takes at least seven characters: four values of one and three separators.
    FUZZ_CHECK(qsizetype(table.count()) * 7 <= text.size());
    for (int i = 1; i <= table.count(); ++i) {
        const Entry &e = table.at(i);
        FUZZ_CHECK(e.name.isText() && isPieceOfALine(e.name.toText(), text));
        for (const Cell *cell : {&e.day, &e.month, &e.year}) {
            FUZZ_CHECK(cell->isText());
            const QString value = cell->toText();
            FUZZ_CHECK(!value.contains(u','));
            if (parseWholeNumber(value))
                FUZZ_CHECK(formatted.match(value).hasMatch());
            else
                FUZZ_CHECK(isPieceOfALine(value, text));
        }
    }
}

bool identical(const EntryTable &a, const EntryTable &b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 1; i <= a.count(); ++i) {
        const Entry &x = a.at(i);
        const Entry &y = b.at(i);
        if (!x.day.isIdentical(y.day) || !x.month.isIdentical(y.month) ||
            !x.year.isIdentical(y.year) || !x.name.isIdentical(y.name))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No copy: the loader reads libFuzzer's own buffer, which ends exactly at the input's end.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const EditorTables loaded = LoadEditorTables(bytes);
    const QString text = decodeDataFile(bytes);
    checkTable(loaded.BirthdayTable, text);
    checkTable(loaded.AppointmentTable, text);
    FUZZ_CHECK(!loaded.overflow || loaded.BirthdayTable.isFull() ||
               loaded.AppointmentTable.isFull());

    const Settings settings = Settings::defaults();
    const QByteArray saved =
        encodeDataFile(formatDataFile(settings, loaded.BirthdayTable, loaded.AppointmentTable));
    const EditorTables reloaded = LoadEditorTables(saved);
    FUZZ_CHECK(identical(reloaded.BirthdayTable, loaded.BirthdayTable));
    FUZZ_CHECK(identical(reloaded.AppointmentTable, loaded.AppointmentTable));
    FUZZ_CHECK(!reloaded.overflow);

    const ScanResult scanned = ScanReminders(saved, QDate(2026, 12, 28), Settings());
    FUZZ_CHECK(scanned.settings.StartupDelay.isIdentical(settings.StartupDelay) &&
               scanned.settings.ShowAtStartup.isIdentical(settings.ShowAtStartup) &&
               scanned.settings.Active.isIdentical(settings.Active));
    FUZZ_CHECK(scanned.List1.size() + scanned.List2.size() <= loaded.BirthdayTable.count());
    FUZZ_CHECK(scanned.List3.size() <= loaded.AppointmentTable.count());
    return 0;
}
