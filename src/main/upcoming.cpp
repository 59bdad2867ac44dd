// SPDX-License-Identifier: GPL-3.0-or-later
#include "upcoming.h"

#include "scan/advance.h"

#include <QDir>

const QString UpcomingNotice::Title = QStringLiteral("Kelbo : à venir");

UpcomingNotice::UpcomingNotice(const QString &settingPath, const QString &toldPath)
    : m_settingPath(settingPath), m_toldPath(toldPath)
{
}

void UpcomingNotice::passMade(const QByteArray &fileContents, const QDate &today)
{
    m_text.clear();
    m_birthday = false;
    m_day = QDate();
    m_waiting.clear();
    const AdvanceSettingFile setting = readAdvanceSetting(m_settingPath);
    // A setting that cannot be read leaves the notices off; the reason goes to the error output,
    // once.
    if (!setting.ok && setting.error != m_settingFailure)
        qWarning("%s",
                 qPrintable(QStringLiteral("Impossible de lire le réglage %1 : %2.")
                                .arg(QDir::toNativeSeparators(m_settingPath), setting.error)));
    m_settingFailure = setting.error;
    m_leads = setting.setting.leads();
    if (m_leads.isEmpty())
        return;
    // Read afresh at every pass: what another Kelbo sharing the home has told is not told again.
    const QSet<AdvanceTold> told = readAdvanceTold(m_toldPath) + m_told;
    QList<int> untold;
    for (const int lead : std::as_const(m_leads)) {
        if (!told.contains({today.addDays(lead), lead}))
            untold.append(lead);
    }
    const AdvanceNotice notice = advanceNotice(fileContents, today, untold);
    if (notice.lines.isEmpty())
        return;
    m_text = notice.lines.join(u'\n');
    m_birthday = notice.birthday;
    m_day = today;
    for (const int lead : notice.leads)
        m_waiting.insert({today.addDays(lead), lead});
}

// A record that cannot be written (a state folder Kelbo may not write) only costs the notice
// being told again at a later start: the reason goes to the error output, once.
void UpcomingNotice::shown(const QDate &day, const QSet<AdvanceTold> &told)
{
    // The dates gone by have nothing left to tell.
    m_told.removeIf([&day](const AdvanceTold &notice) { return notice.date < day; });
    m_told += told;
    const SaveResult written = recordAdvanceTold(m_toldPath, m_told, day);
    if (written.ok) {
        m_recordFailure.clear();
    } else if (written.error != m_recordFailure) {
        m_recordFailure = written.error;
        qWarning("%s",
                 qPrintable(QStringLiteral("Impossible de noter les annonces faites dans %1 : "
                                           "%2.")
                                .arg(QDir::toNativeSeparators(m_toldPath), written.error)));
    }
    if (day != m_day || told != m_waiting)
        return;
    m_text.clear();
    m_birthday = false;
    m_day = QDate();
    m_waiting.clear();
}
