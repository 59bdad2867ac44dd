// SPDX-License-Identifier: GPL-3.0-or-later
#include "config.h"

#include "data/datafile.h"
#include "data/datastore.h"
#include "datebox.h"
#include "exchange/vcardimport.h"
#include "singlelinevalidator.h"
#include "ui/accessibility.h"
#include "ui/clock.h"
#include "ui/icons.h"
#include "ui/messages.h"
#include "ui/readablestyle.h"
#include "ui/tooltips.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>

namespace
{
const QString Add = QStringLiteral("Ajouter");
const QString Confirm = QStringLiteral("Ok");
const QString Delete = QStringLiteral("Supprimer");
const QString Cancel = QStringLiteral("Annuler");

QString yearShown(const Cell &year)
{
    return year == 0 ? QStringLiteral("????") : year.toText();
}
} // namespace

std::array<QLineEdit *, 4> Config::RecordView::boxes() const
{
    return {name, day, month, year};
}

QLineEdit *Config::RecordView::box(EntryProblem::Field field) const
{
    switch (field) {
    case EntryProblem::Field::Day:
        return day;
    case EntryProblem::Field::Month:
        return month;
    case EntryProblem::Field::Year:
        return year;
    case EntryProblem::Field::Name:
    case EntryProblem::Field::None:
        break;
    }
    return name;
}

