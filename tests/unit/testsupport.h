/*
 * Core test suites get a fixture loader that stops the run on a missing file, builders that turn
 * entries into an EntryTable in the order given, and a table comparison. identical() walks both
 * tables in step, stops at the first difference, and can report it as text for COMPARE_TABLES.
 */
#pragma once

#include "data/entrytable.h"

#include <QFile>
#include <QString>
#include <QTest>

// Shared by the core tests: fixtures and short ways to write entries.

inline QByteArray fixture(const QString &name)
{
    // KELBO_FIXTURES must be a string literal, joined to "/" at compile time, so name is taken
    // relative to the fixtures folder.
    QFile file(QStringLiteral(KELBO_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

inline Entry entry(const Cell &day, const Cell &month, const Cell &year, const QString &name)
{
    return Entry{day, month, year, Cell(name)};
}

inline EntryTable table(std::initializer_list<Entry> entries)
{
    EntryTable t;
    for (const Entry &e : entries)
        t.append(e);
    return t;
}

// Exact comparison of two tables: same kinds of cells and same values.
inline bool identical(const EntryTable &a, const EntryTable &b, QString *why = nullptr)
{
    if (a.count() != b.count()) {
        if (why)
            *why = QStringLiteral("counts %1 and %2").arg(a.count()).arg(b.count());
        return false;
    }
    // Entries are numbered from 1 to count(), as at() takes them. The counts already match here,
    // so every index exists in both tables.
    for (int i = 1; i <= a.count(); ++i) {
        const Entry &x = a.at(i);
        const Entry &y = b.at(i);
        if (!x.day.isIdentical(y.day) || !x.month.isIdentical(y.month) ||
            !x.year.isIdentical(y.year) || !x.name.isIdentical(y.name)) {
            // The first differing entry ends the walk. Its four cells from both tables, as text,
            // go into why.
            if (why)
                *why = QStringLiteral("entry %1: %2/%3/%4 %5 against %6/%7/%8 %9")
                           .arg(i)
                           .arg(x.day.toText(), x.month.toText(), x.year.toText(), x.name.toText(),
                                y.day.toText(), y.month.toText(), y.year.toText(), y.name.toText());
            return false;
        }
    }
    return true;
}

// why is set only on a mismatch, and QVERIFY2 shows it as the failure message.
#define COMPARE_TABLES(actual, expected)                                                           \
    do {                                                                                           \
        QString why;                                                                               \
        QVERIFY2(identical(actual, expected, &why), qPrintable(why));                              \
    } while (false)
