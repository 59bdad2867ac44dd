#include "commandline.h"
#include "data/state.h"
#include "main/alerts.h"
#include "main/clock.h"
#include "main/messages.h"
#include "main/modicone.h"
#include "main/principal.h"

#include <QApplication>
#include <QLibraryInfo>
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

    KelboState state;
    DialogMessages messages;
    SystemAlerts alerts;
    Clock clock;
    Modicone tray;
    Principal principal(state, messages, alerts, clock, tray);

    // Until the configuration window is wired in, an empty window of the same title stands in.
    QWidget configuration;
    configuration.setWindowTitle(QStringLiteral("Configuration Kelbo"));
    configuration.resize(345, 249);
    QObject::connect(&principal, &Principal::configurationRequested, &configuration, [&] {
        configuration.show();
        configuration.raise();
        configuration.activateWindow();
    });

    QObject::connect(&principal, &Principal::quitRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &tray, &Modicone::remove);
    QTimer::singleShot(0, &principal, &Principal::Form_Load);
    return app.exec();
}
