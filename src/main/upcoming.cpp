// SPDX-License-Identifier: GPL-3.0-or-later
#include "upcoming.h"

#include "scan/advance.h"

#include <QDir>
#include <QFile>

const QString UpcomingNotice::Title = QStringLiteral("Kelbo : à venir");

UpcomingNotice::UpcomingNotice(const QString &settingPath, const QString &toldPath,
                               const QString &toldFallbackPath)
    : m_settingPath(settingPath), m_toldPath(toldPath), m_toldFallbackPath(toldFallbackPath)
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
    const QSet<AdvanceTold> told =
        readAdvanceTold(m_toldPath) + readAdvanceTold(m_toldFallbackPath) + m_told;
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

// A record the state folder cannot take goes to the fallback file; once the state folder takes
// it again, the fallback goes. A record neither can take only costs the notice being told again
// at a later start: the reason goes to the error output, once (the absence's record, in the same
// folder, tells the user of it).
void UpcomingNotice::shown(const QDate &day, const QSet<AdvanceTold> &told)
{
    // The dates gone by have nothing left to tell.
    m_told.removeIf([&day](const AdvanceTold &notice) { return notice.date < day; });
    // What only the fallback holds goes back with the rest.
    m_told += told + readAdvanceTold(m_toldFallbackPath);
    const Outcome<> written = recordAdvanceTold(m_toldPath, m_told, day);
    if (written.ok) {
        m_recordFailure.clear();
        QFile::remove(m_toldFallbackPath);
    } else if (const Outcome<> fallback = recordAdvanceTold(m_toldFallbackPath, m_told, day);
               fallback.ok) {
        m_recordFailure.clear();
    } else if (const QString failure =
                   QStringLiteral("Impossible de noter les annonces faites dans %1 : %2, ni dans "
                                  "%3 : %4.")
                       .arg(QDir::toNativeSeparators(m_toldPath), written.error,
                            QDir::toNativeSeparators(m_toldFallbackPath), fallback.error);
               failure != m_recordFailure) {
        m_recordFailure = failure;
        qWarning("%s", qPrintable(failure));
    }
    if (day != m_day || told != m_waiting)
        return;
    m_text.clear();
    m_birthday = false;
    m_day = QDate();
    m_waiting.clear();
}