Config::Config(KelboState &state, Messages &messages, const Clock &clock, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_state(state), m_messages(messages), m_clock(clock),
      m_advancePath(advanceSettingPath(state.store.path()))
{
    // A dialog to screen readers, not the "filler" of a plain widget; its name is its title.
    setAccessibleRole(this, QAccessible::Dialog);
    // Before the boxes are made: screen readers must be able to read them word by word.
    installLineEditAccessibility();
    useReadableStyle();
    setObjectName(QStringLiteral("Config"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Configuration Kelbo"));
    setWindowIcon(kelboIcon(QStringLiteral("giftbox")));
    buildWindow();
    scaleWindow();
    describeControls();

    m_birthdays = {
        .table = &m_birthdayTable,
        .name = Text2,
        .day = Text4,
        .month = Text3,
        .year = Text5,
        .bar = HScroll1,
        .add = Command1,
        .remove = Command2,
        .tab = 1,
        .adding = Mode::AddingBirthday,
        .deleteQuestion =
            QStringLiteral("Etes-vous sur de vouloir supprimer cette date d'anniversaire"),
        .addShowsNewEntry = true,
        .years = YearRule::YearOfBirth,
        .spoken =
            {
                .entry = QStringLiteral("Anniversaire"),
                .none = QStringLiteral("Aucun anniversaire"),
                .noYear = QStringLiteral("année inconnue"),
                .add = QStringLiteral("Commence la saisie d'un nouvel anniversaire"),
                .confirm = QStringLiteral("Ajoute l'anniversaire saisi à la liste"),
                .remove = QStringLiteral("Supprime l'anniversaire affiché"),
                .cancel = QStringLiteral("Abandonne la saisie de l'anniversaire"),
            },
    };
    m_appointments = {
        .table = &m_appointmentTable,
        .name = Text1,
        .day = Text7,
        .month = Text8,
        .year = Text9,
        .bar = HScroll2,
        .add = Command3,
        .remove = Command4,
        .tab = 2,
        .adding = Mode::AddingAppointment,
        .deleteQuestion = QStringLiteral("Etes-vous sur de vouloir supprimer cette date de RDV"),
        .addShowsNewEntry = false,
        .years = YearRule::AnyYear,
        .spoken =
            {
                .entry = QStringLiteral("Rendez-vous"),
                .none = QStringLiteral("Aucun rendez-vous"),
                .noYear = QStringLiteral("chaque année"),
                .add = QStringLiteral("Commence la saisie d'un nouveau rendez-vous"),
                .confirm = QStringLiteral("Ajoute le rendez-vous saisi à la liste"),
                .remove = QStringLiteral("Supprime le rendez-vous affiché"),
                .cancel = QStringLiteral("Abandonne la saisie du rendez-vous"),
            },
    };

    for (RecordView *view : {&m_birthdays, &m_appointments}) {
        view->day->setMaxLength(2);
        view->month->setMaxLength(2);
        view->year->setMaxLength(4);
        view->day->setNextBox(view->month);
        view->month->setNextBox(view->year);
        view->name->setValidator(new SingleLineValidator(view->name));
        for (QLineEdit *box : view->boxes())
            box->setReadOnly(true);
        connect(view->bar, &QScrollBar::valueChanged, this, [this, view] { showRecord(*view); });
        connect(view->add, &QPushButton::clicked, this, [this, view] { addClicked(*view); });
        connect(view->remove, &QPushButton::clicked, this, [this, view] { deleteClicked(*view); });
        connect(view->name, &QLineEdit::returnPressed, this, [view] {
            view->day->setFocus(Qt::OtherFocusReason);
            view->day->selectAll();
        });
    }
    useAsTabStops(m_birthdays);
    for (QPushButton *button : {Command1, Command2, Command3, Command4, Command5, Command6})
        button->setAutoDefault(false);
    // The buttons' descriptions for browsing.
    setMode(Mode::Browsing);

    connect(HScroll3, &QScrollBar::valueChanged, this, &Config::HScroll3_Change);
    Text10->setMaxLength(32);
    connect(Check3, &QCheckBox::toggled, this, &Config::advanceTicked);
    connect(Command5, &QPushButton::clicked, this, &Config::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Config::Command6_Click);
    connect(SSTab1, &QTabWidget::currentChanged, this, &Config::keepAddTab);
    Image1->installEventFilter(this);
    Image2->installEventFilter(this);
    setAcceptDrops(true);

    reloadTables();
    // The main window found that the data file cannot be saved (or read): say why, once.
    if (m_saveAllowed && !m_state.saveBlocked.isEmpty())
        refuseSaving(m_state.saveBlocked);
}

void Config::reloadTables()
{
    m_birthdayTable.clear();
    m_appointmentTable.clear();
    m_loaded.reset();
    const AdvanceSettingFile advance = readAdvanceSetting(m_advancePath);
    m_advance = advance.setting;
    if (!advance.ok)
        m_messages.inform(this,
                          QStringLiteral("Impossible de lire le réglage %1 : %2. Kelbo ne prévient "
                                         "pas à l'avance tant qu'il n'est pas enregistré de "
                                         "nouveau.")
                              .arg(QDir::toNativeSeparators(m_advancePath), advance.error),
                          QMessageBox::Warning);
    // A missing file is a first run: empty tables, and the settings the program holds. A file
    // gone since the main window read it shows what it held; a save writes it back, and asks
    // first if the file has come back meanwhile.
    const TablesReading reading = m_state.store.readTables();
    switch (reading.file.state) {
    case DataReading::State::Missing:
        break;
    case DataReading::State::Failed:
        refuseSaving(QStringLiteral("Impossible de lire le fichier : ") + reading.file.error);
        break;
    case DataReading::State::Read:
        m_loaded = reading.file.bytes;
        [[fallthrough]];
    case DataReading::State::Gone:
        m_birthdayTable = reading.tables.BirthdayTable;
        m_appointmentTable = reading.tables.AppointmentTable;
        if (reading.tables.saveRefused())
            refuseSaving(reading.tables.reason +
                         QStringLiteral(" L'enregistrement est désactivé pour n'en rien perdre."));
        break;
    }
    FillEditor();
}

void Config::FillEditor()
{
    const int delay = m_state.settings.startupDelaySeconds();
    {
        // Filling shows the settings; it must not change them, so the bar's own handler
        // (which checks Check1 whenever the delay is above 0) stays out of it.
        const QSignalBlocker blocker(HScroll3);
        HScroll3->setValue(delay);
    }
    Label1->setText(QString::number(delay));
    Check1->setChecked(m_state.settings.ShowAtStartup == 1 && delay > 0);
    Check2->setChecked(m_state.settings.Active == 0);
    Text10->setText(advanceDaysText(m_advance.days));
    Check3->setChecked(m_advance.enabled);
    advanceTicked(m_advance.enabled);
    fillView(m_birthdays);
    fillView(m_appointments);
}

void Config::refuseSaving(const QString &why)
{
    m_saveAllowed = false;
    Command5->setEnabled(false);
    // Said where the save is off, too, for whoever wonders why later (a tooltip, and for a
    // screen reader the button's description).
    // The reason quotes the file, which may hold markup; it is long, so the tooltip wraps.
    Command5->setToolTip(plainToolTip(why, ToolTipLines::Wrapped));
    Command5->setAccessibleDescription(why);
    m_messages.inform(this, why, QMessageBox::Warning);
}

namespace
{
// The local .vcf file a drag carries, if it carries exactly one.
QString vcardFile(const QMimeData *data)
{
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile() ||
        !urls.first().fileName().endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive))
        return QString();
    return urls.first().toLocalFile();
}
} // namespace

void Config::dragEnterEvent(QDragEnterEvent *event)
{
    // Not in the middle of an add: the tables are then waiting for the entry being typed.
    if (m_mode == Mode::Browsing && !vcardFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Config::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    importContacts(vcardFile(event->mimeData()));
}

// Merges the file's cards into the tables; nothing is written before "Enregistrer config".
void Config::importContacts(const QString &path)
{
    const Outcome<QList<VCardContact>> file = readContactsFile(path);
    if (!file.ok) {
        m_messages.inform(this, QStringLiteral("Impossible de lire le fichier : ") + file.error,
                          QMessageBox::Warning);
        return;
    }
    const ImportOutcome outcome =
        mergeContacts(file.value, m_birthdayTable, m_appointmentTable, m_clock.today().year());
    fillView(m_birthdays);
    fillView(m_appointments);
    m_messages.inform(this, importSummary(outcome), QMessageBox::Information);
    if (outcome.firstNewBirthday > 0 || outcome.firstNewAppointment > 0) {
        RecordView &view = outcome.firstNewBirthday > 0 ? m_birthdays : m_appointments;
        SSTab1->setCurrentIndex(view.tab);
        moveBar(view, outcome.birthdaysAdded > 0 ? outcome.firstNewBirthday
                                                 : outcome.firstNewAppointment);
    }
}

void Config::fillView(const RecordView &view)
{
    const int count = view.table->count();
    {
        const QSignalBlocker blocker(view.bar);
        view.bar->setMaximum(qMax(count, 1));
        view.bar->setValue(1);
    }
    view.remove->setEnabled(count > 0);
    showRecord(view);
}

void Config::showRecord(const RecordView &view)
{
    const int position = view.bar->value();
    if (position < 1 || position > view.table->count()) {
        clearRecord(view);
        return;
    }
    const Entry &entry = view.table->at(position);
    view.name->setText(entry.name.toText());
    view.day->setText(entry.day.toText());
    view.month->setText(entry.month.toText());
    view.year->setText(yearShown(entry.year));
    describeRecord(view);
}

void Config::clearRecord(const RecordView &view)
{
    for (QLineEdit *box : view.boxes())
        box->clear();
    describeRecord(view);
}

// The bar tells which entry it shows, and what the entry holds: a screen reader reads it out when
// the bar moves under its focus ("Anniversaire 3 sur 12 : Marie, 15/03/1970"), as the bar's text.
void Config::describeRecord(const RecordView &view)
{
    const int position = view.bar->value();
    const int count = view.table->count();
    if (count < 1) {
        setBrowsedEntry(view.bar, view.spoken.none);
        return;
    }
    if (position < 1 || position > count)
        return;
    const Entry &entry = view.table->at(position);
    // A day or month in two figures, as dates are written; a typed one is a text.
    const auto twoDigits = [](const Cell &cell) {
        const std::optional<qint64> number = cell.isEmpty() ? std::nullopt : cell.toNumber();
        return number ? QStringLiteral("%1").arg(*number, 2, 10, QLatin1Char('0')) : cell.toText();
    };
    const QString date =
        twoDigits(entry.day) + u'/' + twoDigits(entry.month) +
        (entry.year == 0 ? QStringLiteral(", ") + view.spoken.noYear : u'/' + entry.year.toText());
    setBrowsedEntry(view.bar, QStringLiteral("%1 %2 sur %3 : %4, %5")
                                  .arg(view.spoken.entry)
                                  .arg(position)
                                  .arg(count)
                                  .arg(entry.name.toText(), date));
}

void Config::moveBar(const RecordView &view, int position)
{
    if (view.bar->value() == position)
        showRecord(view);
    else
        view.bar->setValue(position);
}

void Config::useAsTabStops(const RecordView &view)
{
    const RecordView &other = &view == &m_birthdays ? m_appointments : m_birthdays;
    for (QLineEdit *box : view.boxes())
        box->setFocusPolicy(Qt::StrongFocus);
    for (QLineEdit *box : other.boxes())
        box->setFocusPolicy(Qt::ClickFocus);
    setTabOrder(view.name, view.day);
    setTabOrder(view.day, view.month);
    setTabOrder(view.month, view.year);
}

void Config::addClicked(RecordView &view)
{
    useAsTabStops(view);
    if (m_mode == view.adding) {
        confirmAdd(view);
        return;
    }
    if (m_mode != Mode::Browsing)
        return;
    if (view.table->isFull()) {
        m_messages.inform(
            this,
            QStringLiteral("La liste est pleine : %1 entrées au maximum").arg(EntryTable::Capacity),
            QMessageBox::Warning);
        return;
    }
    for (QLineEdit *box : view.boxes()) {
        box->setReadOnly(false);
        box->clear();
    }
    setMode(view.adding);
    view.remove->setEnabled(true);
    view.name->setFocus(Qt::OtherFocusReason);
}

void Config::confirmAdd(RecordView &view)
{
    const EntryProblem problem =
        checkNewEntry(view.name->text(), view.day->text(), view.month->text(), view.year->text(),
                      view.years, m_clock.today().year());
    if (problem) {
        m_messages.inform(this, problem.message);
        view.box(problem.field)->setFocus(Qt::OtherFocusReason);
        return;
    }

    const int oldPosition = view.bar->value();
    const QString year = view.year->text();
    view.table->append({Cell(view.day->text()), Cell(view.month->text()),
                        year.isEmpty() ? Cell(0) : Cell(year), Cell(view.name->text())});
    endAdd(view);
    const int count = view.table->count();
    // With one entry the bar stays at 1 and the boxes already show what was typed; the bar
    // still tells of it.
    if (count > 1) {
        view.bar->setMaximum(count);
        moveBar(view, view.addShowsNewEntry ? count : oldPosition + 1);
    } else {
        describeRecord(view);
    }
}

void Config::endAdd(RecordView &view)
{
    for (QLineEdit *box : view.boxes())
        box->setReadOnly(true);
    setMode(Mode::Browsing);
}

// The buttons follow the mode. On the table being added to, the add and delete buttons read
// "Ok" and "Annuler" (else "Ajouter" and "Supprimer") and the bar stays on the new entry; while
// an entry is being added, the window can neither save nor be left.
void Config::setMode(Mode mode)
{
    m_mode = mode;
    for (const RecordView *view : {&m_birthdays, &m_appointments}) {
        const bool adding = m_mode == view->adding;
        view->add->setText(adding ? Confirm : Add);
        view->remove->setText(adding ? Cancel : Delete);
        view->add->setAccessibleDescription(adding ? view->spoken.confirm : view->spoken.add);
        view->remove->setAccessibleDescription(adding ? view->spoken.cancel : view->spoken.remove);
        view->bar->setEnabled(!adding);
    }
    QPushButton *save = Command5;
    QPushButton *leave = Command6;
    save->setEnabled(m_mode == Mode::Browsing && m_saveAllowed);
    leave->setEnabled(m_mode == Mode::Browsing);
}

void Config::deleteClicked(RecordView &view)
{
    if (m_mode == view.adding) {
        endAdd(view);
        if (view.table->count() >= 1) {
            showRecord(view);
        } else {
            // Nothing was added: what was typed is no entry, so it does not stay on show.
            view.remove->setEnabled(false);
            clearRecord(view);
        }
        return;
    }
    if (m_mode != Mode::Browsing || !m_messages.ask(this, view.deleteQuestion))
        return;
    // The entry shown is the one at the bar's position; that one goes, and only it.
    view.table->remove(view.bar->value());
    const int count = view.table->count();
    if (count < 1) {
        view.remove->setEnabled(false);
        clearRecord(view);
        return;
    }
    view.bar->setMaximum(count);
    showRecord(view);
}

void Config::keepAddTab()
{
    for (const RecordView *view : {&m_birthdays, &m_appointments}) {
        if (m_mode == view->adding)
            SSTab1->setCurrentIndex(view->tab);
    }
}

void Config::showCount(QObject *image, const QPoint &globalPos, bool popup)
{
    if (image == Image2)
        combienan->setText(QString::number(m_birthdayTable.count()) +
                           QStringLiteral(" Anniversaire à souhaiter"));
    else
        combienan->setText(QString::number(m_appointmentTable.count()) +
                           QStringLiteral(" RDV à signaler"));
    if (popup)
        compte->popup(globalPos);
}

bool Config::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == Image1 || watched == Image2)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        showCount(watched, mouse->globalPosition().toPoint(), mouse->button() == Qt::RightButton);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Config::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        placePageControls();
        m_placed = true;
    }
}

