// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the configuration window's controls at their places in twips and sizes the window.
#include "config.h"
#include "datebox.h"
#include "focusscrollbar.h"
#include "ui/accessibility.h"
#include "ui/contrast.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <utility>

namespace
{
// The big labels were drawn at 13.5 points beside an 8.25-point text; keep that proportion with
// today's font.
constexpr double BigTextRatio = 13.5 / 8.25;

// The window's client area, in twips: the tab control, and the buttons below it.
constexpr int TabHeightTwips = 4155;
constexpr int ButtonsTopTwips = 120 + TabHeightTwips + 45;
constexpr QSize ClientTwips(5175, ButtonsTopTwips + 375 + 120);

// A horizontal bar that the keyboard can move: Qt's scroll bars take the right arrow key back,
// these step forward with it. Its focus is drawn (FocusScrollBar).
QScrollBar *horizontal(QScrollBar *bar, int minimum, int maximum)
{
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(minimum, maximum);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setInvertedControls(false);
    return bar;
}

// The picture at path drawn at size, or none when it is missing.
QPixmap picture(const QString &path, QSize size, qreal pixelRatio)
{
    if (!QFileInfo::exists(path))
        return QPixmap();
    QImageReader reader(path);
    reader.setScaledSize(size * pixelRatio);
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

template <typename W> W *withText(W *widget, const QString &text)
{
    widget->setText(text);
    return widget;
}

QLabel *plainLabel(QLabel *label, const QString &text, Qt::Alignment alignment = Qt::AlignLeft)
{
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignTop);
    return withText(label, text);
}
} // namespace

template <typename W> W *Config::make(QWidget *parent, const char *name, QRect twips)
{
    W *widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    m_places.append({widget, twips});
    return widget;
}

void Config::buildWindow()
{
    SSTab1 = make<QTabWidget>(this, "SSTab1", {120, 120, 4935, TabHeightTwips});
    SSTab1->addTab(buildOptionsTab(), QStringLiteral("Options"));
    SSTab1->addTab(buildBirthdayTab(), QStringLiteral("Anniv à souhaiter"));
    SSTab1->addTab(buildAppointmentTab(), QStringLiteral("Rendez-Vous"));
    SSTab1->setCurrentIndex(0);

    Label10 = plainLabel(make<QLabel>(this, "Label10", {120, ButtonsTopTwips, 1455, 375}),
                         QStringLiteral("Kelbo"), Qt::AlignHCenter);
    QFont serif = font();
    serif.setFamily(QStringLiteral("Serif"));
    serif.setStyleHint(QFont::Serif);
    serif.setPointSizeF(font().pointSizeF() * BigTextRatio);
    serif.setBold(true);
    Label10->setFont(serif);
    // Dark red, and dark blue below: on a dark palette, lighter tints of them.
    keepTextReadable(Label10, QColor(0x80, 0, 0));

    Command6 = withText(make<QPushButton>(this, "Command6", {1680, ButtonsTopTwips, 1815, 375}),
                        QStringLiteral("Quitter sans enregistrer"));
    Command5 = withText(make<QPushButton>(this, "Command5", {3600, ButtonsTopTwips, 1455, 375}),
                        QStringLiteral("Enregistrer config"));

    compte = new QMenu(this);
    compte->setObjectName(QStringLiteral("compte"));
    combienan = compte->addAction(QString());
    combienan->setObjectName(QStringLiteral("combienan"));
}

