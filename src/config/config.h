#pragma once

#include "data/state.h"

#include <QList>

#include <array>
#include <QWidget>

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

// The configuration window: browses and edits both tables and the start-up options, and writes
// the data file. Every opening is a new window that reloads the tables from the file, so edits
// that are not saved are dropped when it closes. It deletes itself once closed.
class Config : public QWidget
{
    Q_OBJECT

public:
    Config(KelboState &state, Messages &messages, QWidget *parent = nullptr);

    // Reads both tables from the data file into the state, then fills the window.
    void LoadEditorTables();
    // Puts the settings and the tables' sizes into the controls and shows entry 1 of each.
    void FillEditor();

    // "1" while a birthday is being added, "2" while an appointment is, "-" otherwise.
    QString editLock() const { return EditLock; }

signals:
    // The data file was written; emitted before the window closes.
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
        QString lock;
        QString deleteQuestion;
        bool addShowsNewEntry; // after an add: the bar goes to the new entry, or one step on

        // Name, day, month and year, in that order.
        std::array<QLineEdit *, 4> boxes() const;
    };

    struct Placement {
        QWidget *widget;
        QRect twips;
    };

    void buildWindow();
    QWidget *buildOptionsTab();
    QWidget *buildBirthdayTab();
    QWidget *buildAppointmentTab();
    void scaleWindow();
    void placePageControls();
    template <typename W> W *make(QWidget *parent, const char *name, QRect twips);

    void refuseSaving(const QString &why);
    void importContacts(const QString &path);
    void showRecord(const RecordView &view);
    void clearRecord(const RecordView &view);
    void moveBar(const RecordView &view, int position);
    void fillView(const RecordView &view);
    void addClicked(RecordView &view);
    void deleteClicked(RecordView &view);
    void confirmAdd(RecordView &view);
    void endAdd(RecordView &view);
    void useAsTabStops(const RecordView &view);
    void showCount(QObject *image, const QPoint &globalPos, bool popup);
    void keepAddTab();

    void HScroll3_Change(int position);
    void Command5_Click();
    void Command6_Click();

    KelboState &m_state;
    Messages &m_messages;
    QString m_path;
    bool m_saveAllowed = true;
    bool m_placed = false;
    double m_scale = 1.0;
    QList<Placement> m_places;
    QString EditLock = QStringLiteral("-");

    QTabWidget *SSTab1;
    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4;
    QCheckBox *Check1, *Check2;
    QScrollBar *HScroll1, *HScroll2, *HScroll3;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label9, *Label10, *Label11;
    QLineEdit *Text1, *Text2;
    DateBox *Text3, *Text4, *Text5, *Text7, *Text8, *Text9;
    QFrame *Line1, *Line2;
    QLabel *Image1, *Image2;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6;
    QMenu *compte;
    QAction *combienan;

    RecordView m_birthdays;
    RecordView m_appointments;
};
