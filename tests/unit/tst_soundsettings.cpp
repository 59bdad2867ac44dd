// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's event-sound settings as the sound system reads them: the X11 settings manager's
// list (XSETTINGS) in both byte orders and its broken forms, GNOME's settings as the gsettings
// tool lists them, and which source wins.

#include "sound/desktopsoundsettings.h"
#include "sound/xsettings.h"

#include <QTest>

namespace
{
// An XSETTINGS property, built field by field in the byte order asked for.
class XSettingsBytes
{
public:
    // Writes the 12-byte header: a byte-order byte (1 for big, 0 for little), three zero bytes, a
    // serial and the count. The count is written as given, not worked out from the settings added
    // later, so a row can claim more settings than follow.
    explicit XSettingsBytes(bool bigEndian, quint32 count) : m_big(bigEndian)
    {
        number(bigEndian ? 1 : 0, 1);
        number(0, 3);
        number(7, 4); // serial
        number(count, 4);
    }

    // Type 0. The value goes through quint32, so -1 is written as four 0xff bytes in either order.
    XSettingsBytes &integer(const QByteArray &name, qint32 value)
    {
        header(0, name);
        number(quint32(value), 4);
        return *this;
    }

    // Type 1. A 4-byte length comes first, then the text padded with zeros to a multiple of four.
    XSettingsBytes &text(const QByteArray &name, const QByteArray &value)
    {
        header(1, name);
        number(quint32(value.size()), 4);
        padded(value);
        return *this;
    }

    // Type 2, followed by eight fixed bytes. The parser must step over these bytes and report
    // nothing for them.
    XSettingsBytes &color(const QByteArray &name)
    {
        header(2, name);
        number(0xffff0000, 4);
        number(0x8000ffff, 4);
        return *this;
    }

    // Appends bytes unchanged, for trailing junk that no field describes.
    XSettingsBytes &raw(const QByteArray &bytes)
    {
        m_bytes += bytes;
        return *this;
    }

    QByteArray bytes() const { return m_bytes; }

private:
    // Writes the low size bytes of value. They go most significant first when m_big is set, least
    // significant first otherwise. For example, number(0x0102, 2) gives 01 02 big-endian and 02 01
    // little-endian.
    void number(quint32 value, int size)
    {
        for (int i = 0; i < size; ++i) {
            const int shift = m_big ? 8 * (size - 1 - i) : 8 * i;
            m_bytes += char((value >> shift) & 0xff);
        }
    }

    // The pad is (4 - n % 4) % 4 zeros. For a length of 1 that is 3 zeros, and for a length of 4
    // it is 0. The outer % 4 stops a whole extra block of four zeros.
    void padded(const QByteArray &text)
    {
        m_bytes += text;
        m_bytes += QByteArray((4 - text.size() % 4) % 4, '\0');
    }

    // The entry head is the type byte, a zero byte, a 2-byte name length, the padded name and a
    // 4-byte serial. For "Net/SoundThemeName" (18 bytes) that is 4 + 20 + 4 = 28 bytes.
    void header(quint8 type, const QByteArray &name)
    {
        number(type, 1);
        number(0, 1);
        number(quint32(name.size()), 2);
        padded(name);
        number(3, 4); // last change
    }

    bool m_big;
    QByteArray m_bytes;
};

// The view points into the QByteArray's data without copying, so it is only valid while that array
// lives.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// A manager's settings in a readable form for comparing: "name=number" and "name='text'".
QStringList described(const XSettings &settings)
{
    // Values that do not hold an int32 are read as std::string; only these two kinds are
    // described.
    QStringList out;
    for (const auto &[name, value] : settings) {
        const QString key = QString::fromStdString(name);
        // int32 values print as "name=N", and everything else prints as the text in single quotes.
        if (std::holds_alternative<std::int32_t>(value))
            out << key + u'=' + QString::number(std::get<std::int32_t>(value));
        else
            out << key + QStringLiteral("='") +
                       QString::fromStdString(std::get<std::string>(value)) + u'\'';
    }
    return out;
}

// These are the two names the sound settings read, shared by the rows below.
const QByteArray Enable = "Net/EnableEventSounds";
const QByteArray Theme = "Net/SoundThemeName";
} // namespace

// QTest columns can only hold registered types, so the optional map needs declaring.
Q_DECLARE_METATYPE(std::optional<XSettings>)

