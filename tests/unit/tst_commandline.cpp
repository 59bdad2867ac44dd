// SPDX-License-Identifier: GPL-3.0-or-later
#include "kelborun.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Runs the real kelbo binary's command-line modes against a private configuration folder.
class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    using Run = KelboRun;

    // Passes the temporary folder to runKelbo as the configuration location, so each test reads
    // and writes only its own copy of the data, plus any extra environment.
    static Run kelbo(const QTemporaryDir &config, const QStringList &args,
                     const QProcessEnvironment &extra = {})
    {
        return runKelbo(config.path(), args, extra);
    }

    // Copies a named fixture into the kelbo subfolder of the configuration. fileName can be
    // changed so a test can install the data file under another spelling.
    static void install(const QTemporaryDir &config, const QString &fixtureName,
                        const QString &fileName = QStringLiteral("Kelbconf.ini"))
    {
        writeFile(config.filePath(QStringLiteral("kelbo/") + fileName), fixture(fixtureName));
    }

private slots:
    // Each row gives a fixture, the day passed to --date and the whole standard output expected.
    // In the first row, 12 March with "Dans 3 jours" puts Marie's birthday on 15 March.
    void listPrintsTheListsForADate_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected");

        QTest::newRow("birthday ahead") << "example.ini"
                                        << "2026-03-12"
                                        << "Anniversaire à souhaiter\n"
                                           "  Dans 3 jours, on fetera les 56 ans de Marie\n"
                                           "Aujourd'hui c'est l'anniversaire de\n"
                                           "R.D.V.\n"
                                           "Info-bulle : Aucun RDV\n";
        // The row name says this fixture is windows-1252. The expected "Fête des rois" only
        // matches if kelbo converts the text to UTF-8 on output.
        QTest::newRow("windows-1252 file printed in utf-8")
            << "fresh-add.ini"
            << "2027-01-07"
            << "Anniversaire à souhaiter\n"
               "Aujourd'hui c'est l'anniversaire de\n"
               "R.D.V.\n"
               "  Aujourd'hui dernier jour pour : Fête des rois\n"
               "Info-bulle : Aujourd'hui dernier jour pour : Fête des rois\n";
        QTest::newRow("birthday today") << "fresh-add.ini"
                                        << "2026-03-15"
                                        << "Anniversaire à souhaiter\n"
                                           "Aujourd'hui c'est l'anniversaire de\n"
                                           "  C'est l'anniversaire Éloïse aujourd'hui !\n"
                                           "R.D.V.\n"
                                           "Info-bulle : Aucun RDV\n";
    }

    void listPrintsTheListsForADate()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, date);
        QFETCH(QString, expected);

        QTemporaryDir config;
        install(config, fixtureName);
        // Passing --date fixes "today", so the lists do not depend on the day the test runs.
        const Run run = kelbo(config, {QStringLiteral("--list"), QStringLiteral("--date"), date});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, expected);
        QCOMPARE(run.status, 0);
    }

    // Without any display (neither DISPLAY nor WAYLAND_DISPLAY, nor a platform named outright),
    // kelbo says in French that there is no graphical session and ends with status 1, instead of
    // Qt's English plugin error and a core dump. Nothing is written.
    void noGraphicalSession()
    {
        QTemporaryDir config;
        install(config, QStringLiteral("example.ini"));
        QProcessEnvironment environment;
        // All three are given empty values so the session running the tests cannot lend kelbo a
        // display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
        environment.insert(QStringLiteral("DISPLAY"), QString());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
        // With no arguments kelbo starts the desktop mode, which is the one that needs a display.
        const Run run = kelbo(config, {}, environment);
        QCOMPARE(run.err, QStringLiteral("Kelbo ne peut pas démarrer : aucune session graphique "
                                         "trouvée (ni DISPLAY ni WAYLAND_DISPLAY n'est défini). "
                                         "Lancez Kelbo depuis le bureau, ou utilisez kelbo "
                                         "--list.\n"));
        QCOMPARE(run.out, QString());
        QCOMPARE(run.status, 1);
        // The folder still holds only the data file, so the failed start created nothing.
        QCOMPARE(QDir(config.filePath(QStringLiteral("kelbo"))).entryList(QDir::Files),
                 QStringList{"Kelbconf.ini"});
    }

    void listFindsTheFileWhateverItsCaseAndWritesNothing()
    {
        QTemporaryDir config;
        // The file is installed in upper case, so the listing only succeeds if kelbo ignores case
        // when it looks for the file.
        install(config, QStringLiteral("example.ini"), QStringLiteral("KELBCONF.INI"));
        const Run run =
            kelbo(config, {QStringLiteral("--list"), QStringLiteral("--date=2026-03-12")});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains(QStringLiteral("Marie")));
        // The folder still holds just the upper-case name, so no lower-case copy was made beside
        // it.
        QCOMPARE(QDir(config.filePath(QStringLiteral("kelbo"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("KELBCONF.INI")});
    }

    void errors_data()
    {
        // When withFile is false no fixture is installed, and kelbo must report the missing data
        // file.
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");

        QTest::newRow("no data file")
            << false << QStringList{"--list"} << "Aucun fichier de données trouvé : ";
        QTest::newRow("bad date") << true << QStringList{"--list", "--date", "2026-02-30"}
                                  << "Date invalide : « 2026-02-30 »";
        QTest::newRow("missing date")
            << true << QStringList{"--list", "--date"} << "Date manquante après --date";
        QTest::newRow("unknown option")
            << true << QStringList{"--bogus"} << "Option inconnue : --bogus";
        // Together these rows accept only plain digits from 1 to 366. Zero, 367, words, a sign, a
        // leading blank and a count too large for an int are all refused. The value is quoted as
        // given, which is why " 5" shows two blanks inside the quotes.
        QTest::newRow("no day ahead") << true << QStringList{"--list", "--days", "0"}
                                      << "Nombre de jours invalide : « 0 » (attendu : un nombre "
                                         "de 1 à 366).";
        QTest::newRow("more than a year and a day")
            << true << QStringList{"--list", "--days=367"} << "Nombre de jours invalide : « 367 »";
        QTest::newRow("days not a number") << true << QStringList{"--waybar", "--days", "deux"}
                                           << "Nombre de jours invalide : « deux »";
        QTest::newRow("days with a sign")
            << true << QStringList{"--list", "--days", "+5"} << "Nombre de jours invalide : « +5 »";
        QTest::newRow("days with blanks")
            << true << QStringList{"--list", "--days", " 5"} << "Nombre de jours invalide : «  5 »";
        QTest::newRow("days far too many") << true << QStringList{"--list", "--days", "10000000000"}
                                           << "Nombre de jours invalide : « 10000000000 »";
        QTest::newRow("missing days")
            << true << QStringList{"--list", "--days"} << "Nombre de jours manquant après --days";
        // --days is refused on its own; it needs --list or --waybar.
        QTest::newRow("days without a list") << true << QStringList{"--days", "3"}
                                             << "--days ne s'emploie qu'avec --list ou --waybar.";
        QTest::newRow("json without --list")
            << true << QStringList{"--waybar", "--json"} << "--json ne s'emploie qu'avec --list.";
        // The modes exclude one another, and each pair is refused with the same message.
        QTest::newRow("waybar with --list")
            << true << QStringList{"--list", "--waybar"}
            << "--list, --waybar, --import, --export-ics, --sync, --advance et les options "
               "--account-* ne s'emploient pas ensemble.";
        QTest::newRow("sync with --waybar")
            << true << QStringList{"--waybar", "--sync"}
            << "--list, --waybar, --import, --export-ics, --sync, --advance et les options "
               "--account-* ne s'emploient pas ensemble.";
        QTest::newRow("no data file for the bar")
            << false << QStringList{"--waybar"} << "Aucun fichier de données trouvé : ";
        // %1 is filled with the raw value from each row.
        const QString advance = QStringLiteral(
            "Valeur invalide pour --advance : « %1 ». Attendu : off, ou un à trois nombres de "
            "jours de 1 à 30, séparés par des virgules (7, 1 par exemple).");
        QTest::newRow("advance 0") << true << QStringList{"--advance", "0"} << advance.arg("0");
        QTest::newRow("advance 31")
            << true << QStringList{"--advance", "7,31"} << advance.arg("7,31");
        QTest::newRow("advance abc")
            << true << QStringList{"--advance", "abc"} << advance.arg("abc");
        // The four words are reported as "14, 7, 3, 1", so kelbo joins the words after --advance
        // with blanks before reading them. Four numbers exceed the limit of three.
        QTest::newRow("advance, four numbers")
            << true << QStringList{"--advance", "14,", "7,", "3,", "1"}
            << advance.arg("14, 7, 3, 1");
        // The "=" form with nothing after it is read as an empty value, which is refused and
        // quoted as «  ».
        QTest::newRow("advance, empty") << true << QStringList{"--advance="} << advance.arg("");
        QTest::newRow("advance with --list")
            << true << QStringList{"--advance", "7", "--list"}
            << "--list, --waybar, --import, --export-ics, --sync, --advance et les options "
               "--account-* ne s'emploient pas ensemble.";
    }

    void errors()
    {
        QFETCH(bool, withFile);
        QFETCH(QStringList, args);
        QFETCH(QString, message);

        QTemporaryDir config;
        if (withFile)
            install(config, QStringLiteral("example.ini"));
        const Run run = kelbo(config, args);
        // Every usage error exits with status 2 and prints nothing on standard output. The check
        // is contains rather than equality because some messages carry more text, such as a path.
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Without a data file, the message must name the path where kelbo looked for it.
        if (!withFile)
            QVERIFY2(run.err.contains(config.filePath(QStringLiteral("kelbo/Kelbconf.ini"))),
                     qPrintable(run.err));
    }

    // kelbo --advance prints the setting and sets it in its own file, private, beside the data
    // file: the data file stays byte for byte as it was and the listing for scripts gains
    // nothing. A refused value writes nothing.
    void advanceSetting()
    {
        QTemporaryDir config;
        install(config, QStringLiteral("example.ini"));
        const QString data = config.filePath(QStringLiteral("kelbo/Kelbconf.ini"));
        const QString file = config.filePath(QStringLiteral("kelbo/kelbo-advance.ini"));
        const QByteArray before = contents(data);
        // This JSON listing is taken before any setting changes, and compared again at the end.
        const QStringList json{"--list", "--json", "--date", "2026-03-12"};
        const QString listing = kelbo(config, json).out;
        // Each call must succeed, print only the expected line, and exit with status 0.
        const auto advance = [&](const QStringList &args, const QString &out) {
            const Run run = kelbo(config, QStringList{"--advance"} + args);
            QCOMPARE(run.err, QString());
            QCOMPARE(run.out, out + u'\n');
            QCOMPARE(run.status, 0);
        };
        const QString off = QStringLiteral("Prévenir aussi à l'avance : non");
        const QString week = QStringLiteral("Prévenir aussi à l'avance : 7, 1 jours avant");

        // With no value, --advance prints the current setting, which is off before any file
        // exists.
        advance({}, off);
        advance({"off"}, off);
        // Printing the setting, or setting "off" while it is already off, must not create the
        // settings file.
        QVERIFY2(!QFileInfo::exists(file), "a setting that does not change wrote a file");
        // "1," and "7" join to "1, 7", yet the answer lists "7, 1", so the days come back largest
        // first.
        advance({"1,", "7"}, week);
        struct stat info {
        };
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        // The settings file must be readable only by its owner.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        advance({}, week);
        // The --advance=1 form works too, and a single day is printed as "jour" in the singular.
        const Run equals = kelbo(config, {QStringLiteral("--advance=1")});
        QCOMPARE(equals.out, QStringLiteral("Prévenir aussi à l'avance : 1 jour avant\n"));
        // Blanks around the commas are accepted, and the days are printed back in normal form as
        // "30, 14, 3".
        advance({"30, 14 ,3"}, QStringLiteral("Prévenir aussi à l'avance : 30, 14, 3 jours avant"));
        // Off, the leads are kept for the day the notices are turned on again.
        advance({"off"}, off);
        // Turning the notices off keeps the days in the file and records enabled=false.
        QVERIFY(contents(file).contains("days=30,14,3\n"));
        QVERIFY(contents(file).contains("enabled=false\n"));

        // A refused value exits with status 2 and leaves the saved days as they were.
        const Run refused = kelbo(config, {QStringLiteral("--advance"), QStringLiteral("31")});
        QCOMPARE(refused.status, 2);
        QVERIFY(contents(file).contains("days=30,14,3\n"));
        advance({"7,1"}, week);
        // After all these changes, the data file and the script listing are byte for byte as
        // before, and the folder holds just the two files.
        QCOMPARE(contents(data), before);
        QCOMPARE(kelbo(config, json).out, listing);
        QCOMPARE(QDir(config.filePath(QStringLiteral("kelbo"))).entryList(QDir::Files),
                 (QStringList{"Kelbconf.ini", "kelbo-advance.ini"}));
    }

    // A setting's file that cannot be read is said, with status 1; setting it anew replaces it.
    void advanceSettingUnreadable()
    {
        // No data file is installed: --advance works without one.
        QTemporaryDir config;
        const QString file = config.filePath(QStringLiteral("kelbo/kelbo-advance.ini"));
        // 99 is outside the range of 1 to 30, so this file cannot be read as a setting.
        writeFile(file, "[advance]\nenabled=true\ndays=99\n");
        // An unreadable settings file gives status 1, unlike the status 2 of a bad argument.
        Run run = kelbo(config, {QStringLiteral("--advance")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("Impossible de lire le réglage ") + file +
                                    QStringLiteral(" : jours invalides : « 99 »")),
                 qPrintable(run.err));
        // Setting a valid value succeeds even though the old file was unreadable, and replaces it.
        run = kelbo(config, {QStringLiteral("--advance"), QStringLiteral("2")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("Prévenir aussi à l'avance : 2 jours avant\n"));
        // A folder where the file goes: the reason, status 1.
        QVERIFY(QFile::remove(file));
        // A folder now stands where the settings file goes, so saving must fail with status 1 and
        // a reason.
        QVERIFY(QDir().mkpath(file));
        run = kelbo(config, {QStringLiteral("--advance"), QStringLiteral("2")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("Impossible d'enregistrer le réglage ") + file),
                 qPrintable(run.err));
    }

    // A data folder the user cannot search (made by root, say) hides a file that is there: the
    // listing says it cannot read it and why, not that there is none.
    void listSaysWhyItCannotReachTheFile()
    {
        QTemporaryDir config;
        install(config, QStringLiteral("example.ini"));
        const QString folder = config.filePath(QStringLiteral("kelbo"));
        KelboLaunch launch;
        QTemporaryDir bin;
        // A root process can search every folder, so in that case the listing must run as another
        // user to be refused.
        if (::geteuid() == 0) {
            // Root searches every folder: the listing runs as nobody, the folder stays root's.
            if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
                QSKIP("running as another user needs setpriv");
            // The configuration stays open to others while the kelbo folder is closed to everyone
            // but root, its owner.
            QVERIFY(::chmod(QFile::encodeName(config.path()).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
            // A copy nobody may run, whatever the folders above the build allow.
            QVERIFY(::chmod(QFile::encodeName(bin.path()).constData(), 0755) == 0);
            // The binary is copied into a folder open to all, so the unprivileged user can start
            // it whatever the build folders allow.
            launch.binary = bin.filePath(QStringLiteral("kelbo"));
            QVERIFY(QFile::copy(QStringLiteral(KELBO_BINARY), launch.binary));
            QVERIFY(::chmod(QFile::encodeName(launch.binary).constData(), 0755) == 0);
            // setpriv switches to uid and gid 65534 and drops root's extra groups, so no group can
            // grant access to the folder.
            launch.wrapper =
                QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                            QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
        } else {
            // Without root, mode 0 stops the owner from searching the folder.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0) == 0);
        }
        // The guard gives the folder back mode 0700 so the temporary folder can be removed. It is
        // declared after config and bin, so it runs before their destructors.
        const auto restore =
            qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0700); });
        const Run run = runKelbo(config.path(), {QStringLiteral("--list")}, {}, launch);
        QCOMPARE(run.out, QString());
        // The message must name the file and say permission was refused, rather than say there is
        // no data file.
        QCOMPARE(run.err, QStringLiteral("Impossible de lire le fichier %1 : permission refusée\n")
                              .arg(folder + QStringLiteral("/Kelbconf.ini")));
        QCOMPARE(run.status, 2);
    }

    // --list reads the data file the way the windows do: a FIFO or a device is refused at once.
    void listRefusesSpecialFiles_data()
    {
        QTest::addColumn<QString>("target"); // what Kelbconf.ini links to, or "fifo"

        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("symbolic link to /dev/zero") << "/dev/zero";
    }

    void listRefusesSpecialFiles()
    {
        QFETCH(QString, target);

        QTemporaryDir config;
        const QString folder = config.filePath(QStringLiteral("kelbo"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Kelbconf.ini");
        // The FIFO has no writer, so opening it for reading would wait without end. The test
        // therefore also proves that kelbo refuses it without opening it to read.
        if (target == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(target, path));
        // Special files are refused with the same status 2 as the other data-file errors.
        const Run run = kelbo(config, {QStringLiteral("--list")});
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QStringLiteral("Impossible de lire le fichier %1 : ce n'est pas un "
                                         "fichier ordinaire\n")
                              .arg(path));
    }

    void helpAndVersion()
    {
        QTemporaryDir config;
        const Run help = kelbo(config, {QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains(QStringLiteral("--list")));
        const Run version = kelbo(config, {QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        const QStringList lines = version.out.split(QLatin1Char('\n'));
        // The first line must be exactly "Kelbo" followed by a version of three numbers.
        QVERIFY2(QRegularExpression(QStringLiteral("^Kelbo \\d+\\.\\d+\\.\\d+$"))
                     .match(lines.first())
                     .hasMatch(),
                 qPrintable(version.out));
        // The licence goes with the version, in French like the rest of the program.
        QVERIFY2(lines.contains(QStringLiteral("Licence GPL-3.0-or-later : GNU GPL version 3 ou "
                                               "toute version ultérieure")),
                 qPrintable(version.out));
    }

    // The command-line modes never load the desktop program's libraries, only the export loads
    // the calendar library, and only a sync with an account loads the network library (and
    // QtNetwork with it): the dynamic loader's own trace lists every shared library the process
    // opened.
    void modesLoadQtCoreOnly_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QByteArray>("accounts"); // kelbo-accounts.ini, none when empty
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<bool>("network");

        // Each row gives the setup, the arguments, the status expected, and whether the calendar
        // and network libraries may be loaded.
        QTest::newRow("list") << true << QByteArray()
                              << QStringList{"--list", "--date", "2026-03-12"} << 0 << false
                              << false;
        QTest::newRow("list without data file")
            << false << QByteArray() << QStringList{"--list"} << 2 << false << false;
        QTest::newRow("help") << false << QByteArray() << QStringList{"--help"} << 0 << false
                              << false;
        QTest::newRow("version") << false << QByteArray() << QStringList{"--version"} << 0 << false
                                 << false;
        QTest::newRow("unknown option")
            << false << QByteArray() << QStringList{"--bogus"} << 2 << false << false;
        QTest::newRow("list as JSON")
            << true << QByteArray() << QStringList{"--list", "--json", "--days", "366"} << 0
            << false << false;
        QTest::newRow("waybar") << true << QByteArray() << QStringList{"--waybar"} << 0 << false
                                << false;
        const QString contacts = fixturePath(QStringLiteral("vcard/v3-two-cards.vcf"));
        QTest::newRow("import, dry run")
            << true << QByteArray() << QStringList{"--import", contacts, "--dry-run"} << 0 << false
            << false;
        // A real import also asks a running Kelbo, over its socket, whether it may write.
        QTest::newRow("import") << true << QByteArray() << QStringList{"--import", contacts} << 0
                                << false << false;
        QTest::newRow("export") << true << QByteArray() << QStringList{"--export-ics"} << 0 << true
                                << false;
        // Setting the advance notices also asks a running Kelbo to make a pass.
        QTest::newRow("advance") << false << QByteArray() << QStringList{"--advance", "7,1"} << 0
                                 << false << false;
        // Without accounts nothing needs the network.
        QTest::newRow("sync without accounts")
            << true << QByteArray() << QStringList{"--sync"} << 1 << false << false;
        const QByteArray account = "[account]\nurl=http://127.0.0.1:1/\nuser=alice\n"
                                   "addressbook=http://127.0.0.1:1/alice/contacts/\n";
        QTest::newRow("account list")
            << false << account << QStringList{"--account-list"} << 0 << false << false;
        // A plain-http address is refused with status 2 before any network library is loaded.
        QTest::newRow("account add, plain http refused")
            << false << QByteArray()
            << QStringList{"--account-add", "http://dav.example.org/", "--password-stdin"} << 2
            << false << false;
        QTest::newRow("account remove, no such account")
            << false << account << QStringList{"--account-remove", "https://dav.example.org/"} << 1
            << false << false;
        // No secret store in a test: the sync fails once the library, which publishes through the
        // calendar writer, is loaded.
        QTest::newRow("sync") << true << account << QStringList{"--sync"} << 1 << true << true;
    }

    void modesLoadQtCoreOnly()
    {
        QFETCH(bool, withFile);
        QFETCH(QByteArray, accounts);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(bool, calendar);
        QFETCH(bool, network);

        QTemporaryDir config;
        if (withFile)
            install(config, QStringLiteral("example.ini"));
        if (!accounts.isEmpty())
            writeFile(config.filePath(QStringLiteral("kelbo/kelbo-accounts.ini")), accounts);
        QTemporaryDir trace;
        QProcessEnvironment env;
        // LD_DEBUG=files makes glibc's dynamic loader log every shared object it opens. With
        // LD_DEBUG_OUTPUT, each process writes its own file, named from that path plus its pid.
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace.filePath(QStringLiteral("ld")));
        // No session bus: the secret store is out of reach whatever the machine runs.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + trace.filePath(QStringLiteral("no-bus")));
        const Run run = kelbo(config, args, env);
        // The status is checked first, so a mode that failed early cannot pass the checks by
        // loading nothing.
        QCOMPARE(run.status, status);

        // "file=libQt6Core.so.6 [0];  needed by ..." or "... dynamically loaded by ...".
        static const QRegularExpression opened(
            QStringLiteral(R"(file=(\S+)\s+\[\d+\];\s+(needed|dynamically loaded) by)"));
        QStringList libraries;
        // There is one trace file per process, so libraries loaded by child processes are counted
        // as well.
        for (const QString &name : QDir(trace.path()).entryList(QDir::Files)) {
            QFile file(trace.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromLocal8Bit(file.readAll());
            for (const auto &match : opened.globalMatch(text))
                libraries.append(QFileInfo(match.captured(1)).fileName());
        }
        // libQt6Core must appear in the list. Otherwise the trace did not work, and the empty-list
        // checks below would pass without proving anything.
        QVERIFY2(libraries.contains(QStringLiteral("libQt6Core.so.6")),
                 qPrintable(libraries.join(u' ')));
        static const QRegularExpression unwanted(
            QStringLiteral("^(libQt6(Gui|Widgets|Multimedia|DBus|Svg)|libkelbo-gui)"));
        const QStringList loaded = libraries.filter(unwanted);
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(u' ')));
        // Either the iCalendar library or kelbo's own calendar library counts as the calendar
        // being loaded.
        const bool calendarLoaded = libraries.contains(QStringLiteral("libical.so.3")) ||
                                    libraries.contains(QStringLiteral("libkelbo-ics.so"));
        QVERIFY2(calendarLoaded == calendar, qPrintable(libraries.join(u' ')));
        static const QRegularExpression networking(
            QStringLiteral("^(libQt6Network|libkelbo-dav|libsecret|libssl)"));
        const QStringList networkLoaded = libraries.filter(networking);
        // When the network is expected, at least three of the matching libraries must be loaded;
        // when it is not, none may appear.
        QVERIFY2(network ? networkLoaded.size() >= 3 : networkLoaded.isEmpty(),
                 qPrintable(libraries.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
