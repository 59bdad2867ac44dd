// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts.h"

#include "modules/loader.h"
#include "sound/eventsounds.h"

#include <QFile>
#include <QProcess>
#include <QTimer>
#include <utility>

const char *const SystemAlerts::BeepEvent = "bell";
const char *const SystemAlerts::TuneFile = "Kelsnd.wav";

namespace
{
// An empty path gives the file of that name in Kelbo's library folder; any other path is kept as
// given.
QString inLibraryFolder(const QString &path, const char *fileName)
{
    return path.isEmpty() ? QFile::decodeName(kelboLibraryPath(fileName).c_str()) : path;
}
} // namespace

SystemAlerts::SystemAlerts(const QString &tune, const QString &soundLibrary, const QString &player)
    : m_tune(tune.isEmpty() ? QFile::decodeName(kelboDataPath(TuneFile).c_str()) : tune),
      m_soundLibrary(inLibraryFolder(soundLibrary, KelboSound.fileName)),
      m_player(inLibraryFolder(player, SoundPlayerFileName))
{
}

// What still plays stops with the program.
SystemAlerts::~SystemAlerts()
{
    // Each kind is stopped in turn, so no player is left running, and a callback still waiting in
    // whenTuneHeard is called through stop(Tune).
    for (int kind = 0; kind < KindCount; ++kind)
        stop(Kind(kind));
}

void SystemAlerts::playBirthdaySound()
{
    play(Tune, QStringLiteral("file"), m_tune);
}

void SystemAlerts::beep()
{
    play(Beep, QStringLiteral("event"), QString::fromLatin1(BeepEvent));
}

// Slots are emptied in ended() and stop(), so a player that has ended but is not yet deleted no
// longer counts.
bool SystemAlerts::playing() const
{
    for (const QProcess *player : m_players) {
        if (player)
            return true;
    }
    return false;
}

void SystemAlerts::play(Kind kind, const QString &what, const QString &sound)
{
    if (m_silent)
        return;
    // Stopping first gives the start-over rule: a second request of the same kind kills the
    // earlier player and releases a waiting tune callback.
    stop(kind);
    auto *player = new QProcess(this);
    m_players[kind] = player;
    player->setStandardInputFile(QProcess::nullDevice());
    // Only the tune's player keeps its output: the SoundPlayerStarted line it prints marks the
    // tune as begun, but only while that player is still the current one.
    if (kind == Tune) {
        connect(player, &QProcess::readyReadStandardOutput, this, [this, player] {
            if (m_players[Tune] == player &&
                player->readAllStandardOutput().contains(QByteArray(SoundPlayerStarted).trimmed()))
                tuneHeard();
        });
    } else {
        player->setStandardOutputFile(QProcess::nullDevice());
    }
    // The timer is a child of the player, so it is deleted with it; with the default 10000 ms the
    // warning reads "au bout de 10 s".
    auto *bound = new QTimer(player);
    bound->setSingleShot(true);
    connect(bound, &QTimer::timeout, this, [this, kind] {
        sayWhySilent(kind, QStringLiteral("pas de fin au bout de %1 s : le serveur de son ne "
                                          "répond pas")
                               .arg(m_longestSoundMs / 1000.0));
        stop(kind);
    });
    connect(player, &QProcess::finished, this, [this, kind, player] { ended(kind, player); });
    connect(player, &QProcess::errorOccurred, this,
            [this, kind, player](QProcess::ProcessError error) {
                // Only a failure to start, and only of the current player, silences the run; other
                // errors end in finished(), which ended() handles.
                if (error != QProcess::FailedToStart || m_players[kind] != player)
                    return;
                goSilent(QStringLiteral("le lecteur %1 ne démarre pas (%2)")
                             .arg(m_player, player->errorString()));
                stop(kind);
            });
    player->start(m_player, {m_soundLibrary, what, sound});
    bound->start(m_longestSoundMs);
}

void SystemAlerts::whenTuneHeard(std::function<void()> heard)
{
    // With no tune playing, heard runs at once; otherwise it replaces any callback already
    // waiting, and that earlier one is never called.
    if (!m_players[Tune]) {
        heard();
        return;
    }
    m_tuneHeard = std::move(heard);
}

void SystemAlerts::tuneHeard()
{
    // The callback is taken out before it is called, so it runs at most once, even if it starts
    // another tune.
    if (const std::function<void()> heard = std::exchange(m_tuneHeard, {}))
        heard();
}

void SystemAlerts::ended(Kind kind, QProcess *player)
{
    // A player that is no longer the current one of its kind is ignored here.
    if (m_players[kind] != player)
        return;
    if (kind == Tune)
        tuneHeard();
    const QString why = QString::fromLocal8Bit(player->readAllStandardError()).trimmed();
    // A crash or kill is reported for this sound only, NoSoundSystem silences every later sound,
    // and any other code but SoundPlayed reports the player's stderr text.
    if (player->exitStatus() != QProcess::NormalExit)
        sayWhySilent(kind, QStringLiteral("le lecteur s'est arrêté"));
    else if (player->exitCode() == NoSoundSystem)
        goSilent(
            QStringLiteral("la bibliothèque %1 ne se charge pas (%2)").arg(m_soundLibrary, why));
    else if (player->exitCode() != SoundPlayed)
        sayWhySilent(kind, why);
    m_players[kind] = nullptr;
    player->deleteLater();
}

// A player still running is stopped, and goes once it has ended; what it would have said is no
// longer heard.
void SystemAlerts::stop(Kind kind)
{
    QProcess *player = m_players[kind];
    if (!player)
        return;
    m_players[kind] = nullptr;
    if (kind == Tune)
        tuneHeard();
    // Dropping the connections keeps ended(), the timeout and the error handler from running for
    // this player; a running one is killed and deleted once it has finished.
    player->disconnect(this);
    if (player->state() == QProcess::NotRunning) {
        player->deleteLater();
        return;
    }
    connect(player, &QProcess::finished, player, &QObject::deleteLater);
    player->kill();
}

void SystemAlerts::sayWhySilent(Kind kind, const QString &why) const
{
    qWarning("%s", qPrintable(QStringLiteral("Kelbo : %1 ne joue pas (%2).")
                                  .arg(kind == Tune ? QStringLiteral("la mélodie")
                                                    : QStringLiteral("le bip"),
                                       why)));
}

// Tried again at every sound, the sound system would fail alike: it is given up for the run.
void SystemAlerts::goSilent(const QString &why)
{
    m_silent = true;
    qWarning("%s", qPrintable(QStringLiteral("Kelbo : pas de son, %1.").arg(why)));
}