class TestSoundSettings : public QObject
{
    Q_OBJECT

private slots:
    // Each well-formed case is added twice, once per byte order, with the same expected settings.
    void xsettings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("settings");
        const QStringList sounds{"Net/EnableEventSounds=0", "Net/SoundThemeName='ubuntu'"};
        for (const bool big : {false, true}) {
            const char *order = big ? "most significant byte first" : "least significant first";
            QTest::addRow("%s: a number and a text", order)
                << XSettingsBytes(big, 2).integer(Enable, 0).text(Theme, "ubuntu").bytes() << true
                << sounds;
            // The colour counts towards the three settings but does not appear in the result.
            QTest::addRow("%s: a colour between them is left out", order)
                << XSettingsBytes(big, 3)
                       .integer(Enable, 0)
                       .color("Gtk/Color")
                       .text(Theme, "ubuntu")
                       .bytes()
                << true << sounds;
            // Reads back as -1, showing the four bytes are taken as signed.
            QTest::addRow("%s: a negative number", order)
                << XSettingsBytes(big, 1).integer("Xft/DPI", -1).bytes() << true
                << QStringList{"Xft/DPI=-1"};
        }
        // Names and texts of every length modulo four, each padded to the next multiple.
        QTest::newRow("padding after names and texts")
            << XSettingsBytes(false, 4)
                   .text("a", "")
                   .text("ab", "x")
                   .text("abc", "xyz")
                   .text("abcd", "wxyz")
                   .bytes()
            << true << QStringList{"a=''", "ab='x'", "abc='xyz'", "abcd='wxyz'"};
        // A count of zero with nothing after it is valid and yields an empty result.
        QTest::newRow("no setting") << XSettingsBytes(false, 0).bytes() << true << QStringList();
        // The same name twice keeps only the later value, 0 here.
        QTest::newRow("the later of a name given twice")
            << XSettingsBytes(false, 2).integer(Enable, 1).integer(Enable, 0).bytes() << true
            << QStringList{"Net/EnableEventSounds=0"};
        // Bytes beyond the counted settings are ignored, not refused.
        QTest::newRow("bytes after the last setting")
            << XSettingsBytes(false, 1).integer(Enable, 1).raw("junk").bytes() << true
            << QStringList{"Net/EnableEventSounds=1"};

