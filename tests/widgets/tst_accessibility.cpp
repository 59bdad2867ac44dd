// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in both windows, through Qt's accessibility interfaces: the role,
// name and description of every control, the entry a browse bar announces as it moves, the text
// of every box read piece by piece, and Enter or Space on a line of the main window's lists.

#include "deadline.h"
#include "files/paths.h"
#include "program.h"
#include "tst_configsupport.h"
#include "ui/textpieces.h"

#include <QAccessible>
#include <QGroupBox>
#include <QListWidget>
#include <QMultiHash>
#include <QSet>
#include <QTabBar>

namespace
{
using namespace std::chrono_literals;

// Fails the whole test program, naming the object, instead of returning null, so every caller can
// use the interface at once. An interface Qt hands back but reports as invalid counts as none.
QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (!iface || !iface->isValid())
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

// What a screen reader reads of a control's text.
QString readText(QObject *object)
{
    // Reads from offset 0 up to the character count, the whole text as a reader fetches it. A
    // control with no text interface stops the program, since every caller here expects one.
    QAccessibleTextInterface *text = accessible(object)->textInterface();
    if (!text)
        qFatal("%s has no accessible text", qPrintable(object->objectName()));
    return text->text(0, text->characterCount());
}

// The main window over a fixture, its start done and on screen.
void startMainWindow(Program &w, const QString &fixtureName)
{
    // Any data file an earlier test left is removed before the named fixture is written to the
    // same path, and both happen before the window starts.
    QFile::remove(dataFilePath());
    writeFile(dataFilePath(), fixture(fixtureName));
    // Program::start follows the start to its end (start-up display over, tray set up), waiting up
    // to StartMs. The window is therefore in its steady state before any accessibility query.
    QVERIFY(w.start());
    // Shown after the start, so the window is on screen for the queries and key clicks that
    // follow, whatever the start-up display left it as.
    w.principal.show();
}

// Every control of a window that a screen reader stops at (one that takes the keyboard, a list, a
// bar, a picture) is named, and the controls of one frame are told apart: none of them is named
// after the frame, nor two alike. Qt's own parts (the tab row, the scroll bars a list keeps for
// itself) are left out: Qt names them.
void checkEveryControlNamed(QWidget *window)
{
    // Holds, for each parent widget, the names read of the controls directly under it. A frame
    // with several controls ends up with several values under one key.
    QMultiHash<QWidget *, QString> namesInFrame;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // Controls with no objectName, and helpers whose names begin with qt_, are skipped, so
        // only the widgets the program named are held to these rules.
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QAccessible::Role role = accessible(widget)->role();
        // A control here is a widget that takes focus, or a list, scroll bar or picture even
        // without focus. A Client container is never one. For example, a label with no focus and
        // the StaticText role is skipped, while a focusable button is checked.
        const bool control = role != QAccessible::Client &&
                             (widget->focusPolicy() != Qt::NoFocus || role == QAccessible::List ||
                              role == QAccessible::ScrollBar || role == QAccessible::Graphic);
        if (!control)
            continue;
        const QString name = accessible(widget)->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName() + QStringLiteral(" unnamed")));
        // Keyed by the parent, so the check below compares only siblings. Two boxes both read as
        // "Jour" pass as long as they sit under different parents.
        namesInFrame.insert(widget->parentWidget(), name);
    }
    // Without this, a window where nothing matched would pass every check below with nothing
    // checked.
    QVERIFY(!namesInFrame.isEmpty());
    for (QWidget *frame : namesInFrame.uniqueKeys()) {
        const QStringList names = namesInFrame.values(frame);
        // A parent with a single named control cannot hold a repeat. Its one control is also let
        // through even when it bears the frame's title.
        if (names.size() < 2)
            continue;
        // A set drops repeats: the names {"Jour", "Mois", "Jour"} make a set of 2 against 3 names,
        // and the comparison fails.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        // Only a QGroupBox has a title to compare against. Other parents get only the repeat check
        // above.
        if (const auto *group = qobject_cast<QGroupBox *>(frame))
            QVERIFY2(!names.contains(group->title()), qPrintable(group->title()));
    }
}
} // namespace

