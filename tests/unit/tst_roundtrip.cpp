// SPDX-License-Identifier: GPL-3.0-or-later
// Property test: random tables saved and loaded again come back cell for cell, and the reminder
// pass over the saved file lists what the dates in the tables call for on a few days, as computed
// here with QDate arithmetic.
//
// What the generator produces, so that the property is honest: names and texts as a user may
// type or paste them, with accents, œ, €, commas, quotes, brackets, leading digits, names made
// only of digits or looking like a section marker, in half of the tables characters outside
// windows-1252 (Polish, Chinese, Cyrillic, an emoji), and anywhere, ends included, blanks, tabs,
// line breaks (CR, LF, CR LF, VT, FF, NEL, U+2028, U+2029) and other control characters (NUL, C0,
// DEL, C1). The save writes each break or control character as one blank and drops the blanks
// at both ends; the generator works out that expected name itself, character by character, and
// never makes a name that would be left empty. A name that is exactly a section marker is
// refused by the save and tested on its own (tst_datafile). Days and months are typed as "5" or as
// "05", years as digit texts or as the number 0 (no year); the loader gives them back with at least
// two digits, and the expectation applies that rule itself. Days run from 1 to 31 in every month,
// so 31 April and 29 February of a common year occur too. The seed is printed; KELBO_SEED replays
// another.
#include "data/datafile.h"
#include "data/editortables.h"
#include "files/privatefile.h"
#include "scan/scan.h"
#include "testsupport.h"

