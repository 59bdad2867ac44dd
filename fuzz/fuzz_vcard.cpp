// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the vCard reader and the merge of its cards into the tables. Besides the sanitizers'
// own checks, every input must keep these properties:
//  - every name is one line, without blanks at its ends, at most MaxNameLength characters;
//  - every date is a real day of the calendar (29 February when there is no year), and the
//    placeholder year 1604 never comes through;
//  - every dated, named card is added, found already there or named as not fitting; the tables
//    stay within their capacity;
//  - the tables, saved and loaded by the configuration window's loader, come back cell for cell
//    (names stay text, even one that reads as a number);
//  - what the filter keeps, fed in pieces of any size, reads as the same contacts as the whole
//    input, and what it holds stays within a small multiple of what it was fed.
#include "check.h"
#include "data/datafile.h"
#include "data/editortables.h"
#include "data/singleline.h"
#include "data/textcodec.h"
#include "exchange/vcard.h"
#include "exchange/vcardimport.h"

#include <QDate>

namespace
{
bool sameAfterLoading(const EntryTable &loaded, const EntryTable &merged)
{
    if (loaded.count() != merged.count())
        return false;
    for (int i = 1; i <= loaded.count(); ++i) {
        const Entry &l = loaded.at(i);
        const Entry &m = merged.at(i);
        if (l.day.toText() != m.day.toText() || l.month.toText() != m.month.toText() ||
            l.year.toNumber() != m.year.toNumber() || l.name.toText() != m.name.toText())
            return false;
    }
    return true;
}

// The input through the filter, cut into pieces whose sizes come from its own bytes, so that
// every cut (inside a line end, a head, a UTF-16 unit) is tried.
QByteArray filtered(QByteArrayView bytes)
{
    VCardFilter filter;
    qsizetype at = 0;
    for (qsizetype piece = 0; at < bytes.size(); ++piece) {
        const qsizetype size =
            qMin(bytes.size() - at, qsizetype(1 + uchar(bytes[piece % bytes.size()]) % 16));
        filter.feed(bytes.sliced(at, size));
        at += size;
        FUZZ_CHECK(filter.keptSize() <= 3 * at + 3);
    }
    filter.finish();
    const QByteArray kept = filter.takeKept();
    FUZZ_CHECK(kept.size() == filter.keptSize());
    return kept;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<VCardContact> contacts = readVCards(bytes);
    int dates = 0;
    for (const VCardContact &contact : contacts) {
        FUZZ_CHECK(isSingleLine(contact.name));
        FUZZ_CHECK(contact.name == contact.name.trimmed());
        FUZZ_CHECK(contact.name.size() <= MaxNameLength);
        for (const auto &date : {contact.birthday, contact.anniversary}) {
            if (!date)
                continue;
            FUZZ_CHECK(date->year != 1604 && date->year >= 0);
            FUZZ_CHECK(
                QDate(date->year == 0 ? 2000 : date->year, date->month, date->day).isValid());
            if (!contact.name.isEmpty())
                ++dates;
        }
    }

    EntryTable birthdays;
    EntryTable appointments;
    const ImportOutcome outcome = mergeContacts(contacts, birthdays, appointments);
    FUZZ_CHECK(outcome.added() + outcome.alreadyPresent + outcome.notFitting.size() == dates);
    FUZZ_CHECK(birthdays.count() == outcome.birthdaysAdded &&
               appointments.count() == outcome.anniversariesAdded);
    FUZZ_CHECK(isSingleLine(importSummary(outcome)));

    const EditorTables loaded = LoadEditorTables(
        encodeDataFile(formatDataFile(Settings::defaults(), birthdays, appointments)));
    FUZZ_CHECK(sameAfterLoading(loaded.BirthdayTable, birthdays));
    FUZZ_CHECK(sameAfterLoading(loaded.AppointmentTable, appointments));

    FUZZ_CHECK(readVCards(filtered(bytes)) == contacts);
    return 0;
}