// Each slot builds its own Program or ConfigHarness, so no window or data outlives one test. Each
// _data slot gives rows that QFETCH reads in the slot of the same name, run once per row.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // Rows of control objectName, expected role, name and description on the main window. An empty
    // description means the control must report none.
    void mainWindowControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        // "Principal" stands for the window itself, which the test maps to the Principal object
        // because the window is not a child to search for.
        QTest::newRow("window") << "Principal" << QAccessible::Window << "Kelbo"
                                << "Anniversaires et rendez-vous à venir";
        QTest::newRow("frame of coming birthdays")
            << "Frame1" << QAccessible::Grouping << "Anniversaire à souhaiter"
            << "";
        QTest::newRow("coming birthdays")
            << "List1" << QAccessible::List << "Anniversaire à souhaiter"
            << "Anniversaires des quatorze jours à venir. Entrée ou Espace affiche la ligne "
               "choisie.";
        QTest::newRow("today's birthdays")
            << "List2" << QAccessible::List << "Aujourd'hui c'est l'anniversaire de"
            << "Anniversaires d'aujourd'hui. Entrée ou Espace affiche la ligne choisie.";
        QTest::newRow("appointments")
            << "List3" << QAccessible::List << "R.D.V."
            << "Rendez-vous d'aujourd'hui et des quatorze jours à venir. Entrée ou Espace "
               "affiche la ligne choisie.";
        QTest::newRow("hide") << "Command2" << QAccessible::Button << "Masquer"
                              << "Cache la fenêtre ; Kelbo reste dans la zone de notification";
        QTest::newRow("configuration") << "Command1" << QAccessible::Button << "Configuration"
                                       << "Ouvre la fenêtre de configuration";
        // The expected name carries the build's KELBO_VERSION, so this row follows the version as
        // it is built.
        QTest::newRow("credit line") << "Label1" << QAccessible::StaticText
                                     << QStringLiteral("Kelbo %1 — anniversaires et rendez-vous")
                                            .arg(QStringLiteral(KELBO_VERSION))
                                     << "Version du programme";
    }

    // One fresh main window per row over window-lists.ini. The control is read through Qt's
    // accessibility layer, as a reader reads it, not through the widget's own properties.
    void mainWindowControls()
    {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        Program w;
        startMainWindow(w, QStringLiteral("window-lists.ini"));
        // Any name other than "Principal" that is not found stops the program through ::control's
        // qFatal, naming the control.
        QObject *object = control == QLatin1String("Principal")
                              ? &w.principal
                              : w.control<QObject>(qPrintable(control));
        QAccessibleInterface *iface = accessible(object);
        QCOMPARE(iface->role(), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
    }

    void mainWindowEveryControlNamed()
    {
        Program w;
        startMainWindow(w, QStringLiteral("window-lists.ini"));
        checkEveryControlNamed(&w.principal);
    }

    void configControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        // As on the main window, "Config" stands for the window itself rather than a child.
        QTest::newRow("window") << "Config" << QAccessible::Dialog << "Configuration Kelbo"
                                << "Anniversaires, rendez-vous et options de démarrage de Kelbo";
        QTest::newRow("leave") << "Command6" << QAccessible::Button << "Quitter sans enregistrer"
                               << "Ferme la fenêtre sans enregistrer les modifications";
        QTest::newRow("save") << "Command5" << QAccessible::Button << "Enregistrer config"
                              << "Enregistre les anniversaires, les rendez-vous et les options, "
                                 "puis ferme la fenêtre";
        // Options.
        QTest::newRow("off") << "Check2" << QAccessible::CheckBox << "Désactiver Kelbo"
                             << "Coché, Kelbo ne montre pas sa fenêtre au démarrage";
        QTest::newRow("shown at start")
            << "Check1" << QAccessible::CheckBox << "Visible au démarrage pendant"
            << "Coché, la fenêtre de Kelbo reste affichée au démarrage pendant le délai choisi";
        QTest::newRow("delay bar")
            << "HScroll3" << QAccessible::ScrollBar << "Délai au démarrage en secondes"
            << "Durée d'affichage de la fenêtre au démarrage, de 0 à 59 secondes";
        // The label's name is the delay shown in figures, which is 5 with this fixture, so the row
        // depends on browse-records.ini.
        QTest::newRow("delay in figures") << "Label1" << QAccessible::StaticText << "5"
                                          << "Délai au démarrage en secondes";
        QTest::newRow("advance notices")
            << "Check3" << QAccessible::CheckBox << "Prévenir aussi à l'avance"
            << "Coché, Kelbo prévient aussi quelques jours avant un anniversaire ou un rendez-vous";
        QTest::newRow("days before")
            << "Text10" << QAccessible::EditableText << "Jours avant"
            << "Combien de jours avant prévenir : un à trois nombres de jours de 1 à 30, séparés "
               "par des virgules (7, 1 par exemple)";
        // Birthdays.
        QTest::newRow("birthday frame") << "Frame4" << QAccessible::Grouping << "Date à fêter"
                                        << "";
        QTest::newRow("birthday name") << "Text2" << QAccessible::EditableText << "Nom"
                                       << "Nom de la personne dont c'est l'anniversaire";
        QTest::newRow("birthday day") << "Text4" << QAccessible::EditableText << "Jour"
                                      << "Jour de l'anniversaire";
        QTest::newRow("birthday month") << "Text3" << QAccessible::EditableText << "Mois"
                                        << "Mois de l'anniversaire";
        QTest::newRow("birthday year") << "Text5" << QAccessible::EditableText << "Année"
                                       << "Année de naissance, 0 ou rien quand elle est inconnue";
        // The browse bar is expected as a SpinBox, unlike HScroll3, which keeps the ScrollBar
        // role.
        QTest::newRow("birthday bar")
            << "HScroll1" << QAccessible::SpinBox << "Anniversaire affiché"
            << "Les flèches du clavier passent d'un anniversaire à l'autre";
        QTest::newRow("birthday add") << "Command1" << QAccessible::Button << "Ajouter"
                                      << "Commence la saisie d'un nouvel anniversaire";
        QTest::newRow("birthday delete") << "Command2" << QAccessible::Button << "Supprimer"
                                         << "Supprime l'anniversaire affiché";
        QTest::newRow("gift box") << "Image2" << QAccessible::Graphic << "Nombre d'anniversaires"
                                  << "Un clic droit indique le nombre d'anniversaires à souhaiter";
        // A separator has neither a name nor a description. checkEveryControlNamed leaves it out
        // unless it takes focus, since its role is not one of the roles that check picks up.
        QTest::newRow("birthday dash") << "Line2" << QAccessible::Separator << ""
                                       << "";
        // Appointments.
        QTest::newRow("appointment frame")
            << "Frame3" << QAccessible::Grouping << "Rendez-vous à  signaler"
            << "";
        QTest::newRow("appointment text") << "Text1" << QAccessible::EditableText << "Rendez-vous"
                                          << "Texte du rendez-vous";
        QTest::newRow("appointment day") << "Text7" << QAccessible::EditableText << "Jour"
                                         << "Jour du rendez-vous";
        QTest::newRow("appointment month") << "Text8" << QAccessible::EditableText << "Mois"
                                           << "Mois du rendez-vous";
        QTest::newRow("appointment year") << "Text9" << QAccessible::EditableText << "Année"
                                          << "Année du rendez-vous, 0 ou rien pour chaque année";
        QTest::newRow("appointment bar")
            << "HScroll2" << QAccessible::SpinBox << "Rendez-vous affiché"
            << "Les flèches du clavier passent d'un rendez-vous à l'autre";
        QTest::newRow("appointment add") << "Command3" << QAccessible::Button << "Ajouter"
                                         << "Commence la saisie d'un nouveau rendez-vous";
        QTest::newRow("appointment delete") << "Command4" << QAccessible::Button << "Supprimer"
                                            << "Supprime le rendez-vous affiché";
        QTest::newRow("handshake") << "Image1" << QAccessible::Graphic << "Nombre de rendez-vous"
                                   << "Un clic droit indique le nombre de rendez-vous à signaler";
        QTest::newRow("appointment dash") << "Line1" << QAccessible::Separator << ""
                                          << "";
    }

    void configControls()
    {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        ConfigHarness h;
        Config *window = h.open(QStringLiteral("browse-records.ini"));
        QObject *object = control == QLatin1String("Config")
                              ? static_cast<QObject *>(window)
                              : h.child<QObject>(qPrintable(control));
        QAccessibleInterface *iface = accessible(object);
        QCOMPARE(iface->role(), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
    }

    // findChildren reaches the controls of every tab each time. The same check is simply run with
    // each of the three tabs current in turn.
    void configEveryControlNamed()
    {
        ConfigHarness h;
        Config *window = h.open(QStringLiteral("browse-records.ini"));
        for (int tab = 0; tab < 3; ++tab) {
            h.tabs()->setCurrentIndex(tab);
            checkEveryControlNamed(window);
        }
    }

    // The tabs are read by their captions, the short one in full.
    void configTabNames()
    {
        ConfigHarness h;
        h.open(QStringLiteral("browse-records.ini"));
        // The tab bar's accessible children may include other children besides the tabs, so only
        // those with the PageTab role are gathered.
        QAccessibleInterface *bar = accessible(h.tabs()->tabBar());
        QStringList names;
        for (int i = 0; i < bar->childCount(); ++i) {
            if (bar->child(i)->role() == QAccessible::PageTab)
                names.append(bar->child(i)->text(QAccessible::Name));
        }
        // The order is the tabs' order: index 0 is Options, 1 birthdays, 2 appointments.
        // barAnnouncesEntry's tab column relies on this.
        QCOMPARE(names, (QStringList{QStringLiteral("Options"),
                                     QStringLiteral("Anniversaires à souhaiter"),
                                     QStringLiteral("Rendez-Vous")}));
    }

    // The captions "Nom :", "R.D.V. :" and "Date :" label the box beside them, as its frame does
    // (Qt tells of the frame itself).
    void configBoxesLabelled_data()
    {
        // labels lists, in the order Qt gives them, the objectNames of the objects that report a
        // Label relation to the box. The month box has only its frame.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("birthday name") << "Text2" << QStringList{"Label5", "Frame4"};
        QTest::newRow("birthday date") << "Text4" << QStringList{"Label6", "Frame4"};
        QTest::newRow("birthday month") << "Text3" << QStringList{"Frame4"};
        QTest::newRow("appointment text") << "Text1" << QStringList{"Label3", "Frame3"};
        QTest::newRow("appointment date") << "Text7" << QStringList{"Label4", "Frame3"};
    }

    void configBoxesLabelled()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, labels);
        ConfigHarness h;
        h.open(QStringLiteral("browse-records.ini"));
        QStringList found;
        // relations() gives pairs of interface and relation. Only the labelling object's name is
        // kept, so the expected list's order matters.
        for (const auto &[iface, relation] :
             accessible(h.box(qPrintable(box)))->relations(QAccessible::Label))
            found.append(iface->object()->objectName());
        QCOMPARE(found, labels);
    }

    // The save button that cannot save says why, in the description a reader reads.
    void saveOffKeepsItsReason()
    {
        ConfigHarness h;
        // The reason is put in the state before the window opens, together with the data file, its
        // path and default settings, so the window opens over a state that cannot save.
        h.state.saveBlocked = QStringLiteral("Le dossier est en lecture seule.");
        h.writeFile(fixture(QStringLiteral("browse-records.ini")));
        h.state.DataFilePath = h.path();
        h.state.store.setPath(h.path());
        h.state.settings = Settings::defaults();
        h.openAsIs();
        // The reason is expected word for word as the description, in place of the one the button
        // gives when saving is possible.
        QCOMPARE(accessible(h.button("Command5"))->text(QAccessible::Description),
                 QStringLiteral("Le dossier est en lecture seule."));
    }

    // A browse bar moved with the keyboard tells which entry it shows and what the entry holds:
    // as its value changes, a screen reader reads its text, the entry (a scroll bar's value alone
    // would be read as a bare number). The bar is a spin button to the reader; Up and Down step as
    // on one. (e2e_accessibility hears the change as a reader does.)
    void barAnnouncesEntry_data()
    {
        // tab is the index of the tab holding the bar. keys are pressed one by one, and said holds
        // the text read after each key.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("said"); // the bar's text after each key
        const QString marie = QStringLiteral("Anniversaire 1 sur 3 : Marie, 15/03/1970");
        // The tags are expected as plain characters in the text read out, unchanged.
        const QString zoe =
            QStringLiteral("Anniversaire 2 sur 3 : <b>Zoé</b>, 02/11, année inconnue");
        QTest::newRow("birthday with an unknown year, a name that looks like markup")
            << 1 << "HScroll1" << QList<int>{Qt::Key_Right} << QStringList{zoe};
        QTest::newRow("to the last birthday, a day and a month of one figure")
            << 1 << "HScroll1" << QList<int>{Qt::Key_End}
            << QStringList{QStringLiteral("Anniversaire 3 sur 3 : Jean-Pierre, 07/01/1985")};
        QTest::newRow("birthdays forth and back")
            << 1 << "HScroll1" << QList<int>{Qt::Key_Right, Qt::Key_Left}
            << QStringList{zoe, marie};
        QTest::newRow("Up and Down, as on a spin button")
            << 1 << "HScroll1" << QList<int>{Qt::Key_Up, Qt::Key_Down} << QStringList{zoe, marie};
        // Left on the first entry moves nothing: the text stays Marie's, 1 of 3.
        QTest::newRow("the first birthday stays")
            << 1 << "HScroll1" << QList<int>{Qt::Key_Left} << QStringList{marie};
        QTest::newRow("appointment of every year")
            << 2 << "HScroll2" << QList<int>{Qt::Key_Right}
            << QStringList{
                   QStringLiteral("Rendez-vous 2 sur 2 : Fête des voisins, 24/05, chaque année")};
        QTest::newRow("appointments forth and back")
            << 2 << "HScroll2" << QList<int>{Qt::Key_Right, Qt::Key_Left}
            << QStringList{
                   QStringLiteral("Rendez-vous 2 sur 2 : Fête des voisins, 24/05, chaque année"),
                   QStringLiteral("Rendez-vous 1 sur 2 : Dentiste, 02/06/1999")};
    }

    void barAnnouncesEntry()
    {
        QFETCH(int, tab);
        QFETCH(QString, bar);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, said);
        ConfigHarness h;
        h.open(QStringLiteral("browse-records.ini"));
        h.tabs()->setCurrentIndex(tab);
        QScrollBar *scroll = h.bar(qPrintable(bar));
        // The bar is given the focus first, as a user's Tab would give it, before any key reaches
        // it.
        scroll->setFocus();
        QAccessibleInterface *iface = accessible(scroll);
        // The role is checked before any key, since a reader applies its spin-button handling of
        // Up, Down and the value only to a SpinBox.
        QCOMPARE(iface->role(), QAccessible::SpinBox);
        QStringList heard;
        for (const int key : std::as_const(keys)) {
            QTest::keyClick(scroll, Qt::Key(key));
            // The text is read after each key, not only at the end, so a forth-and-back row checks
            // both the step out and the step home.
            heard.append(readText(scroll));
            // The value text, which some readers say in place of the value, is the entry too.
            QCOMPARE(iface->text(QAccessible::Value), heard.last());
        }
        QCOMPARE(heard, said);
        // Its value is the entry's number.
        QCOMPARE(iface->valueInterface()->currentValue().toInt(), scroll->value());
    }

    // A reader's "increase" and "decrease" step the bar as the arrow keys do.
    void barStepsByAction()
    {
        ConfigHarness h;
        h.open(QStringLiteral("browse-records.ini"));
        QScrollBar *scroll = h.bar("HScroll1");
        // QVERIFY stops here before doAction is called on a null action interface.
        QAccessibleActionInterface *actions = accessible(scroll)->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
        // The bar starts on the first birthday. Two increases reach entry 3 of 3, and one decrease
        // brings the value back to 2, the same steps as two Rights and a Left.
        actions->doAction(QAccessibleActionInterface::increaseAction());
        actions->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(readText(scroll),
                 QStringLiteral("Anniversaire 3 sur 3 : Jean-Pierre, 07/01/1985"));
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        QCOMPARE(scroll->value(), 2);
    }

    // The bar tells of an empty table, of the first entry added to it, and of what is left after
    // a delete.
    void barFollowsTheTable()
    {
        ConfigHarness h;
        // settings-only.ini holds no records, so both bars start on the text of an empty table.
        h.open(QStringLiteral("settings-only.ini"));
        QScrollBar *bar = h.bar("HScroll2");
        QCOMPARE(readText(bar), QStringLiteral("Aucun rendez-vous"));
        QCOMPARE(readText(h.bar("HScroll1")), QStringLiteral("Aucun anniversaire"));

        // Tab 2 is the appointments. With an empty year, the second add is read as "chaque année".
        h.add(2, QStringLiteral("Dentiste"), QStringLiteral("2"), QStringLiteral("6"),
              QStringLiteral("1999"));
        QCOMPARE(readText(bar), QStringLiteral("Rendez-vous 1 sur 1 : Dentiste, 02/06/1999"));
        h.add(2, QStringLiteral("Fête"), QStringLiteral("24"), QStringLiteral("5"), QString());
        QCOMPARE(readText(bar), QStringLiteral("Rendez-vous 2 sur 2 : Fête, 24/05, chaque année"));
        // An add given up leaves the bar on what it showed.
        h.startAdd(2);
        h.button("Command4")->click();
        QCOMPARE(readText(bar), QStringLiteral("Rendez-vous 2 sur 2 : Fête, 24/05, chaque année"));

        // Each delete asks first. answer({true}) queues a single Yes for the next question. With
        // the script empty, a question is answered No and the entry stays.
        h.messages.answer({true});
        h.button("Command4")->click();
        // Deleting entry 2 of 2 leaves the bar on the one left, Dentiste, now 1 of 1.
        QCOMPARE(readText(bar), QStringLiteral("Rendez-vous 1 sur 1 : Dentiste, 02/06/1999"));
        h.messages.answer({true});
        h.button("Command4")->click();
        // With the last entry gone, the bar returns to its empty-table text.
        QCOMPARE(readText(bar), QStringLiteral("Aucun rendez-vous"));
    }

    // A screen reader reads a box by pieces: the character, word, sentence or line at, before or
    // after an offset. The end of the text answers too: the caret stands there after typing, and
    // Orca asks for the word there as the caret moves by word (Ctrl+Left).
    void boxPieces_data()
    {
        // boundary and side travel as ints and are turned back in boxPieces. start and end are the
        // offsets the reader must report, -1 for none.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        const int at = int(TextSide::At), before = int(TextSide::Before),
                  after = int(TextSide::After);
        const int character = QAccessible::CharBoundary, word = QAccessible::WordBoundary,
                  sentence = QAccessible::SentenceBoundary, line = QAccessible::LineBoundary;
        const QString alice = QStringLiteral("Alice");
        const QString jean = QStringLiteral("Jean Dupont");
        // Offset 5 in "Alice" is the end, past the last letter. The word ending there is answered,
        // 0 to 5.
        QTest::newRow("the word at the end")
            << "Text2" << alice << word << at << 5 << alice << 0 << 5;
        QTest::newRow("the last of two words at the end")
            << "Text2" << jean << word << at << 11 << "Dupont" << 5 << 11;
        // Before offset 11 in "Jean Dupont", the last word counts as the current one, so the piece
        // before it is the blank, 4 to 5.
        QTest::newRow("the blank before the last word, from the end")
            << "Text2" << jean << word << before << 11 << " " << 4 << 5;
        // After the last piece there is none: an empty string and -1 for both offsets.
        QTest::newRow("nothing after the end")
            << "Text2" << jean << word << after << 11 << "" << -1 << -1;
        QTest::newRow("the blank between two words")
            << "Text2" << jean << word << at << 4 << " " << 4 << 5;
        QTest::newRow("the first word") << "Text2" << jean << word << at << 2 << "Jean" << 0 << 4;
        QTest::newRow("after the first word")
            << "Text2" << jean << word << after << 0 << " " << 4 << 5;
        QTest::newRow("nothing before the first word")
            << "Text2" << jean << word << before << 0 << "" << -1 << -1;
        // At the end there is no character, yet the empty piece is placed at 11 to 11, unlike the
        // missing word after the end, which gives -1.
        QTest::newRow("no character at the end")
            << "Text2" << jean << character << at << 11 << "" << 11 << 11;
        QTest::newRow("the last character, before the end")
            << "Text2" << jean << character << before << 11 << "t" << 10 << 11;
        QTest::newRow("a character") << "Text2" << jean << character << at << 5 << "D" << 5 << 6;
        // "e" and a combining acute accent are two code units, 0 and 1. Offset 1 falls inside the
        // pair, and the whole pair, 0 to 2, is answered.
        QTest::newRow("a letter with its accent apart is one character")
            << "Text2" << QStringLiteral("e\u0301t\u00e9") << character << at << 1
            << QStringLiteral("e\u0301") << 0 << 2;
        QTest::newRow("the line at the end")
            << "Text2" << jean << line << at << 11 << jean << 0 << 11;
        // A one-line box has no line before its only one: empty, -1 and -1.
        QTest::newRow("one line only") << "Text2" << jean << line << before << 11 << "" << -1 << -1;
        const QString sentences = QStringLiteral("Fête des voisins. Il pleut ! Oui");
        // The text has 32 code units. "Oui" starts at 29, and the trailing blank of "Il pleut ! "
        // (18 to 29) belongs to the sentence before it.
        QTest::newRow("the sentence at the end")
            << "Text1" << sentences << sentence << at << 32 << "Oui" << 29 << 32;
        QTest::newRow("the sentence before the end")
            << "Text1" << sentences << sentence << before << 32 << "Il pleut ! " << 18 << 29;
        // For the word boundary, blanks form a piece of their own: the leading blank is 0 to 1,
        // and the two blanks between a and b are one piece, 2 to 4.
        QTest::newRow("blanks first")
            << "Text1" << QStringLiteral(" a  b.") << word << at << 0 << " " << 0 << 1;
        QTest::newRow("the blanks between two words")
            << "Text1" << QStringLiteral(" a  b.") << word << at << 3 << "  " << 2 << 4;
        // An empty box answers at 0 with an empty piece at 0 to 0, not -1.
        QTest::newRow("an empty box") << "Text1"
                                      << "" << word << at << 0 << "" << 0 << 0;
        // -2 stands for the caret, which setText leaves at the end, 8, so the word is "Dentiste",
        // 0 to 8.
        QTest::newRow("the caret (-2), after typing")
            << "Text1" << QStringLiteral("Dentiste") << word << at << -2 << "Dentiste" << 0 << 8;
        // -1 stands for the length, here 11, so the last word is answered.
        QTest::newRow("the length (-1)")
            << "Text1" << jean << word << at << -1 << "Dupont" << 5 << 11;
        // 12 is one past the length of 11, so there is no piece: -1 and -1.
        QTest::newRow("past the end") << "Text1" << jean << word << at << 12 << "" << -1 << -1;
        QTest::newRow("a date box") << "Text5"
                                    << "1990" << word << at << 4 << "1990" << 0 << 4;
        QTest::newRow("a day box") << "Text7"
                                   << "24" << character << before << 2 << "4" << 1 << 2;
    }

    void boxPieces()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(int, boundary);
        QFETCH(int, side);
        QFETCH(int, offset);
        QFETCH(QString, piece);
        QFETCH(int, start);
        QFETCH(int, end);
        ConfigHarness h;
        h.open(QStringLiteral("browse-records.ini"));
        QLineEdit *edit = h.box(qPrintable(box));
        // setText replaces what the fixture put in the box, so each row reads only its own text.
        edit->setText(text);
        QAccessibleTextInterface *reader = accessible(edit)->textInterface();
        QVERIFY(reader);
        const auto type = QAccessible::TextBoundaryType(boundary);
        // If the query hangs, the program ends with the box and offset named. The Deadline
        // outlives the query, and its destructor stops and joins the watching thread.
        Deadline deadline(2s);
        deadline.start(QStringLiteral("%1 at offset %2").arg(box).arg(offset));
        // -3 is a value no row expects, so a query that leaves the offsets unset fails the
        // comparisons below instead of passing by chance.
        int from = -3, to = -3;
        const QString found =
            side == int(TextSide::At)       ? reader->textAtOffset(offset, type, &from, &to)
            : side == int(TextSide::Before) ? reader->textBeforeOffset(offset, type, &from, &to)
                                            : reader->textAfterOffset(offset, type, &from, &to);
        QCOMPARE(found, piece);
        QCOMPARE(from, start);
        QCOMPARE(to, end);
    }

    // Every box of the configuration window, and every browse bar's text, answers every piece at
    // every offset from 0 to its length, each in good time, and every answer is the text between
    // the offsets it gives. The pieces at the offsets cut the text in order, with nothing left
    // over.
    void everyTextAnswersEveryOffset()
    {
        ConfigHarness h;
        h.open(QStringLiteral("browse-records.ini"));
        // The texts of boxPieces plus an empty one. Each is set in turn into every box that
        // RecordBoxes names.
        const QStringList samples = {QStringLiteral("Alice"),
                                     QStringLiteral("Jean Dupont"),
                                     QStringLiteral("Fête des voisins. Il pleut ! Oui"),
                                     QStringLiteral(" a  b."),
                                     QStringLiteral("1990"),
                                     QStringLiteral("e\u0301t\u00e9"),
                                     QString()};
        QList<std::pair<QObject *, QString>> texts;
        for (const auto &names : RecordBoxes) {
            for (const char *name : names) {
                for (const QString &sample : samples)
                    texts.append({h.box(name), sample});
            }
        }
        // The bars get an empty sample. They are not line edits, so nothing is set into them and
        // their own text is read.
        for (const char *name : {"HScroll1", "HScroll2"})
            texts.append({h.bar(name), QString()});
        // A single Deadline serves the whole walk. Each start() gives the next query the full two
        // seconds, so only a single query that hangs fails, not a long walk.
        Deadline deadline(2s);
        for (const auto &[object, sample] : std::as_const(texts)) {
            if (auto *edit = qobject_cast<QLineEdit *>(object))
                edit->setText(sample);
            QAccessibleTextInterface *reader = accessible(object)->textInterface();
            QVERIFY(reader);
            // Every piece is checked against the text read through the interface, not against the
            // sample, since a bar's text comes from the bar.
            const QString whole = reader->text(0, reader->characterCount());
            for (const QAccessible::TextBoundaryType type :
                 {QAccessible::CharBoundary, QAccessible::WordBoundary,
                  QAccessible::SentenceBoundary, QAccessible::LineBoundary,
                  QAccessible::ParagraphBoundary, QAccessible::NoBoundary}) {
                int covered = 0; // where the pieces at the offsets have reached
                // Offsets run up to the length itself, since a reader asks at the end too. The
                // coverage checks stop just short of it, where there is no piece to place.
                for (int offset = 0; offset <= whole.size(); ++offset) {
                    const QString call = QStringLiteral("%1 \"%2\", boundary %3, offset %4")
                                             .arg(object->objectName(), whole)
                                             .arg(int(type))
                                             .arg(offset);
                    int start = -1, end = -1;
                    deadline.start(call + QStringLiteral(", before"));
                    const QString before = reader->textBeforeOffset(offset, type, &start, &end);
                    // A negative start means there is no piece, as with nothing before the first
                    // word. Otherwise the piece must be exactly the text between its offsets.
                    QVERIFY2(start < 0 || whole.mid(start, end - start) == before,
                             qPrintable(call));
                    deadline.start(call + QStringLiteral(", after"));
                    const QString after = reader->textAfterOffset(offset, type, &start, &end);
                    QVERIFY2(start < 0 || whole.mid(start, end - start) == after, qPrintable(call));
                    deadline.start(call + QStringLiteral(", at"));
                    const QString at = reader->textAtOffset(offset, type, &start, &end);
                    // At an offset a piece must be given, empty at the end or in an empty text,
                    // with a start of 0 or more.
                    QVERIFY2(start >= 0 && whole.mid(start, end - start) == at, qPrintable(call));
                    if (offset < whole.size()) {
                        // Below the length, the piece must hold its offset and start no later than
                        // where the last one ended. By word, "Jean Dupont" gives 0-4 for offsets 0
                        // to 3, 4-5 at offset 4, then 5-11, and covered reaches 11.
                        QVERIFY2(start <= offset && offset < end, qPrintable(call));
                        QVERIFY2(start <= covered && end > start, qPrintable(call));
                        covered = end;
                    }
                }
                // For an empty text, the loop asks only at 0, and covered stays 0, equal to the
                // length.
                QCOMPARE(covered, whole.size());
            }
        }
    }

    // Orca reads a box as the runs of its text attributes, joined: a run must not stop short of
    // the text's end, or the last letter is lost ("Mar" for "Marc").
    void attributeRunsCoverTheText_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("a name") << "Text2"
                                << "Marc";
        QTest::newRow("a year") << "Text5"
                                << "1990";
        QTest::newRow("one letter") << "Text1"
                                    << "A";
    }

    void attributeRunsCoverTheText()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        ConfigHarness h;
        h.open(QStringLiteral("browse-records.ini"));
        QLineEdit *edit = h.box(qPrintable(box));
        edit->setText(text);
        // The box's text interface, queried below for runs of attributes.
        QAccessibleTextInterface *reader = accessible(edit)->textInterface();
        // Orca's own walk over the runs, from the first offset to the length.
        int reached = 0;
        // From each run the walk goes on at the run's end, or one further when the run ends at or
        // before its offset, so an empty run cannot hold the walk in place.
        for (int offset = 0; offset < text.size();) {
            int start = -1, end = -1;
            reader->attributes(offset, &start, &end);
            // A run must begin at or before the offset asked for.
            QVERIFY(start <= offset);
            reached = end;
            offset = std::max(end, offset + 1);
        }
        // For "Marc", a single run 0 to 4 leaves reached at 4. If the run asked at offset 3 ended
        // at 3, reached would stay at 3 and the comparison would fail.
        QCOMPARE(reached, text.size());
    }

    // The add and delete buttons are read by the caption they show, and say what they do now.
    void addButtonsFollowTheMode()
    {
        ConfigHarness h;
        h.open(QStringLiteral("browse-records.ini"));
        h.startAdd(1);
        // The interfaces are taken once, during the add, and read again after the cancel, so the
        // same interfaces are shown to follow the mode.
        QAccessibleInterface *add = accessible(h.button("Command1"));
        QAccessibleInterface *cancel = accessible(h.button("Command2"));
        QCOMPARE(add->text(QAccessible::Name), QStringLiteral("Ok"));
        QCOMPARE(add->text(QAccessible::Description),
                 QStringLiteral("Ajoute l'anniversaire saisi à la liste"));
        QCOMPARE(cancel->text(QAccessible::Name), QStringLiteral("Annuler"));
        QCOMPARE(cancel->text(QAccessible::Description),
                 QStringLiteral("Abandonne la saisie de l'anniversaire"));
        // The other tab's buttons keep browsing.
        QCOMPARE(accessible(h.button("Command3"))->text(QAccessible::Description),
                 QStringLiteral("Commence la saisie d'un nouveau rendez-vous"));
        // Command2, the cancel button during the add, ends it. The add button goes back to its
        // browsing caption and description.
        h.button("Command2")->click();
        QCOMPARE(add->text(QAccessible::Name), QStringLiteral("Ajouter"));
        QCOMPARE(add->text(QAccessible::Description),
                 QStringLiteral("Commence la saisie d'un nouvel anniversaire"));
    }

    // Enter or Space on a line shows it as a click does; the line becomes the selected one.
    void keyOpensLine_data()
    {
        // row is made current without being selected, so a line selected afterwards was selected
        // by the key itself.
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("row"); // the current line, not selected yet; -1 for none
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("texts");
        const QString lea = QStringLiteral("Dans 8 jours, on fetera l'anniversaire de Léa");
        QTest::newRow("List1, Enter")
            << "List1" << 1 << int(Qt::Key_Return) << Qt::KeyboardModifiers() << QStringList{lea};
        QTest::newRow("List1, Enter of the keypad")
            << "List1" << 1 << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
            << QStringList{lea};
        QTest::newRow("List2, Space")
            << "List2" << 0 << int(Qt::Key_Space) << Qt::KeyboardModifiers()
            << QStringList{QStringLiteral("C'est l'anniversaire de <b>Zoé</b> pour ses 36 ans")};
        QTest::newRow("List3, Enter")
            << "List3" << 1 << int(Qt::Key_Return) << Qt::KeyboardModifiers()
            << QStringList{QStringLiteral("Plus que 8 jours pour : Réunion <i>annuelle</i>")};
        QTest::newRow("Ctrl+Space only selects")
            << "List1" << 1 << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier)
            << QStringList();
        // With no current line, Enter has nothing to show, and no box is expected.
        QTest::newRow("no current line")
            << "List1" << -1 << int(Qt::Key_Return) << Qt::KeyboardModifiers() << QStringList();
        QTest::newRow("another key")
            << "List3" << 1 << int(Qt::Key_A) << Qt::KeyboardModifiers() << QStringList();
    }

    void keyOpensLine()
    {
        QFETCH(QString, list);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, texts);
        Program w;
        startMainWindow(w, QStringLiteral("window-lists.ini"));
        auto *box = w.control<QListWidget>(qPrintable(list));
        // The first call clears any selection the start left. The second makes the row current
        // with no selection, or for -1 the current index is dropped altogether.
        box->setCurrentRow(row, QItemSelectionModel::Clear);
        if (row >= 0)
            box->setCurrentRow(row, QItemSelectionModel::NoUpdate);
        else
            box->setCurrentIndex(QModelIndex());
        // The start-up's boxes are dropped, so only what the key shows is compared.
        w.messages.shown.clear();
        QTest::keyClick(box, Qt::Key(key), modifiers);
        QCOMPARE(w.messages.texts(), texts);
        // Each box a key shows is an information box, not a question.
        for (const ScriptedMessages::Shown &shown : std::as_const(w.messages.shown))
            QCOMPARE(shown.icon, QMessageBox::Information);
        if (!texts.isEmpty()) {
            // The line shown is the one selected: one item, whose text is the message itself.
            QCOMPARE(box->selectedItems().size(), 1);
            QCOMPARE(box->selectedItems().first()->text(), texts.first());
        }
    }

    // Entering a list with the keyboard makes its first line the current and selected one (read
    // by a screen reader as the line with the focus); Down then goes to the second line, and
    // Enter shows it.
    void keyboardEntersAListOnItsFirstLine_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("second");
        QTest::newRow("Tab into the coming birthdays")
            << "List1"
            << "Command2" << int(Qt::Key_Tab) << "Dans 8 jours, on fetera l'anniversaire de Léa";
        QTest::newRow("Shift+Tab into the appointments")
            << "List3"
            << "Command1" << int(Qt::Key_Backtab)
            << "Plus que 8 jours pour : Réunion <i>annuelle</i>";
    }

    void keyboardEntersAListOnItsFirstLine()
    {
        QFETCH(QString, list);
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, second);
        Program w;
        startMainWindow(w, QStringLiteral("window-lists.ini"));
        // The platform counts the window as active from its start: another window first.
        QWidget other;
        other.show();
        other.activateWindow();
        // Each activation is waited for, so the key below goes to an active window, where the
        // focus moves by Tab as it does for a user.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w.principal.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.principal));
        auto *box = w.control<QListWidget>(qPrintable(list));
        QWidget *start = w.control(qPrintable(from));
        // The focus starts beside the list in tab order: Tab from Command2 reaches List1, and
        // Shift+Tab (Backtab) from Command1 reaches List3.
        start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(start, Qt::Key(key));
        QVERIFY(box->hasFocus());
        // QTRY_COMPARE retries for a while, so a selection made later in the event loop is still
        // seen.
        QTRY_COMPARE(box->selectedItems(), QList<QListWidgetItem *>{box->item(0)});
        QCOMPARE(box->currentRow(), 0);
        w.messages.shown.clear();
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w.messages.texts(), QStringList{second});
    }

    // Down moves to the next line and Enter shows it: the keyboard alone reaches every line.
    void keyboardWalksAList()
    {
        Program w;
        startMainWindow(w, QStringLiteral("window-lists.ini"));
        auto *list = w.control<QListWidget>("List3");
        list->setFocus();
        list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        w.messages.shown.clear();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w.messages.texts(),
                 QStringList{QStringLiteral("Plus que 8 jours pour : Réunion <i>annuelle</i>")});
    }
};

// QTEST_MAIN builds the application object that the widgets and their accessibility interfaces
// need, then runs each private slot, once per data row.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
