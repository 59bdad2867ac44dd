// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts.h"

#include <QSoundEffect>
#include <QUrl>

const QString SystemAlerts::BeepClip = QStringLiteral(":/beep.wav");

namespace
{
void play(std::unique_ptr<QSoundEffect> &effect, const QString &clip)
{
    if (!effect)
        effect = std::make_unique<QSoundEffect>();
    const QUrl source = clip.startsWith(QLatin1String(":/")) ? QUrl(QLatin1String("qrc") + clip)
                                                             : QUrl::fromLocalFile(clip);
    if (effect->source() != source)
        effect->setSource(source);
    effect->play();
}
} // namespace

SystemAlerts::SystemAlerts() = default;
SystemAlerts::~SystemAlerts() = default;

void SystemAlerts::playBirthdaySound(const QString &clip)
{
    play(m_tune, clip);
}

void SystemAlerts::beep()
{
    play(m_beep, BeepClip);
}