QWidget *Config::buildOptionsTab()
{
    auto *page = new QWidget;
    Frame1 = make<QGroupBox>(page, "Frame1", {120, 600, 3015, 735});
    Frame1->setTitle(QStringLiteral("Contrôle"));
    Check2 = withText(make<QCheckBox>(Frame1, "Check2", {240, 300, 2055, 255}),
                      QStringLiteral("Désactiver Kelbo"));

    Frame2 = make<QGroupBox>(page, "Frame2", {120, 1440, 3015, 1335});
    Frame2->setTitle(QStringLiteral("Délai"));
    Check1 = withText(make<QCheckBox>(Frame2, "Check1", {240, 360, 2535, 255}),
                      QStringLiteral("Visible au démarrage pendant"));
    HScroll3 = horizontal(make<FocusScrollBar>(Frame2, "HScroll3", {240, 720, 375, 375}), 0, 59);
    Label1 = plainLabel(make<QLabel>(Frame2, "Label1", {720, 720, 495, 375}), QStringLiteral("0"),
                        Qt::AlignHCenter);
    QFont big = font();
    big.setPointSizeF(font().pointSizeF() * BigTextRatio);
    big.setBold(true);
    Label1->setFont(big);
    Label2 = plainLabel(make<QLabel>(Frame2, "Label2", {1320, 720, 1455, 495}),
                        QStringLiteral("secondes aprés le démarrage"));
    Label2->setWordWrap(true);

    QFont bold = font();
    bold.setBold(true);
    Label11 = plainLabel(make<QLabel>(page, "Label11", {3240, 690, 1575, 300}),
                         QStringLiteral("Information :"), Qt::AlignHCenter);
    QFont underlined = bold;
    underlined.setUnderline(true);
    Label11->setFont(underlined);
    Label11->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    keepTextReadable(Label11, QColor(0, 0, 0x80));
    Label9 = plainLabel(make<QLabel>(page, "Label9", {3240, 1080, 1575, 1700}),
                        QStringLiteral("N'essayer en aucun cas de modifier le fichier source de "
                                       "Kelbo, cela pourrait entraîner la perte des données."),
                        Qt::AlignHCenter);
    Label9->setFont(bold);
    Label9->setWordWrap(true);
    Label9->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    // Below the start-up options, in their style: the advance notices.
    Frame5 = make<QGroupBox>(page, "Frame5", {120, 2880, 3015, 975});
    Frame5->setTitle(QStringLiteral("Préavis"));
    Check3 = withText(make<QCheckBox>(Frame5, "Check3", {240, 270, 2535, 255}), AdvanceCaption);
    Text10 = make<QLineEdit>(Frame5, "Text10", {240, 600, 855, 285});
    Label12 = plainLabel(make<QLabel>(Frame5, "Label12", {1200, 630, 1575, 255}),
                         QStringLiteral("jours avant"));
    return page;
}

// One record tab: its frame with the name or text box, the three date boxes and the browse bar,
// then the add and delete buttons and the picture. The two tabs differ only in their names, their
// captions and a few widths, given in tab.
QWidget *Config::buildRecordTab(const RecordTab &tab, RecordTabControls controls)
{
    auto *page = new QWidget;
    QGroupBox *frame = controls.frame = make<QGroupBox>(page, tab.frame, {240, 600, 3255, 2175});
    frame->setTitle(tab.title);
    controls.nameLabel = plainLabel(
        make<QLabel>(frame, tab.nameLabel, {120, 480, tab.labelWidth, 255}), tab.nameCaption);
    controls.name = make<QLineEdit>(frame, tab.name, {840, 480, 2175, 285});
    controls.dateLabel =
        plainLabel(make<QLabel>(frame, tab.dateLabel, {120, 960, tab.labelWidth, 255}),
                   QStringLiteral("Date :"));
    controls.day = make<DateBox>(frame, tab.day, {840, 960, 375, 285});
    controls.month = make<DateBox>(frame, tab.month, {1320, 960, 375, 285});
    controls.year = make<DateBox>(frame, tab.year, {1920, 960, 615, 285});
    if (tab.centredDate) {
        for (DateBox *box : {controls.day, controls.month, controls.year})
            box->setAlignment(Qt::AlignCenter);
    }
    controls.line = make<DecorativeLine>(frame, tab.line, {1750, 1065, 120, 30});
    controls.line->setFrameStyle(QFrame::HLine | QFrame::Plain);
    QScrollBar *bar = make<FocusScrollBar>(frame, tab.bar, {240, 1680, 2775, 375});
    makeBrowseBar(bar);
    controls.bar = horizontal(bar, 1, 1);
    controls.add = withText(make<QPushButton>(page, tab.add, {3600, 720, 1215, 375}),
                            QStringLiteral("Ajouter"));
    controls.remove = withText(make<QPushButton>(page, tab.remove, {3600, 1200, 1215, 375}),
                               QStringLiteral("Supprimer"));
    controls.image = make<QLabel>(page, tab.image, {3720, 1800, tab.imageSize, tab.imageSize});
    controls.image->setScaledContents(true);
    return page;
}

