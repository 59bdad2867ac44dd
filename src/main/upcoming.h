// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/advancesetting.h"
#include "data/advancetold.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

// The advance notice, "Kelbo : à venir", for whoever turned it on ("Prévenir aussi à
// l'avance"): on the days that are a lead before a birthday or an appointment, one message with
// a line for each. Each date is told once for each lead: what has been told is kept in a file of
// the state folder (data/advancetold.h), written once the message has been shown, so that another
// pass or another start that day tells nothing again and a Kelbo that ended before it could show
// it tells it at its next start that day. What the state folder cannot take goes to a fallback
// file in the cache location, as the day of the last pass does; both count. The setting is read
// afresh at every pass, so that kelbo --advance and the configuration window take effect at the
// next one.
class UpcomingNotice
{
public:
    static const QString Title;

    explicit UpcomingNotice(const QString &settingPath = advanceSettingPath(),
                            const QString &toldPath = advanceToldPath(),
                            const QString &toldFallbackPath = advanceToldFallbackPath());

    // A pass on today read fileContents: what falls a lead from today and has not been told yet
    // waits to be shown.
    void passMade(const QByteArray &fileContents, const QDate &today);

    // The leads in force at the last pass: none while the notices are off.
    QList<int> leads() const { return m_leads; }

    // The message waiting, one line per birthday or appointment; empty when nothing waits.
    QString text() const { return m_text; }
    // Whether a birthday is among its lines.
    bool birthday() const { return m_birthday; }
    // The day of the pass whose message waits, and the dates and leads it tells.
    QDate day() const { return m_day; }
    QSet<AdvanceTold> waiting() const { return m_waiting; }

    // The message of the pass on day, which tells told, has been shown: they are recorded as
    // told. A later pass may have found another message meanwhile, which still waits.
    void shown(const QDate &day, const QSet<AdvanceTold> &told);

private:
    QString m_settingPath;
    QString m_toldPath;
    QString m_toldFallbackPath;
    QList<int> m_leads;
    QString m_settingFailure; // why the setting could not be read, said once
    QString m_text;
    bool m_birthday = false;
    QDate m_day;                 // the day of the pass whose message waits
    QSet<AdvanceTold> m_waiting; // what that message tells
    QSet<AdvanceTold> m_told;    // what this run has told, in case the file could not take it
    QString m_recordFailure;     // why the last record failed, said once
};
