#include "alerts.h"

#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

SystemAlerts::SystemAlerts() = default;
SystemAlerts::~SystemAlerts() = default;

void SystemAlerts::playBirthdaySound(const QString &clip)
{
    if (!m_effect)
        m_effect = std::make_unique<QSoundEffect>();
    const QUrl source = clip.startsWith(QLatin1String(":/")) ? QUrl(QLatin1String("qrc") + clip)
                                                             : QUrl::fromLocalFile(clip);
    m_effect->setSource(source);
    m_effect->play();
}

void SystemAlerts::beep()
{
    QApplication::beep();
}
