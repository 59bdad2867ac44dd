// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/advancesetting.h"
#include "data/entrytable.h"
#include "data/state.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>
#include <QWidget>

class Clock;
class DateBox;
class Messages;
class QAction;
class QCheckBox;
class QGroupBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QTabWidget;

// The configuration window: browses and edits both tables, the start-up options and the advance
// notices, and writes the data file (and the advance notices' own file beside it). Every opening is
// a new window that reloads the tables from the file into tables of its own, so edits that are not
// saved are dropped when it closes, and nothing else (a pass of the main window) can change what it
// edits. The settings it shows come from the shared state, which changes only when a save succeeds.
// It deletes itself once closed.
class Config : public QWidget
{
    Q_OBJECT

public:
    // clock gives the current year, the latest year of birth the window takes.
    Config(KelboState &state, Messages &messages, const Clock &clock, QWidget *parent = nullptr);

    // Reads both tables from the data file into the window's tables, then fills the window.
    void reloadTables();
    // Puts the settings and the tables' sizes into the controls and shows entry 1 of each.
    void FillEditor();

    // What the window is doing: browsing the tables, or adding an entry to one of them.
    enum class Mode { Browsing, AddingBirthday, AddingAppointment };
    Mode mode() const { return m_mode; }

    // The tables being edited, as they stand.
    const EntryTable &birthdays() const { return m_birthdayTable; }
    const EntryTable &appointments() const { return m_appointmentTable; }

signals:
    // The data file was written. Emitted once the window has closed, as the last thing its save
    // handler does: connect it queued, so that what it starts (the main window's pass, with its
    // start-up display) runs after the handler has returned and the window is gone.
    void saved();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A contacts file (.vcf) dropped on the window is imported into the tables in memory.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The controls of one table's tab and what tells the two tables apart.
    struct RecordView {
        EntryTable *table;
        QLineEdit *name;
        DateBox *day;
        DateBox *month;
        DateBox *year;
        QScrollBar *bar;
        QPushButton *add;
        QPushButton *remove;
        int tab;
        Mode adding; // the window's mode while an entry is added to this table
        QString deleteQuestion;
        bool addShowsNewEntry; // after an add: the bar goes to the new entry, or one step on
        YearRule years;        // a year of birth (not after this year) or any year

        // What a screen reader is told of this table: how the browse bar announces an entry
        // ("Anniversaire 3 sur 12 : Marie, 15/03/1970"), and what the buttons do in each mode.
        struct Spoken {
            QString entry;   // "Anniversaire", "Rendez-vous"
            QString none;    // the bar over an empty table
            QString noYear;  // what the year 0 says
            QString add;     // "Ajouter" while browsing
            QString confirm; // "Ok" while adding
            QString remove;  // "Supprimer" while browsing
            QString cancel;  // "Annuler" while adding
        } spoken;

        // Name, day, month and year, in that order.
        std::array<QLineEdit *, 4> boxes() const;
        // The box that holds a field of the entry.
        QLineEdit *box(EntryProblem::Field field) const;
    };

    struct Placement {
        QWidget *widget;
        QRect twips;
    };

    void buildWindow();
    QWidget *buildOptionsTab();
    // What tells the two record tabs apart: the controls' names, the captions, the labels'
    // width, the picture's size, and whether the date is centred.
    struct RecordTab {
        const char *frame;
        QString title;
        const char *nameLabel;
        QString nameCaption;
        const char *name, *dateLabel, *day, *month, *year, *line, *bar, *add, *remove, *image;
        int labelWidth;
        int imageSize;
        bool centredDate;
    };
    // Where a record tab's controls go: the window's members of that tab.
    struct RecordTabControls {
        QGroupBox *&frame;
        QLabel *&nameLabel;
        QLineEdit *&name;
        QLabel *&dateLabel;
        DateBox *&day;
        DateBox *&month;
        DateBox *&year;
        QFrame *&line;
        QScrollBar *&bar;
        QPushButton *&add;
        QPushButton *&remove;
        QLabel *&image;
    };
    QWidget *buildRecordTab(const RecordTab &tab, RecordTabControls controls);
    QWidget *buildBirthdayTab();
    QWidget *buildAppointmentTab();
    void scaleWindow();
    void describeControls();
    void placePageControls();
    template <typename W> W *make(QWidget *parent, const char *name, QRect twips);