        // Empty input has no header, so it is refused.
        QTest::newRow("nothing") << QByteArray() << false << QStringList();
        // The header is 1 + 3 + 4 + 4 = 12 bytes, so 11 bytes is one byte short.
        QTest::newRow("a header cut short")
            << XSettingsBytes(false, 0).bytes().left(11) << false << QStringList();
        // 'l' replaces the byte-order byte with a value that is neither 0 nor 1.
        QTest::newRow("an unknown byte order")
            << QByteArray(1, 'l') + XSettingsBytes(false, 0).bytes().mid(1) << false
            << QStringList();
        // The count says 3 but only 2 settings follow.
        QTest::newRow("fewer settings than counted")
            << XSettingsBytes(false, 3).integer(Enable, 0).text(Theme, "ubuntu").bytes() << false
            << QStringList();
        // The whole property is 12 + 28 + 4 + 8 = 52 bytes. Chopping 4 leaves only 4 of the 6 text
        // bytes that the length declares.
        QTest::newRow("a text cut short")
            << XSettingsBytes(false, 1).text(Theme, "ubuntu").bytes().chopped(4) << false
            << QStringList();
        // Offset 40 is 12 + 28, the low byte of the text length in little-endian order. The length
        // of 2 becomes 255, far past the end of the data.
        QTest::newRow("a text longer than the data")
            << XSettingsBytes(false, 1).text(Theme, "ub").bytes().replace(40, 1, "\xff") << false
            << QStringList();
        // Offset 12 is the first setting's type byte, and 3 is a type beyond the three the builder
        // writes.
        QTest::newRow("an unknown type")
            << XSettingsBytes(false, 1).integer(Enable, 0).bytes().replace(12, 1, "\x03") << false
            << QStringList();
    }

    // Only a successful parse has settings to compare. A refused one is checked only through
    // has_value.
    void xsettings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QStringList, settings);
        const std::optional<XSettings> parsed = parseXSettings(view(bytes));
        QCOMPARE(parsed.has_value(), valid);
        if (parsed)
            QCOMPARE(described(*parsed), settings);
    }

    // Each listing line is "schema key value", as the gsettings tool prints it.
    void gnomeListing_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<int>("eventSounds");   // -1: not found
        QTest::addColumn<QString>("themeName"); // null: not found
        // Of these four lines, only event-sounds and theme-name under org.gnome.desktop.sound are
        // taken. The quotes around the theme are stripped.
        QTest::newRow("as gsettings lists them")
            << QByteArray("org.gnome.desktop.sound allow-volume-above-100-percent false\n"
                          "org.gnome.desktop.sound event-sounds false\n"
                          "org.gnome.desktop.sound input-feedback-sounds false\n"
                          "org.gnome.desktop.sound theme-name 'freedesktop'\n")
            << 0 << QStringLiteral("freedesktop");
        // The last line is read even without its line end. theme-name is absent here, so themeName
        // stays empty.
        QTest::newRow("on, the last line without its line end")
            << QByteArray("org.gnome.desktop.sound event-sounds true") << 1 << QString();
        // A name wrapped in double quotes may hold a single quote.
        QTest::newRow("a name with a quote, in double quotes")
            << QByteArray("org.gnome.desktop.sound theme-name \"it's\"\n") << -1
            << QStringLiteral("it's");
        // Inside single quotes, \' stands for the quote itself.
        QTest::newRow("an escaped quote")
            << QByteArray("org.gnome.desktop.sound theme-name 'it\\'s'\n") << -1
            << QStringLiteral("it's");
        // A found but empty name is "" rather than null, which keeps it apart from "not found".
        QTest::newRow("an empty name")
            << QByteArray("org.gnome.desktop.sound theme-name ''\n") << -1 << QStringLiteral("");
        // The schema must match exactly: "sounds" and another desktop's schema do not count.
        QTest::newRow("another schema's keys")
            << QByteArray("org.gnome.desktop.sounds event-sounds false\n"
                          "org.mate.sound event-sounds false\n")
            << -1 << QString();
        // A number where a boolean is expected, or an unquoted text, counts as not found.
        QTest::newRow("values of another type")
            << QByteArray("org.gnome.desktop.sound event-sounds 0\n"
                          "org.gnome.desktop.sound theme-name freedesktop\n")
            << -1 << QString();
        QTest::newRow("nothing") << QByteArray() << -1 << QString();
    }

    // The columns carry absence as -1 for the switch and as a null QString for the theme.
    void gnomeListing()
    {
        QFETCH(QByteArray, listing);
        QFETCH(int, eventSounds);
        QFETCH(QString, themeName);
        const GnomeSoundSettings settings = parseGnomeSoundSettings(view(listing));
        QCOMPARE(settings.eventSounds.has_value(), eventSounds >= 0);
        // When found, 1 means on and 0 means off.
        if (settings.eventSounds)
            QCOMPARE(*settings.eventSounds, eventSounds == 1);
        QCOMPARE(settings.themeName.has_value(), !themeName.isNull());
        if (settings.themeName)
            QCOMPARE(QString::fromStdString(*settings.themeName), themeName);
    }

    // The manager's setting wins, setting by setting; GNOME's fills what it leaves out; an empty
    // theme name is no choice.
    void whichSourceWins_data()
    {
        QTest::addColumn<std::optional<XSettings>>("xsettings");
        QTest::addColumn<int>("gnomeEventSounds"); // -1: absent
        QTest::addColumn<QString>("gnomeTheme");   // null: absent
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("theme");
        // The three fixtures stand for no manager, a manager that switches sounds off, and a
        // manager that switches them on with a theme.
        const std::optional<XSettings> none;
        const XSettings off{{"Net/EnableEventSounds", 0}};
        const XSettings on{{"Net/EnableEventSounds", 1}, {"Net/SoundThemeName", "ubuntu"}};
        // With neither source, sounds are on and the theme is "freedesktop".
        QTest::newRow("no desktop at all") << none << -1 << QString() << true << "freedesktop";
        // A manager that is running but sets neither sound name counts as silent on both.
        QTest::newRow("a manager with nothing on sounds")
            << std::optional(XSettings{{"Xft/DPI", 98304}}) << -1 << QString() << true
            << "freedesktop";
        QTest::newRow("the manager turns them off")
            << std::optional(off) << -1 << QString() << false << "freedesktop";
        // Both of the manager's settings beat GNOME's.
        QTest::newRow("the manager's on over GNOME's off")
            << std::optional(on) << 0 << "yaru" << true << "ubuntu";
        // Each setting is settled on its own: the switch comes from GNOME and the theme from the
        // manager.
        QTest::newRow("GNOME's off where the manager says nothing")
            << std::optional(XSettings{{"Net/SoundThemeName", "ubuntu"}}) << 0 << "yaru" << false
            << "ubuntu";
        QTest::newRow("GNOME's alone") << none << 0 << "yaru" << false << "yaru";
        // The manager's empty theme is passed over, so GNOME's "yaru" is used.
        QTest::newRow("an empty theme name from the manager")
            << std::optional(XSettings{{"Net/SoundThemeName", ""}}) << 1 << "yaru" << true
            << "yaru";
        // Empty names from both sources fall back to "freedesktop".
        QTest::newRow("empty theme names everywhere")
            << std::optional(XSettings{{"Net/SoundThemeName", ""}}) << -1 << "" << true
            << "freedesktop";
        // The switch must be a number. The text "0" is ignored, so the default "on" holds.
        QTest::newRow("a switch given as text is no switch")
            << std::optional(XSettings{{"Net/EnableEventSounds", "0"}}) << -1 << QString() << true
            << "freedesktop";
    }

    // Builds GNOME's side from the columns, leaving a field unset where the column marks it
    // absent.
    void whichSourceWins()
    {
        QFETCH(std::optional<XSettings>, xsettings);
        QFETCH(int, gnomeEventSounds);
        QFETCH(QString, gnomeTheme);
        QFETCH(bool, enabled);
        QFETCH(QString, theme);
        GnomeSoundSettings gnome;
        if (gnomeEventSounds >= 0)
            gnome.eventSounds = gnomeEventSounds == 1;
        if (!gnomeTheme.isNull())
            gnome.themeName = gnomeTheme.toStdString();
        // Combines the optional manager settings with GNOME's settings into one enabled flag and
        // one theme.
        const EventSoundSettings settings = eventSoundSettings(xsettings, gnome);
        QCOMPARE(settings.enabled, enabled);
        QCOMPARE(QString::fromStdString(settings.theme), theme);
    }
};

QTEST_GUILESS_MAIN(TestSoundSettings)
#include "tst_soundsettings.moc"