QWidget *Config::buildBirthdayTab()
{
    // The birthday's date is centred in its boxes and the appointment's is not: the two tabs
    // have always been drawn so, and users of the window know them that way.
    const RecordTab tab{"Frame4",   QStringLiteral("Date à fêter"),
                        "Label5",   QStringLiteral("Nom :"),
                        "Text2",    "Label6",
                        "Text4",    "Text3",
                        "Text5",    "Line2",
                        "HScroll1", "Command1",
                        "Command2", "Image2",
                        495,        975,
                        true};
    return buildRecordTab(tab, {Frame4, Label5, Text2, Label6, Text4, Text3, Text5, Line2, HScroll1,
                                Command1, Command2, Image2});
}

QWidget *Config::buildAppointmentTab()
{
    const RecordTab tab{"Frame3",   QStringLiteral("Rendez-vous à  signaler"),
                        "Label3",   QStringLiteral("R.D.V. :"),
                        "Text1",    "Label4",
                        "Text7",    "Text8",
                        "Text9",    "Line1",
                        "HScroll2", "Command3",
                        "Command4", "Image1",
                        615,        960,
                        false};
    return buildRecordTab(tab, {Frame3, Label3, Text1, Label4, Text7, Text8, Text9, Line1, HScroll2,
                                Command3, Command4, Image1});
}

