// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/lastpass.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// The message of what fell while no pass ran, "Pendant votre absence", told once. It rests on the
// day of the last pass (data/lastpass.h), which is recorded only once the message has been
// shown: Kelbo ended before it could show it (quit during the start-up display, a crash, the end
// of the session) tells it at its next start, and the worst a failure can do is tell it twice,
// never lose it. A pass with nothing missed records its day at once. A day the state folder
// cannot take goes to the fallback file in the cache location; the later of the two files counts.
class Absence
{
public:
    static const QString Title;

    explicit Absence(const QString &path = lastPassPath(),
                     const QString &fallbackPath = lastPassFallbackPath());

    // A pass on today read fileContents: what fell since the day of the last pass, if anything,
    // waits to be shown, with the dates to come whose advance notice (leads days before them)
    // fell meanwhile. The day is read afresh at every pass, so that a message another Kelbo
    // sharing the home has already shown is not shown again.
    void passMade(const QByteArray &fileContents, const QDate &today, const QList<int> &leads = {});

    // The message waiting, one line per birthday or appointment; empty when nothing waits.
    QString text() const { return m_text; }
    // Whether a birthday is among its lines.
    bool birthday() const { return m_birthday; }
    // The day of the pass whose message waits.
    QDate day() const { return m_day; }

    // The message of the pass on day has been shown: that day is recorded.
    void shown(const QDate &day);

    // Why the day could not be recorded where it belongs, and where it went instead, to be told
    // to the user; each reason is given once, then this is empty until another comes.
    QString takeProblem();

    // Whether a pass of Kelbo has been recorded here, in this run or an earlier one (in the
    // state folder or, when that could not take it, in the fallback file).
    bool ranBefore() const
    {
        return m_recorded.isValid() || readLastPass(m_path).isValid() ||
               readLastPass(m_fallbackPath).isValid();
    }

private:
    void record(const QDate &day);

    QString m_path;
    QString m_fallbackPath;
    QString m_problem; // not told yet
    QString m_text;
    bool m_birthday = false;
    QDate m_day;       // the day of the pass whose message waits
    QDate m_recorded;  // the day this run last recorded, in case the file could not take it
    QString m_failure; // why the last record failed, said once
};