// The bar edits the window's delay only: the program's delay changes when a save succeeds.
void Config::HScroll3_Change(int position)
{
    Label1->setText(QString::number(position));
    Check1->setChecked(position > 0);
}

// The days before are typed only while the notices are on; a first tick finds the default
// leads.
void Config::advanceTicked(bool ticked)
{
    Text10->setEnabled(ticked);
    if (ticked && Text10->text().trimmed().isEmpty())
        Text10->setText(advanceDaysText(AdvanceSetting::defaultDays()));
}

// Writes the advance notices' setting to its own file when the window changed it; false, with
// the reason told, when it cannot be written.
bool Config::saveAdvance(const AdvanceSetting &wanted)
{
    if (wanted == m_advance)
        return true;
    const Outcome<> written = writeAdvanceSetting(m_advancePath, wanted);
    if (!written.ok) {
        m_messages.inform(this,
                          QStringLiteral("Impossible d'enregistrer le réglage %1 : %2")
                              .arg(QDir::toNativeSeparators(m_advancePath), written.error),
                          QMessageBox::Warning);
        return false;
    }
    m_advance = wanted;
    return true;
}

void Config::Command5_Click()
{
    // Leads nobody can be told by are refused before anything is asked or written.
    const std::optional<QList<int>> days = parseAdvanceDays(Text10->text());
    if (Check3->isChecked() && !days) {
        SSTab1->setCurrentIndex(0);
        m_messages.inform(this, QStringLiteral("Veuillez entrer ") + AdvanceDaysRule);
        Text10->setFocus(Qt::OtherFocusReason);
        Text10->selectAll();
        return;
    }
    if (!m_messages.ask(this, QStringLiteral("Etes-vous sur de vouloir enregistrer ?")))
        return;
    // The setting goes first, to a file of its own: when it cannot be written, nothing is.
    if (!saveAdvance(AdvanceSetting{Check3->isChecked(), days.value_or(m_advance.days)}))
        return;
    Settings settings = m_state.settings;
    // What the window shows is what gets written, even for a delay the bar had to bring
    // within 0 to 59.
    settings.StartupDelay = Cell(HScroll3->value());
    settings.ShowAtStartup = Cell(Check1->isChecked() ? 1 : 0);
    settings.Active = Cell(Check2->isChecked() ? 0 : 1);
    const auto failed = [this](const QString &reason) {
        m_messages.inform(this, QStringLiteral("Impossible d'enregistrer : ") + reason,
                          QMessageBox::Warning);
    };

    const SaveContents contents = prepareForSaving(settings, m_birthdayTable, m_appointmentTable);
    if (!contents.error.isEmpty())
        return failed(contents.error);
    const QByteArray bytes = dataFileBytes(contents);
    // The door compares and writes under the writers' lock, so that an import or another Kelbo
    // cannot write in between; the lock is let go while the user is asked, so that nobody waits
    // on an answer.
    std::optional<QByteArray> accepted = m_loaded; // the file as the user last agreed to replace
    for (;;) {
        const WriteOutcome written = m_state.store.replace(accepted, bytes);
        if (written.kind == WriteOutcome::Kind::Written)
            break;
        if (written.kind != WriteOutcome::Kind::Changed)
            return failed(written.error);
        if (!m_messages.ask(this, QStringLiteral("Le fichier a été modifié par un autre programme "
                                                 "depuis l'ouverture de cette fenêtre. Enregistrer "
                                                 "quand même et remplacer ces modifications ?")))
            return;
        accepted = written.current;
    }
    close();
    emit saved(settings);
}

void Config::Command6_Click()
{
    close();
}
