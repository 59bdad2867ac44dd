// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by every QtTest suite: the day the fixtures are written for, the fixtures, reading and
// writing files, the data-file and table builders, an exact table comparison, and a limit on the
// size of the files a test writes.

#include "data/entrytable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// The fixtures' lists are written for this Thursday, 12 March 2026; the tests live on it.
inline const QDate Today(2026, 3, 12);

// The path of a file of tests/fixtures.
inline QString fixturePath(const QString &name)
{
    return QStringLiteral(KELBO_FIXTURES "/") + name;
}

// A file of tests/fixtures; the test stops when it is missing.
inline QByteArray fixture(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The file's bytes; empty when there is no such file.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's bytes, or "(no file)": a failure then tells a missing file from an empty one.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// Writes the file, making its folder first; the test stops when it cannot.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A data file in the program's own format, windows-1252. Records are written
// "day|month|year|name"; settings are the three lines of the "[Configuration]" section.
inline QByteArray dataFile(const QStringList &birthdays, const QStringList &appointments,
                           const QString &settings = QStringLiteral(" 5 \r\n 1 \r\n 1 \r\n"))
{
    QString text = QStringLiteral("Kelbodates\r\n\r\n[Configuration]\r\n") + settings +
                   QStringLiteral("\r\n[Date Anniversaire]\r\n");
    const auto records = [&text](const QStringList &list) {
        for (const QString &record : list)
            text += record.split(u'|').join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n\r\n\r\n\r\n\r\n");
    };
    records(birthdays);
    text += QStringLiteral("[Date RDV]\r\n");
    records(appointments);
    return text.toLatin1();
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

// An entry as a record is written to dataFile(): "day|month|year|name".
inline QString describe(const Entry &e)
{
    return QStringList{e.day.toText(), e.month.toText(), e.year.toText(), e.name.toText()}.join(
        u'|');
}

inline QStringList describe(const EntryTable &table)
{
    QStringList entries;
    for (int i = 1; i <= table.count(); ++i)
        entries.append(describe(table.at(i)));
    return entries;
}

// What the user is told when a new entry is refused, word for word: the core checks the entry
// and the configuration window shows its message.
namespace Refusal
{
inline const QString NoName = QStringLiteral("Veuillez entrer un nom");
inline const QString BadDay = QStringLiteral("Veuillez entrer un jour compris entre 1 et 31");
inline const QString BadMonth = QStringLiteral("Veuillez entrer un mois compris entre 1 et 12");
inline const QString NoSuchDay = QStringLiteral("Veuillez entrer un jour qui existe dans ce mois");
// A year of birth runs from 1000 to this year.
inline QString badBirthYear(int thisYear)
{
    return QStringLiteral(
               "Veuillez entrer une année de naissance entre 1000 et %1, ou 0 si elle est inconnue")
        .arg(thisYear);
}
} // namespace Refusal

// Where two tables that are not sameAs() differ, for a failure message.
inline QString tableDifference(const EntryTable &a, const EntryTable &b)
{
    if (a.count() != b.count())
        return QStringLiteral("counts %1 and %2").arg(a.count()).arg(b.count());
    for (int i = 1; i <= a.count(); ++i) {
        const Entry &x = a.at(i);
        const Entry &y = b.at(i);
        if (!x.day.isIdentical(y.day) || !x.month.isIdentical(y.month) ||
            !x.year.isIdentical(y.year) || !x.name.isIdentical(y.name))
            return QStringLiteral("entry %1: %2/%3/%4 %5 against %6/%7/%8 %9")
                .arg(i)
                .arg(x.day.toText(), x.month.toText(), x.year.toText(), x.name.toText(),
                     y.day.toText(), y.month.toText(), y.year.toText(), y.name.toText());
    }
    return QStringLiteral("the same entries, cells of other kinds");
}

// Exact comparison of two tables: same kinds of cells and same values.
#define COMPARE_TABLES(actual, expected)                                                           \
    do {                                                                                           \
        const EntryTable &actual_ = (actual);                                                      \
        const EntryTable &expected_ = (expected);                                                  \
        QVERIFY2(actual_.sameAs(expected_), qPrintable(tableDifference(actual_, expected_)));      \
    } while (false)

// Sets one of this process's limits (setrlimit) and puts the old one back when it goes out of
// scope.
class ResourceLimit
{
public:
    ResourceLimit(int resource, rlim_t value) : m_resource(resource)
    {
        getrlimit(m_resource, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = value;
        m_ok = setrlimit(m_resource, &limit) == 0;
    }
    ~ResourceLimit() { setrlimit(m_resource, &m_old); }
    ResourceLimit(const ResourceLimit &) = delete;
    ResourceLimit &operator=(const ResourceLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    int m_resource;
    rlimit m_old{};
    bool m_ok = false;
};

// Limits the size of any file this process writes, so that a save fails the way it does on a
// full disk (permissions cannot make it fail: the tests may run as root). Past the limit the
// kernel's SIGXFSZ is ignored, so the write fails instead of ending the test. Both are lifted
// again when it goes out of scope.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
        : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN)), m_limit(RLIMIT_FSIZE, bytes)
    {
    }
    ~FileSizeLimit() { std::signal(SIGXFSZ, m_oldHandler); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return m_limit.ok(); }

private:
    void (*m_oldHandler)(int);
    ResourceLimit m_limit;
};

// Sets the process's umask, and puts the old one back when it goes out of scope.
class Umask
{
public:
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_saved;
};
