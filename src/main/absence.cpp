// SPDX-License-Identifier: GPL-3.0-or-later
#include "absence.h"

#include "scan/missed.h"

#include <QDir>

const QString Absence::Title = QStringLiteral("Pendant votre absence");

Absence::Absence(const QString &path) : m_path(path) {}

void Absence::passMade(const QByteArray &fileContents, const QDate &today, const QList<int> &leads)
{
    m_text.clear();
    m_birthday = false;
    m_day = QDate();
    QDate last = readLastPass(m_path);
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

void Absence::shown()
{
    if (m_day.isValid())
        record(m_day);
    m_text.clear();
    m_birthday = false;
    m_day = QDate();
}

// A day that cannot be written (a state folder Kelbo may not write) only costs the message of a
// later absence being told again: the reason goes to the error output, once.
void Absence::record(const QDate &day)
{
    m_recorded = day;
    const SaveResult written = recordLastPass(m_path, day);
    if (written.ok) {
        m_failure.clear();
        return;
    }
    if (written.error == m_failure)
        return;
    m_failure = written.error;
    qWarning("%s", qPrintable(QStringLiteral("Impossible de noter le jour du passage dans %1 : %2.")
                                  .arg(QDir::toNativeSeparators(m_path), written.error)));
}
