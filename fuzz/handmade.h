// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by both fuzz targets: the input cut into names, as a caller may hand them to the save,
// with any character in them (line breaks, NEL, U+2028, U+2029, NUL, C0 and C1 controls, tabs).
// Each is saved as one line, read back as that line by the loader and listed whole by the pass
// (or counted, past the list's bound), or the save is refused with a reason when nothing or a
// section marker would be left.
#include "check.h"
#include "data/datafile.h"
#include "data/editortables.h"
#include "data/fieldreader.h"
#include "data/parser.h"
#include "data/singleline.h"
#include "data/textcodec.h"
#include "scan/scan.h"

// The input cut into names, as a caller may hand them to the save.
inline void checkHandMadeNames(const QString &text)
{
    EntryTable birthdays;
    QStringList expected;
    for (qsizetype at = 0, length = 13; at < text.size() && !birthdays.isFull(); at += length) {
        // A surrogate pair stays whole.
        length = at + 13 <= text.size() && text.at(at + 12).isHighSurrogate() ? 14 : 13;
        const QString name = text.mid(at, length);
        birthdays.append({Cell("12"), Cell("03"), Cell(0), Cell(name)});
        expected += trimBlanks(toSingleLine(name)).toString();
    }
    const SaveContents contents = prepareForSaving(Settings::defaults(), birthdays, {});
    bool refusable = false;
    for (const QString &name : expected)
        refusable = refusable || name.isEmpty() || isSectionMarker(name);
    FUZZ_CHECK(contents.error.isEmpty() == !refusable);
    if (refusable)
        return;
    const QString file = formatDataFile(contents.settings, contents.birthdays, {});
    const EditorTables loaded = LoadEditorTables(encodeDataFile(file));
    FUZZ_CHECK(loaded.BirthdayTable.count() == expected.size() && !loaded.saveRefused());
    const ScanResult scanned = ScanReminders(encodeDataFile(file), QDate(2026, 3, 12));
    // The list keeps its first lines and counts the others.
    FUZZ_CHECK(scanned.List2.size() == qMin(expected.size(), MaxListLines));
    FUZZ_CHECK(scanned.List2.size() + scanned.List2More == expected.size());
    for (int i = 1; i <= loaded.BirthdayTable.count(); ++i) {
        const QString &name = expected.at(i - 1);
        FUZZ_CHECK(isSingleLine(name));
        FUZZ_CHECK(loaded.BirthdayTable.at(i).name.toText() == name);
        if (i <= scanned.List2.size())
            FUZZ_CHECK(scanned.List2.at(i - 1) == QStringLiteral("C'est l'anniversaire ") + name +
                                                      QStringLiteral(" aujourd'hui !"));
    }
}
