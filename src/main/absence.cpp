// SPDX-License-Identifier: GPL-3.0-or-later
#include "absence.h"

#include "scan/missed.h"

#include <QDir>
#include <QFile>
#include <utility>

const QString Absence::Title = QStringLiteral("Pendant votre absence");

Absence::Absence(const QString &path, const QString &fallbackPath)
    : m_path(path), m_fallbackPath(fallbackPath)
{
}

void Absence::passMade(const QByteArray &fileContents, const QDate &today, const QList<int> &leads)
{
    m_text.clear();
    m_birthday = false;
    m_day = QDate();
    QDate last = readLastPass(m_path);
    // The fallback holds a day only while the state folder could not take it.
    const QDate fallback = readLastPass(m_fallbackPath);
    if (fallback.isValid() && (!last.isValid() || last < fallback))
        last = fallback;
    // A day this run could not write still counts: what it has told is not told again.
    if (m_recorded.isValid() && (!last.isValid() || last < m_recorded))
        last = m_recorded;
    if (last == today)
        return;
    const MissedDays missed = missedDays(fileContents, today, last, leads);
    if (missed.lines.isEmpty()) {
        record(today);
        return;
    }
    m_text = missed.lines.join(u'\n');
    m_birthday = missed.birthday;
    m_day = today;
}

void Absence::shown(const QDate &day)
{
    // A later pass may have recorded its own day while this message was on its way.
    if (!m_recorded.isValid() || m_recorded < day)
        record(day);
    if (day != m_day)
        return;
    m_text.clear();
    m_birthday = false;
    m_day = QDate();
}

QString Absence::takeProblem()
{
    return std::exchange(m_problem, QString());
}

// A day the state folder cannot take (a folder Kelbo may not write or make, a read-only file, a
// folder in its place) would have the same absence told at every start, or none ever: it goes to
// the fallback file instead, and the user is told once. Once the state folder takes it again, the
// fallback file goes.
void Absence::record(const QDate &day)
{
    m_recorded = day;
    const Outcome<> written = recordLastPass(m_path, day);
    if (written.ok) {
        m_failure.clear();
        QFile::remove(m_fallbackPath);
        return;
    }
    const Outcome<> fallback = recordLastPass(m_fallbackPath, day);
    const QString where = QDir::toNativeSeparators(m_path);
    const QString problem =
        fallback.ok
            ? QStringLiteral("Impossible de noter le jour du passage dans %1 : %2. Kelbo le note "
                             "à la place dans %3.")
                  .arg(where, written.error, QDir::toNativeSeparators(m_fallbackPath))
            : QStringLiteral("Impossible de noter le jour du passage dans %1 : %2, ni dans %3 : "
                             "%4. Ce qui tombe pendant une absence pourra être signalé de "
                             "nouveau.")
                  .arg(where, written.error, QDir::toNativeSeparators(m_fallbackPath),
                       fallback.error);
    if (problem == m_failure)
        return;
    m_failure = problem;
    m_problem = problem;
    qWarning("%s", qPrintable(problem));
}
