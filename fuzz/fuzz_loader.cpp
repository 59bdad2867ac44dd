// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the line reader (the configuration window's loader). Besides the sanitizers' own
// checks, every input must keep these properties:
//  - the tables stay within their capacity, and every cell is a non-empty piece of one line of
//    the file, trimmed; day, month and year are either numbers written with two digits or more,
//    or texts that are not numbers;
//  - saving what was loaded and loading that again gives the same tables, cell for cell;
//  - the reminder pass, run on that saved file, sees the same settings and no more records than
//    the loader kept;
//  - saving refuses nothing the loader kept unless the loader said so (with a reason);
//  - differential: with its control characters made blanks (what a save does to names), the
//    file and the save of what the loader read list the same lines on a few days, so the loader
//    holds every record the pass lists;
//  - the input taken as names typed or pasted by hand (any character, line breaks included) is
//    saved as one line each, read back as such by both readers, or refused with a reason when
//    nothing or a section marker would be left.
#include "check.h"
#include "data/datafile.h"
#include "data/editortables.h"
#include "data/fieldreader.h"
#include "data/parser.h"
#include "data/singleline.h"
#include "data/textcodec.h"
#include "handmade.h"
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

// Every character a save turns into a blank in a name becomes one here, line ends aside.
QString withControlsAsBlanks(QString text)
{
    for (QChar &c : text) {
        if (c != u'\r' && c != u'\n' && !isSingleLine(QStringView(&c, 1)))
            c = u' ';
    }
    return text;
}

bool sameLists(const ScanResult &a, const ScanResult &b)
{
    return a.List1 == b.List1 && a.List2 == b.List2 && a.List3 == b.List3 && a.TrayTip == b.TrayTip;
}

const QDate Days[] = {QDate(2026, 3, 12), QDate(2026, 12, 28), QDate(2028, 2, 29)};

void checkDifferential(const QString &text)
{
    if (text.startsWith(QChar(0xFEFF)))
        return; // would be taken for a byte order mark
    const QString plain = withControlsAsBlanks(text);
    const QByteArray bytes = encodeDataFile(plain);
    const EditorTables loaded = LoadEditorTables(bytes);
    if (loaded.saveRefused())
        return;
    const SaveContents contents =
        prepareForSaving(Settings::defaults(), loaded.BirthdayTable, loaded.AppointmentTable);
    FUZZ_CHECK(contents.error.isEmpty());
    const QByteArray saved = encodeDataFile(
        formatDataFile(contents.settings, contents.birthdays, contents.appointments));
    for (const QDate &day : Days)
        FUZZ_CHECK(sameLists(ScanReminders(bytes, day), ScanReminders(saved, day)));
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
    FUZZ_CHECK(loaded.saveRefused() == !loaded.reason.isEmpty());

    const Settings settings = Settings::defaults();
    const SaveContents contents =
        prepareForSaving(settings, loaded.BirthdayTable, loaded.AppointmentTable);
    FUZZ_CHECK(contents.error.isEmpty() || loaded.saveRefused());
    // Lines no section takes are said first; without them, a record that cannot be written back
    // is said, unless a table is full.
    using Loss = EditorTables::Loss;
    if (loaded.loss == Loss::None || loaded.loss == Loss::Unwritable)
        FUZZ_CHECK((loaded.loss == Loss::Unwritable) == !contents.error.isEmpty());
    if (!contents.error.isEmpty())
        return 0;
    const QByteArray saved = encodeDataFile(
        formatDataFile(contents.settings, contents.birthdays, contents.appointments));
    const EditorTables reloaded = LoadEditorTables(saved);
    FUZZ_CHECK(reloaded.BirthdayTable.sameAs(contents.birthdays));
    FUZZ_CHECK(reloaded.AppointmentTable.sameAs(contents.appointments));
    FUZZ_CHECK(!reloaded.saveRefused());

    const ScanResult scanned = ScanReminders(saved, QDate(2026, 12, 28), Settings());
    FUZZ_CHECK(scanned.settings.StartupDelay.isIdentical(settings.StartupDelay) &&
               scanned.settings.ShowAtStartup.isIdentical(settings.ShowAtStartup) &&
               scanned.settings.Active.isIdentical(settings.Active));
    FUZZ_CHECK(scanned.List1.size() + scanned.List2.size() <= loaded.BirthdayTable.count());
    FUZZ_CHECK(scanned.List3.size() <= loaded.AppointmentTable.count());

    checkDifferential(text);
    checkHandMadeNames(text);
    return 0;
}
