// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in both windows, through Qt's accessibility interfaces: the role,
// name and description of every control, the entry a browse bar announces as it moves, and Enter
// or Space on a line of the main window's lists.

#include "data/paths.h"
#include "program.h"
#include "tst_configsupport.h"

#include <QAccessible>
#include <QGroupBox>
#include <QListWidget>
#include <QMultiHash>
#include <QSet>
#include <QTabBar>

namespace
{
QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (!iface || !iface->isValid())
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

// The main window over a fixture, its start done and on screen.
void startMainWindow(Program &w, const QString &fixtureName)
{
    QFile::remove(dataFilePath());
    writeFile(dataFilePath(), fixture(fixtureName));
    w.principal.Form_Load();
    w.principal.show();
}

// Every control of a window that a screen reader stops at (one that takes the keyboard, a list, a
// bar, a picture) is named, and the controls of one frame are told apart: none of them is named
// after the frame, nor two alike. Qt's own parts (the tab row, the scroll bars a list keeps for
// itself) are left out: Qt names them.
void checkEveryControlNamed(QWidget *window)
{
    QMultiHash<QWidget *, QString> namesInFrame;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QAccessible::Role role = accessible(widget)->role();
        const bool control = role != QAccessible::Client &&
                             (widget->focusPolicy() != Qt::NoFocus || role == QAccessible::List ||
                              role == QAccessible::ScrollBar || role == QAccessible::Graphic);
        if (!control)
            continue;
        const QString name = accessible(widget)->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName() + QStringLiteral(" unnamed")));
        namesInFrame.insert(widget->parentWidget(), name);
    }
    QVERIFY(!namesInFrame.isEmpty());
    for (QWidget *frame : namesInFrame.uniqueKeys()) {
        const QStringList names = namesInFrame.values(frame);
        if (names.size() < 2)
            continue;
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        if (const auto *group = qobject_cast<QGroupBox *>(frame))
            QVERIFY2(!names.contains(group->title()), qPrintable(group->title()));
    }
}
} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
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
        QTest::newRow("credit line") << "Label1" << QAccessible::StaticText
                                     << QStringLiteral("Kelbo %1 — anniversaires et rendez-vous")
                                            .arg(QStringLiteral(KELBO_VERSION))
                                     << "Version du programme";
    }

    void mainWindowControls()
    {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        Program w;
        startMainWindow(w, QStringLiteral("window-lists.ini"));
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
        QTest::newRow("birthday bar")
            << "HScroll1" << QAccessible::ScrollBar << "Anniversaire affiché"
            << "Anniversaire 1 sur 3 : Marie, 15/03/1970";
        QTest::newRow("birthday add") << "Command1" << QAccessible::Button << "Ajouter"
                                      << "Commence la saisie d'un nouvel anniversaire";
        QTest::newRow("birthday delete") << "Command2" << QAccessible::Button << "Supprimer"
                                         << "Supprime l'anniversaire affiché";
        QTest::newRow("gift box") << "Image2" << QAccessible::Graphic << "Nombre d'anniversaires"
                                  << "Un clic droit indique le nombre d'anniversaires à souhaiter";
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
            << "HScroll2" << QAccessible::ScrollBar << "Rendez-vous affiché"
            << "Rendez-vous 1 sur 2 : Dentiste, 02/06/1999";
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
        QAccessibleInterface *bar = accessible(h.tabs()->tabBar());
        QStringList names;
        for (int i = 0; i < bar->childCount(); ++i) {
            if (bar->child(i)->role() == QAccessible::PageTab)
                names.append(bar->child(i)->text(QAccessible::Name));
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Options"),
                                     QStringLiteral("Anniversaires à souhaiter"),
                                     QStringLiteral("Rendez-Vous")}));
    }

    // The captions "Nom :", "R.D.V. :" and "Date :" label the box beside them, as its frame does
    // (Qt tells of the frame itself).
    void configBoxesLabelled_data()
    {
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
        for (const auto &[iface, relation] :
             accessible(h.box(qPrintable(box)))->relations(QAccessible::Label))
            found.append(iface->object()->objectName());
        QCOMPARE(found, labels);
    }

    // The save button that cannot save says why, in the description a reader reads.
    void saveOffKeepsItsReason()
    {
        ConfigHarness h;
        h.state.saveBlocked = QStringLiteral("Le dossier est en lecture seule.");
        h.writeFile(fixture(QStringLiteral("browse-records.ini")));
        h.state.DataFilePath = h.path();
        h.state.settings = Settings::defaults();
        h.openAsIs();
        QCOMPARE(accessible(h.button("Command5"))->text(QAccessible::Description),
                 QStringLiteral("Le dossier est en lecture seule."));
    }

    // A browse bar moved with the keyboard tells which entry it shows and what the entry holds,
    // in its description: a reader whose focus is on the bar reads it out as it changes.
    void barAnnouncesEntry_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("said"); // the bar's description after each key
        const QString marie = QStringLiteral("Anniversaire 1 sur 3 : Marie, 15/03/1970");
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
        scroll->setFocus();
        QAccessibleInterface *iface = accessible(scroll);
        QStringList heard;
        for (const int key : std::as_const(keys)) {
            QTest::keyClick(scroll, Qt::Key(key));
            heard.append(iface->text(QAccessible::Description));
        }
        QCOMPARE(heard, said);
        // Its value, which a reader says too, is the entry's number.
        QCOMPARE(iface->valueInterface()->currentValue().toInt(), scroll->value());
    }

    // The bar tells of an empty table, of the first entry added to it, and of what is left after
    // a delete.
    void barFollowsTheTable()
    {
        ConfigHarness h;
        h.open(QStringLiteral("settings-only.ini"));
        QAccessibleInterface *bar = accessible(h.bar("HScroll2"));
        QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("Aucun rendez-vous"));
        QCOMPARE(accessible(h.bar("HScroll1"))->text(QAccessible::Description),
                 QStringLiteral("Aucun anniversaire"));

        h.add(2, QStringLiteral("Dentiste"), QStringLiteral("2"), QStringLiteral("6"),
              QStringLiteral("1999"));
        QCOMPARE(bar->text(QAccessible::Description),
                 QStringLiteral("Rendez-vous 1 sur 1 : Dentiste, 02/06/1999"));
        h.add(2, QStringLiteral("Fête"), QStringLiteral("24"), QStringLiteral("5"), QString());
        QCOMPARE(bar->text(QAccessible::Description),
                 QStringLiteral("Rendez-vous 2 sur 2 : Fête, 24/05, chaque année"));
        // An add given up leaves the bar on what it showed.
        h.startAdd(2);
        h.button("Command4")->click();
        QCOMPARE(bar->text(QAccessible::Description),
                 QStringLiteral("Rendez-vous 2 sur 2 : Fête, 24/05, chaque année"));

        h.messages.answer({true});
        h.button("Command4")->click();
        QCOMPARE(bar->text(QAccessible::Description),
                 QStringLiteral("Rendez-vous 1 sur 1 : Dentiste, 02/06/1999"));
        h.messages.answer({true});
        h.button("Command4")->click();
        QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("Aucun rendez-vous"));
    }

    // The add and delete buttons are read by the caption they show, and say what they do now.
    void addButtonsFollowTheMode()
    {
        ConfigHarness h;
        h.open(QStringLiteral("browse-records.ini"));
        h.startAdd(1);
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
        h.button("Command2")->click();
        QCOMPARE(add->text(QAccessible::Name), QStringLiteral("Ajouter"));
        QCOMPARE(add->text(QAccessible::Description),
                 QStringLiteral("Commence la saisie d'un nouvel anniversaire"));
    }

    // Enter or Space on a line shows it as a click does; the line becomes the selected one.
    void keyOpensLine_data()
    {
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
        box->setCurrentRow(row, QItemSelectionModel::Clear);
        if (row >= 0)
            box->setCurrentRow(row, QItemSelectionModel::NoUpdate);
        else
            box->setCurrentIndex(QModelIndex());
        w.messages.shown.clear();
        QTest::keyClick(box, Qt::Key(key), modifiers);
        QCOMPARE(w.messages.texts(), texts);
        for (const ScriptedMessages::Shown &shown : std::as_const(w.messages.shown))
            QCOMPARE(shown.icon, QMessageBox::Information);
        if (!texts.isEmpty()) {
            QCOMPARE(box->selectedItems().size(), 1);
            QCOMPARE(box->selectedItems().first()->text(), texts.first());
        }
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

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
