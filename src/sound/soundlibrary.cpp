// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipplayer.h"

#include <QEventLoop>
#include <QSoundEffect>
#include <QTimer>

namespace
{
// Long enough for any clip of ours to decode.
constexpr int LoadingWaitMs = 3000;

class EffectPlayer final : public ClipPlayer
{
public:
    // Qt's sample cache, torn down as the process ends, waits for the thread that decodes a clip
    // while that thread waits for the cache: a clip still loading then would hang the exit. Let
    // it finish loading first.
    ~EffectPlayer() override
    {
        if (m_effect.status() != QSoundEffect::Loading)
            return;
        QEventLoop loop;
        QObject::connect(&m_effect, &QSoundEffect::statusChanged, &loop, [this, &loop] {
            if (m_effect.status() != QSoundEffect::Loading)
                loop.quit();
        });
        QTimer::singleShot(LoadingWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }

    void play(const QUrl &clip) override
    {
        if (m_effect.source() != clip)
            m_effect.setSource(clip);
        m_effect.play();
    }

private:
    QSoundEffect m_effect;
};
} // namespace

extern "C" Q_DECL_EXPORT ClipPlayer *kelbo_sound_new_player()
{
    return new EffectPlayer;
}