#include <algorithm>
#include <QDir>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace
{
const QList<QDate> Days = {QDate(2026, 3, 12), QDate(2026, 12, 28), QDate(2027, 12, 31),
                           QDate(2027, 2, 28), QDate(2028, 2, 28),  QDate(2028, 2, 29),
                           QDate(2026, 1, 1)};

const QStringList Plain = {
    QStringLiteral("a"), QStringLiteral("Z"),  QStringLiteral("m"), QStringLiteral("0"),
    QStringLiteral("7"), QStringLiteral("é"),  QStringLiteral("è"), QStringLiteral("ê"),
    QStringLiteral("à"), QStringLiteral("ç"),  QStringLiteral("É"), QStringLiteral("Ç"),
    QStringLiteral("ï"), QStringLiteral("ô"),  QStringLiteral("œ"), QStringLiteral("Œ"),
    QStringLiteral("€"), QStringLiteral("«"),  QStringLiteral("»"), QStringLiteral("’"),
    QStringLiteral(","), QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("["),
    QStringLiteral("]"), QStringLiteral("("),  QStringLiteral(")"), QStringLiteral("-"),
    QStringLiteral("<"), QStringLiteral("&"),  QStringLiteral(";"), QStringLiteral(":")};
// Each of these is saved as one blank.
const QStringList Breaks = {
    QStringLiteral(" "),      QStringLiteral("\t"),     QStringLiteral("\r"),
    QStringLiteral("\n"),     QStringLiteral("\r\n"),   QStringLiteral("\v"),
    QStringLiteral("\f"),     QStringLiteral("\u0085"), QStringLiteral("\u2028"),
    QStringLiteral("\u2029"), QString(QChar(0)),        QStringLiteral("\x01"),
    QStringLiteral("\x1b"),   QStringLiteral("\x1f"),   QStringLiteral("\x7f"),
    QStringLiteral("\u0080"), QStringLiteral("\u009f")};
const QStringList Foreign = {QStringLiteral("Ł"),  QStringLiteral("ą"), QStringLiteral("李"),
                             QStringLiteral("雷"), QStringLiteral("Ж"), QStringLiteral("ω"),
                             QStringLiteral("ğ"),  QStringLiteral("😀")};
const QStringList Whole = {QStringLiteral("7"),
                           QStringLiteral("05"),
                           QStringLiteral("1970"),
                           QStringLiteral("[Date RDV] 9h"),
                           QStringLiteral("[Date RDV"),
                           QStringLiteral("[Configuration]!"),
                           QStringLiteral("3 Mousquetaires"),
                           QStringLiteral("Dupont, Marie, 12"),
                           QStringLiteral("<b>Fête</b> \"chez\" l'oncle")};

// Tables as the editor holds them and as the loader will give them back.
struct Generated {
    Settings settings;
    EntryTable birthdays;
    EntryTable appointments;
    EntryTable writtenBirthdays; // as the save writes them: names on one line
    EntryTable writtenAppointments;
    EntryTable loadedBirthdays;
    EntryTable loadedAppointments;
};

class Generator
{
public:
    Generator(quint32 seed, bool foreign) : m_random(seed), m_foreign(foreign) {}

    Generated tables(int birthdays, int appointments)
    {
        Generated g;
        g.settings = {Cell(int(m_random.bounded(60))), Cell(int(m_random.bounded(2))),
                      Cell(int(m_random.bounded(2)))};
        for (int i = 0; i < birthdays; ++i)
            add(g.birthdays, g.writtenBirthdays, g.loadedBirthdays, false);
        for (int i = 0; i < appointments; ++i)
            add(g.appointments, g.writtenAppointments, g.loadedAppointments, true);
        return g;
    }

private:
    int pick(int n) { return int(m_random.bounded(n)); }

    // A name as typed, and as the save writes it.
    std::pair<QString, QString> name()
    {
        if (pick(10) == 0) {
            const QString whole = Whole[pick(Whole.size())];
            return {whole, whole};
        }
        const int length = 1 + pick(30);
        QString typed;
        QString saved;
        for (int i = 0; i < length; ++i) {
            if (pick(8) == 0) {
                const QString piece = Breaks[pick(Breaks.size())];
                // A CR and the LF right after it are one line break, whichever picks made them.
                if (!(piece.startsWith(u'\n') && typed.endsWith(u'\r')))
                    saved += u' ';
                typed += piece;
            } else {
                const QString c = m_foreign && pick(6) == 0 ? Foreign[pick(Foreign.size())]
                                                            : Plain[pick(Plain.size())];
                typed += c;
                saved += c;
            }
        }
        while (saved.startsWith(u' '))
            saved.remove(0, 1);
        while (saved.endsWith(u' '))
            saved.chop(1);
        if (saved.isEmpty()) {
            typed += u'x';
            saved = QStringLiteral("x");
        }
        return {typed, saved};
    }

    // Half of the dates fall near one of the test days, so that the pass has something to list.
    QDate date(bool appointment)
    {
        if (pick(2) == 0)
            return Days[pick(Days.size())].addDays(pick(24) - 4);
        const int year = appointment ? 2025 + pick(5) : 1900 + pick(127);
        return QDate(year, 1 + pick(12), 1);
    }

    void add(EntryTable &typed, EntryTable &written, EntryTable &loaded, bool appointment)
    {
        const QDate d = date(appointment);
        // Any day from 1 to 31 in the uniform half: 31 April, 30 February...
        const int day = d.day() == 1 && pick(2) == 0 ? 1 + pick(31) : d.day();
        const int month = d.month();
        const bool noYear = pick(appointment ? 7 : 5) == 0;
        const int year = appointment ? d.year() : qMin(d.year() - 20 - pick(60), 2026);
        const auto typedNumber = [this](int n) {
            return Cell(pick(2) ? QString::number(n) : QString::number(n).rightJustified(2, u'0'));
        };
        const Cell yearCell =
            noYear ? (pick(2) ? Cell(0) : Cell(QStringLiteral("00"))) : Cell(QString::number(year));
        const auto [text, saved] = name();
        const Entry entry{typedNumber(day), typedNumber(month), yearCell, Cell(text)};
        QVERIFY(typed.append(entry));
        QVERIFY(written.append({entry.day, entry.month, entry.year, Cell(saved)}));
        const auto twoDigits = [](int n) {
            return Cell(QString::number(n).rightJustified(2, u'0'));
        };
        QVERIFY(loaded.append({twoDigits(day), twoDigits(month),
                               noYear ? Cell(QStringLiteral("00")) : Cell(QString::number(year)),
                               Cell(saved)}));
    }

    QRandomGenerator m_random;
    bool m_foreign;
};

// What the pass should find, computed from the tables with QDate.
struct Expected {
    QStringList List1;
    QStringList List2;
    QStringList List3;
    QString TrayTip = QStringLiteral("Aucun RDV");
    bool birthdayToday = false;
    bool appointmentToday = false;
};

int number(const Cell &cell)
{
    return cell.toText().toInt();
}

// The date day/month stands for in year, counted from the first of the month: 31 April is 1 May,
// 29 February of a common year is 1 March.
QDate dateIn(int year, int month, int day)
{
    return QDate(year, month, 1).addDays(day - 1);
}

// The next occurrence, today included, of a date that comes back every year.
QDate nextOccurrence(const QDate &today, int month, int day)
{
    const QDate thisYear = dateIn(today.year(), month, day);
    return thisYear >= today ? thisYear : dateIn(today.year() + 1, month, day);
}

Expected expectedPass(const Generated &g, const QDate &today)
{
    Expected e;
    for (int i = 1; i <= g.loadedBirthdays.count(); ++i) {
        const Entry &b = g.loadedBirthdays.at(i);
        const QDate when = nextOccurrence(today, number(b.month), number(b.day));
        const qint64 distance = today.daysTo(when);
        if (distance >= 15)
            continue;
        const int year = number(b.year);
        const QString name = b.name.toText();
        const QString age = QString::number(when.year() - year);
        const QString days = QString::number(distance);
        if (distance == 0) {
            e.List2 +=
                year == 0
                    ? QStringLiteral("C'est l'anniversaire %1 aujourd'hui !").arg(name)
                    : QStringLiteral("C'est l'anniversaire de %1 pour ses %2 ans").arg(name, age);
            e.birthdayToday = true;
        } else {
            e.List1 += year == 0 ? QStringLiteral("Dans %1 jours, on fetera l'anniversaire de %2")
                                       .arg(days, name)
                                 : QStringLiteral("Dans %1 jours, on fetera les %2 ans de %3")
                                       .arg(days, age, name);
        }
    }
    for (int i = 1; i <= g.loadedAppointments.count(); ++i) {
        const Entry &a = g.loadedAppointments.at(i);
        const int year = number(a.year);
        const QDate when = year == 0 ? nextOccurrence(today, number(a.month), number(a.day))
                                     : dateIn(year, number(a.month), number(a.day));
        const qint64 distance = today.daysTo(when);
        if (distance < 0 || distance >= 15)
            continue;
        if (distance == 0) {
            e.List3 += QStringLiteral("Aujourd'hui dernier jour pour : ") + a.name.toText();
            e.TrayTip = e.List3.last();
            e.appointmentToday = true;
        } else {
            e.List3 += QStringLiteral("Plus que %1 jours pour : %2")
                           .arg(QString::number(distance), a.name.toText());
            if (!e.appointmentToday)
                e.TrayTip = e.List3.last();
        }
    }
    return e;
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

// Whether a reader would take bytes, written with CR LF line ends, for UTF-8 in some line: the
// whole is UTF-8, or at least as many of its lines that are not ASCII are UTF-8 as are not.
bool readsAsUtf8(const QByteArray &bytes)
{
    if (isUtf8(bytes))
        return true;
    int utf8 = 0;
    int other = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        if (isAscii(line))
            continue;
        ++(isUtf8(line) ? utf8 : other);
    }
    return utf8 > 0 && utf8 >= other;
}

quint32 seedFromEnvironment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("KELBO_SEED").toUInt(&ok);
    return ok ? seed : 20260312u;
}
} // namespace

