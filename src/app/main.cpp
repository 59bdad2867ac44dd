#include "commandline.h"
#include "config/config.h"
#include "data/datafile.h"
#include "data/state.h"
#include "main/alerts.h"
#include "main/clock.h"
#include "main/messages.h"
#include "main/modicone.h"
#include "main/notifications.h"
#include "main/principal.h"
#include "singleinstance.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (const auto status = runCommandLine(args))
        return *status;

    QApplication app(argc, argv);
    // The program lives on in the tray while its windows are hidden or closed.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/giftbox.svg")));
    // Kelbo speaks French whatever the user's locale, Qt's own texts included.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_fr"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // One Kelbo per user: a second start shows the running one's window and ends here.
    SingleInstance instance(kelboFolder());
    if (!instance.claim()) {
        if (instance.activateRunning())
            return 0;
        qCritical("Kelbo est déjà lancé mais ne répond pas.");
        return 1;
    }

    KelboState state;
    DialogMessages messages;
    SystemAlerts alerts;
    Clock clock;
    Modicone tray;
    DesktopNotifications notifications(tray.trayIcon());
    Principal principal(state, messages, alerts, clock, tray, notifications);
    QObject::connect(&instance, &SingleInstance::activationRequested, &principal,
                     &Principal::activate);

    // One configuration window at a time; each opening reloads the tables from the file.
    QPointer<Config> configuration;
    QObject::connect(&principal, &Principal::configurationRequested, &principal, [&] {
        if (!configuration) {
            configuration = new Config(state, messages);
            QObject::connect(configuration, &Config::saved, &principal, &Principal::ScanReminders);
        }
        configuration->show();
        configuration->raise();
        configuration->activateWindow();
    });

    // An import from the command line: refused while the configuration window is open (its
    // save would drop what was imported); once written, the file is read again.
    QObject::connect(&instance, &SingleInstance::reloadAsked, &principal,
                     [&](bool *busy) { *busy = configuration && configuration->isVisible(); });
    QObject::connect(&instance, &SingleInstance::reloadRequested, &principal,
                     &Principal::ScanReminders);

    QObject::connect(&principal, &Principal::quitRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &tray, &Modicone::remove);
    QTimer::singleShot(0, &principal, &Principal::Form_Load);
    const int status = app.exec();
    delete configuration;
    return status;
}