    void refuseSaving(const QString &why);
    void importContacts(const QString &path);
    void showRecord(const RecordView &view);
    void clearRecord(const RecordView &view);
    void describeRecord(const RecordView &view);
    void moveBar(const RecordView &view, int position);
    void fillView(const RecordView &view);
    void addClicked(RecordView &view);
    void deleteClicked(RecordView &view);
    void confirmAdd(RecordView &view);
    void endAdd(RecordView &view);
    void setMode(Mode mode);
    void useAsTabStops(const RecordView &view);
    void showCount(QObject *image, const QPoint &globalPos, bool popup);
    void keepAddTab();

    void HScroll3_Change(int position);
    void advanceTicked(bool ticked);
    bool saveAdvance(const AdvanceSetting &wanted);
    void Command5_Click();
    void Command6_Click();

    KelboState &m_state;
    Messages &m_messages;
    const Clock &m_clock;
    EntryTable m_birthdayTable;
    EntryTable m_appointmentTable;
    // The data file's bytes as loaded, or none when there was no file.
    std::optional<QByteArray> m_loaded;
    // The advance notices' setting as loaded from its own file: a save writes that file only
    // when the window changes it.
    QString m_advancePath;
    AdvanceSetting m_advance;
    bool m_saveAllowed = true;
    bool m_placed = false;
    double m_scale = 1.0;
    QList<Placement> m_places;
    Mode m_mode = Mode::Browsing;

    // The controls, named as tests, scripts and the object names know them
    // (findChild<>("Command5")). Each kind is numbered on its own; no control has the numbers
    // Label7, Label8 and Text6, which are left free so that every other control keeps its name.
    QTabWidget *SSTab1; // tabs "Options", "Anniv à souhaiter", "Rendez-Vous"

    // Below the tabs.
    QLabel *Label10;       // "Kelbo"
    QPushButton *Command6; // "Quitter sans enregistrer"
    QPushButton *Command5; // "Enregistrer config"

    // Tab "Options".
    QGroupBox *Frame1;    // "Contrôle"
    QCheckBox *Check2;    // "Désactiver Kelbo"
    QGroupBox *Frame2;    // "Délai"
    QCheckBox *Check1;    // "Visible au démarrage pendant"
    QScrollBar *HScroll3; // the start-up delay, 0 to 59 seconds
    QLabel *Label1;       // the delay in figures
    QLabel *Label2;       // "secondes aprés le démarrage"
    QLabel *Label11;      // "Information :"
    QLabel *Label9;       // the warning not to edit the data file by hand
    QGroupBox *Frame5;    // "Préavis"
    QCheckBox *Check3;    // "Prévenir aussi à l'avance"
    QLineEdit *Text10;    // the days before, "7, 1"
    QLabel *Label12;      // "jours avant"

    // Tab "Anniv à souhaiter" (m_birthdays).
    QGroupBox *Frame4;     // "Date à fêter"
    QLabel *Label5;        // "Nom :"
    QLineEdit *Text2;      // name
    QLabel *Label6;        // "Date :"
    DateBox *Text4;        // day
    DateBox *Text3;        // month
    DateBox *Text5;        // year of birth, "????" when unknown
    QFrame *Line2;         // the dash between month and year
    QScrollBar *HScroll1;  // which birthday is shown, 1 to the count
    QPushButton *Command1; // "Ajouter", "Ok" while adding
    QPushButton *Command2; // "Supprimer", "Annuler" while adding
    QLabel *Image2;        // gift box picture; a click tells the count of birthdays

    // Tab "Rendez-Vous" (m_appointments).
    QGroupBox *Frame3;     // "Rendez-vous à  signaler"
    QLabel *Label3;        // "R.D.V. :"
    QLineEdit *Text1;      // appointment text
    QLabel *Label4;        // "Date :"
    DateBox *Text7;        // day
    DateBox *Text8;        // month
    DateBox *Text9;        // year, 0 for every year
    QFrame *Line1;         // the dash between month and year
    QScrollBar *HScroll2;  // which appointment is shown, 1 to the count
    QPushButton *Command3; // "Ajouter", "Ok" while adding
    QPushButton *Command4; // "Supprimer", "Annuler" while adding
    QLabel *Image1;        // handshake picture; a click tells the count of appointments

    QMenu *compte;      // the pop-up of a right click on Image1 or Image2
    QAction *combienan; // its one line: "N Anniversaire à souhaiter" or "N RDV à signaler"

    RecordView m_birthdays;
    RecordView m_appointments;
};