class TestRoundTrip : public QObject
{
    Q_OBJECT

    quint32 m_seed = seedFromEnvironment();

private slots:
    void initTestCase() { qInfo("random seed %u (set KELBO_SEED to replay another)", m_seed); }

    void saveLoadAndPass_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("birthdays");
        QTest::addColumn<int>("appointments");
        QTest::addColumn<bool>("foreign");

        QTest::newRow("empty tables") << m_seed << 0 << 0 << false;
        QTest::newRow("one each, windows-1252") << m_seed + 1 << 1 << 1 << false;
        QTest::newRow("one each, beyond windows-1252") << m_seed + 2 << 1 << 1 << true;
        QTest::newRow("full tables, windows-1252") << m_seed + 3 << 1000 << 1000 << false;
        QTest::newRow("full tables, beyond windows-1252") << m_seed + 4 << 1000 << 1000 << true;
        QRandomGenerator sizes(m_seed);
        for (int i = 0; i < 10; ++i) {
            QTest::addRow("random sizes %d", i)
                << m_seed + 10 + quint32(i) << int(sizes.bounded(1001)) << int(sizes.bounded(1001))
                << (i % 2 == 1);
        }
    }

    void saveLoadAndPass()
    {
        QFETCH(quint32, seed);
        QFETCH(int, birthdays);
        QFETCH(int, appointments);
        QFETCH(bool, foreign);

        Generator generator(seed, foreign);
        const Generated g = generator.tables(birthdays, appointments);
        if (QTest::currentTestFailed())
            return;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kelbo/Kelbconf.ini"));
        const Outcome<> saved = SaveDataFile(path, g.settings, g.birthdays, g.appointments);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        const Outcome<QByteArray> read = readDataFile(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        const QByteArray &bytes = read.value;

        // windows-1252 when it holds every character and its bytes cannot be taken for UTF-8,
        // neither as a whole nor in as many lines as not (textcodec.h); UTF-8 otherwise.
        const QString text = formatDataFile(g.settings, g.writtenBirthdays, g.writtenAppointments);
        QStringEncoder codePage("windows-1252");
        const QByteArray singleBytes = codePage(text);
        if (codePage.hasError())
            QCOMPARE(bytes, text.toUtf8());
        else if (isAscii(singleBytes) || !readsAsUtf8(singleBytes))
            QCOMPARE(bytes, singleBytes);
        else
            QCOMPARE(bytes, text.toUtf8());

        const EditorTables loaded = LoadEditorTables(bytes);
        QVERIFY(!loaded.saveRefused());
        COMPARE_TABLES(loaded.BirthdayTable, g.loadedBirthdays);
        COMPARE_TABLES(loaded.AppointmentTable, g.loadedAppointments);

        for (const QDate &today : Days) {
            const ScanResult result = ScanReminders(bytes, today);
            const Expected expected = expectedPass(g, today);
            if (result.List1 != expected.List1 || result.List2 != expected.List2 ||
                result.List3 != expected.List3)
                qWarning("lists differ on %s", qPrintable(today.toString(Qt::ISODate)));
            QCOMPARE(result.List1, expected.List1);
            QCOMPARE(result.List2, expected.List2);
            QCOMPARE(result.List3, expected.List3);
            QCOMPARE(result.TrayTip, expected.TrayTip);
            QCOMPARE(result.birthdayToday, expected.birthdayToday);
            QCOMPARE(result.appointmentToday, expected.appointmentToday);
            QVERIFY(result.settings.StartupDelay.isIdentical(g.settings.StartupDelay));
            QVERIFY(result.settings.ShowAtStartup.isIdentical(g.settings.ShowAtStartup));
            QVERIFY(result.settings.Active.isIdentical(g.settings.Active));
        }
    }
};

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