void Config::scaleWindow()
{
    // The room of each control's text is the place it was made at; a sample stands for a text
    // the control shows later.
    const auto room = [this](const QWidget *widget) {
        const auto place =
            std::find_if(m_places.cbegin(), m_places.cend(), [widget](const Placement &placement) {
                return placement.widget == widget;
            });
        Q_ASSERT(place != m_places.cend());
        return place->twips.size();
    };
    const QList<std::pair<QWidget *, QString>> texts = {
        {Label10, {}},
        {Command5, {}},
        {Command6, {}},
        {Frame1, {}},
        {Frame2, {}},
        {Frame3, {}},
        {Frame4, {}},
        {Check1, {}},
        {Check2, {}},
        {Label1, QStringLiteral("59")},
        {Label2, {}},
        {Label3, {}},
        {Label4, {}},
        {Label5, {}},
        {Label6, {}},
        {Label9, {}},
        {Label11, {}},
        {Frame5, {}},
        {Check3, {}},
        {Label12, {}},
        {Text10, QStringLiteral("30, 14, 7")},
        {Command1, {}},
        {Command2, {}},
        {Command3, {}},
        {Command4, {}},
        {Text1, QStringLiteral("Ag")},
        {Text2, QStringLiteral("Ag")},
        {Text4, QStringLiteral("00")},
        {Text3, QStringLiteral("00")},
        {Text5, QStringLiteral("0000")},
        {Text5, QStringLiteral("????")},
    };
    // The controls on every tab start this far below the tab control's corner: the tab row must
    // fit above them.
    constexpr int TabRowTwips = 600;
    QList<TextFit> fits = {{SSTab1, {room(SSTab1).width(), TabRowTwips}}};
    for (const auto &[widget, sample] : texts)
        fits.append({widget, room(widget), sample});
    const TwipScale scale = TwipScale::fitting(fits);
    m_scale = scale.factor();
    for (const Placement &place : std::as_const(m_places))
        place.widget->setGeometry(scale.rect(place.twips));
    setFixedSize(scale.size(ClientTwips.width(), ClientTwips.height()));

    const qreal ratio = devicePixelRatioF();
    Image2->setPixmap(picture(QStringLiteral(":/giftbox.svg"), Image2->size(), ratio));
    Image1->setPixmap(picture(QStringLiteral(":/handshake.svg"), Image1->size(), ratio));

    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void Config::placePageControls()
{
    // Places on a tab are measured from the tab control's corner, but Qt puts each page below the
    // tab row, whose height is known only once the control is shown.
    const TwipScale scale(m_scale);
    for (const Placement &place : std::as_const(m_places)) {
        QWidget *page = place.widget->parentWidget();
        if (SSTab1->indexOf(page) < 0)
            continue;
        place.widget->setGeometry(
            scale.rect(place.twips).translated(-page->mapTo(SSTab1, QPoint())));
    }
}

// What screen readers say of each control: a name from its visible caption and a description.
// Labels and frames are read by their text. The add and delete buttons are named by their text,
// which follows the mode, and the browse bars' text is the entry shown (Config::setMode,
// Config::describeRecord).
void Config::describeControls()
{
    setAccessibleDescription(
        QStringLiteral("Anniversaires, rendez-vous et options de démarrage de Kelbo"));
    // The tab's caption is short of room; it is said in full.
    SSTab1->tabBar()->setAccessibleTabName(1, QStringLiteral("Anniversaires à souhaiter"));
    setAccessibleText(Command6, Command6->text(),
                      QStringLiteral("Ferme la fenêtre sans enregistrer les modifications"));
    setAccessibleText(Command5, Command5->text(),
                      QStringLiteral("Enregistre les anniversaires, les rendez-vous et les "
                                     "options, puis ferme la fenêtre"));

    setAccessibleText(Check2, Check2->text(),
                      QStringLiteral("Coché, Kelbo ne montre pas sa fenêtre au démarrage"));
    setAccessibleText(Check1, Check1->text(),
                      QStringLiteral("Coché, la fenêtre de Kelbo reste affichée au démarrage "
                                     "pendant le délai choisi"));
    setAccessibleText(HScroll3, QStringLiteral("Délai au démarrage en secondes"),
                      QStringLiteral("Durée d'affichage de la fenêtre au démarrage, de 0 à 59 "
                                     "secondes"));
    Label1->setAccessibleDescription(QStringLiteral("Délai au démarrage en secondes"));
    setAccessibleText(Check3, Check3->text(),
                      QStringLiteral("Coché, Kelbo prévient aussi quelques jours avant un "
                                     "anniversaire ou un rendez-vous"));
    Label12->setBuddy(Text10);
    setAccessibleText(Text10, QStringLiteral("Jours avant"),
                      QStringLiteral("Combien de jours avant prévenir : ") + AdvanceDaysRule);

    Label5->setBuddy(Text2);
    Label6->setBuddy(Text4);
    setAccessibleText(Text2, QStringLiteral("Nom"),
                      QStringLiteral("Nom de la personne dont c'est l'anniversaire"));
    setAccessibleText(Text4, QStringLiteral("Jour"), QStringLiteral("Jour de l'anniversaire"));
    setAccessibleText(Text3, QStringLiteral("Mois"), QStringLiteral("Mois de l'anniversaire"));
    setAccessibleText(Text5, QStringLiteral("Année"),
                      QStringLiteral("Année de naissance, 0 ou rien quand elle est inconnue"));
    setAccessibleText(HScroll1, QStringLiteral("Anniversaire affiché"),
                      QStringLiteral("Les flèches du clavier passent d'un anniversaire à l'autre"));
    setAccessibleText(Image2, QStringLiteral("Nombre d'anniversaires"),
                      QStringLiteral("Un clic droit indique le nombre d'anniversaires à "
                                     "souhaiter"));

    Label3->setBuddy(Text1);
    Label4->setBuddy(Text7);
    setAccessibleText(Text1, QStringLiteral("Rendez-vous"), QStringLiteral("Texte du rendez-vous"));
    setAccessibleText(Text7, QStringLiteral("Jour"), QStringLiteral("Jour du rendez-vous"));
    setAccessibleText(Text8, QStringLiteral("Mois"), QStringLiteral("Mois du rendez-vous"));
    setAccessibleText(Text9, QStringLiteral("Année"),
                      QStringLiteral("Année du rendez-vous, 0 ou rien pour chaque année"));
    setAccessibleText(HScroll2, QStringLiteral("Rendez-vous affiché"),
                      QStringLiteral("Les flèches du clavier passent d'un rendez-vous à l'autre"));
    setAccessibleText(Image1, QStringLiteral("Nombre de rendez-vous"),
                      QStringLiteral("Un clic droit indique le nombre de rendez-vous à signaler"));
}
