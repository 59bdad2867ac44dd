// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/config.h"
#include "configurationopener.h"
#include "data/state.h"
#include "dav/accounts.h"
#include "files/paths.h"
#include "guientry.h"
#include "instance/quitsignals.h"
#include "instance/singleinstance.h"
#include "main/alerts.h"
#include "main/modicone.h"
#include "main/notifications.h"
#include "main/principal.h"
#include "periodicsync.h"
#include "ui/clock.h"
#include "ui/icons.h"
#include "ui/messages.h"

#include <functional>
#include <QApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

// The desktop program: one Kelbo per user, the start-up display, then the tray icon until
// "Quitter". The only symbol this library exports.
extern "C" Q_DECL_EXPORT int kelbo_gui_main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The name desktops show for the program: the tray item's title (a StatusNotifierItem host
    // lists it among hidden icons), what a screen reader calls the application.
    QApplication::setApplicationName(QStringLiteral("Kelbo"));
    // The program lives on in the tray while its windows are hidden or closed.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(kelboIcon(QStringLiteral("giftbox")));
    // Kelbo speaks French whatever the user's locale, Qt's own texts included.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_fr"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    DialogMessages messages;
    // A start that cannot go on says why where the user looks: in a box, and on stderr for logs.
    const auto cannotGoOn = [&messages](const QString &why) {
        qCritical("%s", qPrintable(why));
        messages.inform(nullptr, why, QMessageBox::Critical);
        return 1;
    };

    // One Kelbo per user: a second start shows the running one's window and ends here.
    SingleInstance instance(kelboFolder());
    if (!instance.claim()) {
        if (!instance.errorString().isEmpty())
            return cannotGoOn(QStringLiteral("Kelbo ne peut pas démarrer : ") +
                              instance.errorString());
        if (instance.activateRunning())
            return 0;
        return cannotGoOn(QStringLiteral("Kelbo est déjà lancé mais ne répond pas."));
    }
    // From here on SIGTERM and SIGHUP end Kelbo as "Quitter" does, so that its lock and socket
    // go with it. Until now a signal ends the process outright, and a next start takes over
    // whatever it left.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &QCoreApplication::quit);

    // What saves killed before their rename left beside the data file goes, now that no other
    // Kelbo of this folder runs (one still saving from another machine is left a minute).
    KelboState state;
    state.store.removeLeftoverCopies();
    SystemAlerts alerts;
    Clock clock;
    Modicone tray;
    DesktopNotifications notifications(tray);
    Principal principal(state, messages, alerts, clock, tray, notifications);
    QObject::connect(&instance, &SingleInstance::activationRequested, &principal,
                     &Principal::activate);

    // One configuration window at a time; each opening reloads the tables from the file.
    ConfigurationOpener configuration(state, messages, clock, principal);

    // Whether the configuration window is open, asked one way: an import from the command line is
    // refused and the hourly sync below waits while it is (its save would drop what they wrote);
    // once written, the file is read again.
    const std::function<bool()> configurationOpen = [&configuration] {
        return configuration.window() && configuration.window()->isVisible();
    };
    instance.setBusy(configurationOpen);
    QObject::connect(&instance, &SingleInstance::reloadRequested, &principal,
                     &Principal::refreshLists);

    QObject::connect(&principal, &Principal::quitRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &tray, &Modicone::remove);
    QTimer::singleShot(0, &principal, &Principal::startUp);

    // The accounts' sync at start and every hour, in a child "kelbo --sync" that takes the
    // reload request above; a failure is told once per kind.
    PeriodicSync sync(
        QCoreApplication::applicationFilePath(), accountsFilePath(),
        {configurationOpen, [&principal](const QString &message) { principal.tell(message); }});
    QTimer::singleShot(0, &sync, &PeriodicSync::start);
    return app.exec();
}
