// SPDX-License-Identifier: GPL-3.0-or-later
// What the kelbo command knows of the accounts without the network: the multistatus reader on
// answers as Radicale and Nextcloud write them and on hostile ones, which addresses a password may
// go to and where a redirection leads, which spellings name one collection, the accounts file and
// the sync state as they are written and read back, and what a sync makes of the cards it reads.
#include "dav/accounts.h"
#include "dav/cardsync.h"
#include "dav/davstate.h"
#include "dav/multistatus.h"
#include "dav/urlpolicy.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

Q_DECLARE_METATYPE(DavResource)

namespace
{
DavResource resource(const QString &href)
{
    DavResource r;
    r.href = href;
    return r;
}

DavResource collection(const QString &href, bool addressBook, bool calendar, bool events = true)
{
    DavResource r = resource(href);
    r.collection = true;
    r.addressBook = addressBook;
    r.calendar = calendar;
    r.events = events;
    return r;
}

// The tables as rows write them: a birthday "day|month|year|name", an appointment the same after
// "rdv ".
void fill(EntryTable &birthdays, EntryTable &appointments, const QStringList &entries)
{
    birthdays.clear();
    appointments.clear();
    for (QString text : entries) {
        const bool appointment = text.startsWith(QLatin1String("rdv "));
        if (appointment)
            text = text.mid(4);
        const QStringList f = text.split(u'|');
        const Entry e =
            entry(Cell(f.at(0)), Cell(f.at(1)), f.at(2) == u"0" ? Cell(0) : Cell(f.at(2)), f.at(3));
        (appointment ? appointments : birthdays).append(e);
    }
}

QStringList described(const EntryTable &birthdays, const EntryTable &appointments)
{
    QStringList entries = describe(birthdays);
    for (const QString &e : describe(appointments))
        entries.append(QStringLiteral("rdv ") + e);
    return entries;
}

// Cards as rows write them: "path|uid|name|BDAY|ANNIVERSARY", each empty when the card has none;
// a leading "?" marks a card read unchanged only to learn what an older Kelbo made of it. Each is
// read from its vCard, as a sync reads it.
QList<SyncedCard> cardsOf(const QStringList &rows)
{
    QList<SyncedCard> cards;
    for (QString row : rows) {
        SyncedCard card;
        card.book = QStringLiteral("http://127.0.0.1:5232/alice/contacts/");
        card.changed = !row.startsWith(u'?');
        if (!card.changed)
            row = row.mid(1);
        const QStringList f = row.split(u'|');
        card.path = f.at(0);
        QString vcard = QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\n");
        if (!f.at(1).isEmpty())
            vcard += QStringLiteral("UID:%1\r\n").arg(f.at(1));
        vcard += QStringLiteral("FN:%1\r\n").arg(f.at(2));
        if (!f.at(3).isEmpty())
            vcard += QStringLiteral("BDAY:%1\r\n").arg(f.at(3));
        if (!f.at(4).isEmpty())
            vcard += QStringLiteral("ANNIVERSARY:%1\r\n").arg(f.at(4));
        vcard += QStringLiteral("END:VCARD\r\n");
        const QList<VCardContact> read = readVCards(vcard.toUtf8());
        card.contact = read.value(0);
        cards.append(card);
    }
    return cards;
}
} // namespace

class TestDav : public QObject
{
    Q_OBJECT

private slots:
    void multistatus_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QList<DavResource>>("expected");
        QTest::addColumn<QString>("syncToken");

        // Radicale's root: the principal found, the missing properties (a 404 propstat) empty.
        DavResource root = collection(QStringLiteral("/"), false, false);
        root.principal = QStringLiteral("/alice/");
        QTest::newRow("principal") << fixture(QStringLiteral("dav/principal.xml"))
                                   << QList<DavResource>{root} << QString();

        // Nextcloud's principal: both home sets, one as a path, one as a whole address.
        DavResource principal = resource(QStringLiteral("/remote.php/dav/principals/users/alice/"));
        principal.addressBookHomes = {QStringLiteral("/remote.php/dav/addressbooks/users/alice/")};
        principal.calendarHomes = {
            QStringLiteral("https://cloud.example.org/remote.php/dav/calendars/alice/")};
        QTest::newRow("home sets") << fixture(QStringLiteral("dav/homes.xml"))
                                   << QList<DavResource>{principal} << QString();

        // A home's collections: an address book, a calendar that takes events among other
        // things, one that takes tasks only; an unknown property's href is not a principal.
        DavResource book = collection(QStringLiteral("/alice/contacts/"), true, false);
        book.displayName = QStringLiteral("Contacts du téléphone");
        QTest::newRow("collections")
            << fixture(QStringLiteral("dav/collections.xml"))
            << QList<DavResource>{collection(QStringLiteral("/alice/"), false, false), book,
                                  collection(QStringLiteral("/alice/agenda%20perso/"), false, true),
                                  collection(QStringLiteral("/alice/tasks/"), false, true, false)}
            << QString();

        // Cards with escaped and CDATA data (the XML reader turns the file's CR LF into LF, an
        // escaped CR stays), quotes in ETags, a response of a card that is gone, a sync token.
        DavResource lea = resource(QStringLiteral("/alice/contacts/l%C3%A9a.vcf"));
        lea.etag = QStringLiteral("\"a1b2\"");
        lea.data = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:L\xc3\xa9"
                   "a & Marc\r\nBDAY:1990-03-15\r\n"
                   "END:VCARD\r\n";
        DavResource jean =
            resource(QStringLiteral("http://127.0.0.1:5232/alice/contacts/jean.vcf"));
        jean.etag = QStringLiteral("\"c3\"");
        jean.data = "BEGIN:VCARD\nVERSION:4.0\nFN:Jean <Martin>\nBDAY:--0704\nEND:VCARD\n";
        DavResource gone = resource(QStringLiteral("/alice/contacts/gone.vcf"));
        gone.status = 404;
        QTest::newRow("cards") << fixture(QStringLiteral("dav/cards.xml"))
                               << QList<DavResource>{lea, jean, gone}
                               << QStringLiteral("http://radicale.org/ns/sync/42");

        QTest::newRow("empty multistatus") << QByteArray(R"(<m:multistatus xmlns:m="DAV:"/>)")
                                           << QList<DavResource>{} << QString();
    }

    void multistatus()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QList<DavResource>, expected);
        QFETCH(QString, syncToken);

        const Outcome<Multistatus> read = readMultistatus(xml);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.value.resources.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const DavResource &got = read.value.resources.at(i);
            const DavResource &want = expected.at(i);
            QCOMPARE(got.href, want.href);
            QCOMPARE(got.status, want.status);
            QCOMPARE(got.etag, want.etag);
            QCOMPARE(got.data, want.data);
            QCOMPARE(got.collection, want.collection);
            QCOMPARE(got.addressBook, want.addressBook);
            QCOMPARE(got.calendar, want.calendar);
            QCOMPARE(got.events, want.events);
            QCOMPARE(got.principal, want.principal);
            QCOMPARE(got.addressBookHomes, want.addressBookHomes);
            QCOMPARE(got.calendarHomes, want.calendarHomes);
            QCOMPARE(got.displayName, want.displayName);
        }
        QCOMPARE(read.value.syncToken, syncToken);
    }

    // What a broken or hostile server may send is refused with a French reason, never read in
    // part.
    void refusedAnswers_data()
    {
        QTest::addColumn<QByteArray>("xml");

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("HTML error page")
            << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>");
        QTest::newRow("not XML") << QByteArray("BEGIN:VCARD\r\nFN:Jean\r\nEND:VCARD\r\n");
        QTest::newRow("root in no namespace") << QByteArray("<multistatus><response><href>/a"
                                                            "</href></response></multistatus>");
        QTest::newRow("cut off") << fixture(QStringLiteral("dav/cards.xml")).left(600);
        QTest::newRow("response without href")
            << QByteArray(R"(<multistatus xmlns="DAV:"><response><status>HTTP/1.1 200 OK)"
                          R"(</status></response></multistatus>)");
        QTest::newRow("entities declared")
            << QByteArray(R"(<?xml version="1.0"?><!DOCTYPE m [<!ENTITY a "aaaaaaaaaa">)"
                          R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
                          R"(<multistatus xmlns="DAV:"><response><href>&b;</href>)"
                          R"(</response></multistatus>)");
        QTest::newRow("external entity")
            << QByteArray(R"(<?xml version="1.0"?><!DOCTYPE m SYSTEM "file:///etc/passwd">)"
                          R"(<multistatus xmlns="DAV:"/>)");
        QTest::newRow("two roots")
            << QByteArray(R"(<multistatus xmlns="DAV:"/><multistatus xmlns="DAV:"/>)");
    }

    void refusedAnswers()
    {
        QFETCH(QByteArray, xml);
        const Outcome<Multistatus> read = readMultistatus(xml);
        QVERIFY(!read.ok);
        QVERIFY(read.value.resources.isEmpty());
        QVERIFY(read.error.startsWith(QStringLiteral("réponse du serveur illisible")));
    }

    void urlPolicy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("refusal"); // the start of the reason; empty: allowed

        const QString plain = QStringLiteral("http:// n'est accepté que vers cette machine");
        QTest::newRow("https") << "https://cloud.example.org/remote.php/dav" << QString();
        QTest::newRow("https, port") << "https://dav.example.org:8443/" << QString();
        QTest::newRow("HTTPS in capitals") << "HTTPS://dav.example.org/" << QString();
        QTest::newRow("http localhost") << "http://localhost:5232/" << QString();
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:5232/alice/" << QString();
        QTest::newRow("http ::1") << "http://[::1]:5232/" << QString();
        QTest::newRow("http LOCALHOST") << "http://LOCALHOST/" << QString();
        QTest::newRow("http remote") << "http://dav.example.org/" << plain;
        QTest::newRow("http other loopback") << "http://127.0.0.2/" << plain;
        QTest::newRow("http localhost lookalike") << "http://localhost.example.org/" << plain;
        QTest::newRow("http 0.0.0.0") << "http://0.0.0.0:5232/" << plain;
        QTest::newRow("password in address")
            << "https://alice:secret@dav.example.org/"
            << QStringLiteral("l'adresse ne doit contenir ni utilisateur ni mot de passe");
        QTest::newRow("ftp") << "ftp://dav.example.org/"
                             << QStringLiteral("adresse non prise en charge");
        QTest::newRow("webcal") << "webcal://dav.example.org/cal.ics"
                                << QStringLiteral("adresse non prise en charge");
        QTest::newRow("no host") << "https:///alice/" << QStringLiteral("adresse invalide");
        QTest::newRow("relative") << "alice/contacts" << QStringLiteral("adresse invalide");
        QTest::newRow("empty") << "" << QStringLiteral("adresse invalide");
    }

    void urlPolicy()
    {
        QFETCH(QString, url);
        QFETCH(QString, refusal);
        const QString reason = refusedUrl(QUrl(url, QUrl::StrictMode));
        if (refusal.isEmpty())
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        else
            QVERIFY2(reason.startsWith(refusal), qPrintable(reason));
    }

    // The accounts file: written private, read back as written; what a hand edit may leave
    // (comments, blanks, unknown keys, other sections, an account without an address) is read as
    // far as it makes sense.
    void accountsFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kelbo/kelbo-accounts.ini"));
        DavAccount radicale;
        radicale.url = QUrl(QStringLiteral("http://127.0.0.1:5232/"));
        radicale.user = QStringLiteral("alice");
        radicale.addressBooks = {
            QUrl(QStringLiteral("http://127.0.0.1:5232/alice/contacts/")),
            QUrl(QStringLiteral("http://127.0.0.1:5232/alice/famille%20%C3%A9t%C3%A9/"))};
        DavAccount cloud;
        cloud.url = QUrl(QStringLiteral("https://cloud.example.org/remote.php/dav/calendars/"
                                        "alice/personal/"));
        cloud.user = QStringLiteral("Alice Dupré");
        cloud.calendar = cloud.url;
        QVERIFY(writeAccountsFile(path, {radicale, cloud}).ok);
        struct stat info {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        const QByteArray bytes = readAll(path);
        QVERIFY(!bytes.contains("password"));
        const Outcome<QList<DavAccount>> read = readAccountsFile(path);
        QVERIFY(read.ok);
        QCOMPARE(read.value, (QList<DavAccount>{radicale, cloud}));

        const QList<DavAccount> edited = parseAccountsFile(
            "# mes comptes\r\n[other]\r\nurl=https://ignored.example.org/\r\n"
            "  [account]  \r\n  url = https://dav.example.org/  \r\nuser=bob\r\ncolour=red\r\n"
            "addressbook=not an address\r\naddressbook=https://dav.example.org/bob/book/\r\n"
            "[account]\r\nuser=nobody\r\n");
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.first().url, QUrl(QStringLiteral("https://dav.example.org/")));
        QCOMPARE(edited.first().user, QStringLiteral("bob"));
        QCOMPARE(edited.first().addressBooks,
                 QList<QUrl>{QUrl(QStringLiteral("https://dav.example.org/bob/book/"))});

        // A user name with a line break would start a line of its own: it is not written.
        DavAccount broken = radicale;
        broken.user = QStringLiteral("alice\n[account]\nurl=https://evil.example.org/");
        const QList<DavAccount> again = parseAccountsFile(accountsFileBytes({broken}));
        QCOMPARE(again.size(), 1);
        QVERIFY(again.first().user.isEmpty());

        // No file: no account, and no error.
        const Outcome<QList<DavAccount>> none =
            readAccountsFile(folder.filePath(QStringLiteral("none.ini")));
        QVERIFY(none.ok);
        QVERIFY(none.value.isEmpty());
    }

    // A redirection's Location, relative as Radicale and most servers send it, or whole.
    void redirectTarget_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("target"); // empty: no redirection

        const QString wellKnown = QStringLiteral("http://127.0.0.1:5232/.well-known/carddav");
        QTest::newRow("root") << wellKnown << QByteArray("/") << "http://127.0.0.1:5232/";
        QTest::newRow("path") << wellKnown << QByteArray("/alice/")
                              << "http://127.0.0.1:5232/alice/";
        QTest::newRow("blanks around")
            << wellKnown << QByteArray(" /alice/ \t") << "http://127.0.0.1:5232/alice/";
        QTest::newRow("beside") << "https://dav.example.org/a/b" << QByteArray("c")
                                << "https://dav.example.org/a/c";
        QTest::newRow("up") << "https://dav.example.org/a/b/" << QByteArray("../c/")
                            << "https://dav.example.org/a/c/";
        QTest::newRow("query") << "https://dav.example.org/a" << QByteArray("/b?x=1")
                               << "https://dav.example.org/b?x=1";
        QTest::newRow("whole address") << wellKnown << QByteArray("https://dav.example.org/dav/")
                                       << "https://dav.example.org/dav/";
        QTest::newRow("another port")
            << wellKnown << QByteArray("http://127.0.0.1:5233/") << "http://127.0.0.1:5233/";
        QTest::newRow("scheme-relative")
            << "https://dav.example.org/a" << QByteArray("//cdn.example.org:8443/x")
            << "https://cdn.example.org:8443/x";
        QTest::newRow("encoded") << "https://dav.example.org/" << QByteArray("/f%C3%AAte/")
                                 << "https://dav.example.org/f%C3%AAte/";
        QTest::newRow("empty") << wellKnown << QByteArray("") << QString();
        QTest::newRow("blank") << wellKnown << QByteArray("  ") << QString();
        QTest::newRow("broken") << wellKnown << QByteArray("http://[::1") << QString();
    }

    void redirectTarget()
    {
        QFETCH(QString, request);
        QFETCH(QByteArray, location);
        QFETCH(QString, target);
        const QUrl got = ::redirectTarget(QUrl(request), location);
        QCOMPARE(got.toString(QUrl::FullyEncoded), target);
    }

    // The password goes to the account's origin only: scheme, host and port, whatever the path.
    void origins_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");

        QTest::newRow("another path") << "http://127.0.0.1:5232/"
                                      << "http://127.0.0.1:5232/alice/x" << true;
        QTest::newRow("another port") << "http://127.0.0.1:5232/"
                                      << "http://127.0.0.1:5233/" << false;
        QTest::newRow("the scheme's port written") << "https://dav.example.org/"
                                                   << "https://dav.example.org:443/a" << true;
        QTest::newRow("another scheme") << "https://dav.example.org/"
                                        << "http://dav.example.org/" << false;
        QTest::newRow("http on 443") << "https://dav.example.org/"
                                     << "http://dav.example.org:443/" << false;
        QTest::newRow("host in capitals") << "https://dav.example.org/"
                                          << "https://DAV.Example.ORG/" << true;
        QTest::newRow("another host") << "https://dav.example.org/"
                                      << "https://evil.example.org/" << false;
        QTest::newRow("another name of this machine") << "http://localhost:5232/"
                                                      << "http://127.0.0.1:5232/" << false;
        QTest::newRow("IPv6, another port") << "http://[::1]:5232/"
                                            << "http://[::1]:5233/" << false;
    }

    void origins()
    {
        QFETCH(QString, account);
        QFETCH(QString, other);
        QFETCH(bool, same);
        QCOMPARE(originOf(QUrl(account)) == originOf(QUrl(other)), same);
        QCOMPARE(originOf(QUrl(QStringLiteral("HTTPS://Dav.Example.org/x"))),
                 QStringLiteral("https://dav.example.org:443"));
        QCOMPARE(originOf(QUrl(QStringLiteral("http://[::1]:5232/"))),
                 QStringLiteral("http://[::1]:5232"));
    }

    // Spellings of one collection give one key: it is synced once and keeps one state.
    void collectionKey_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");

        const QString book = QStringLiteral("http://127.0.0.1:5232/alice/contacts/");
        QTest::newRow("without its last slash")
            << book << "http://127.0.0.1:5232/alice/contacts" << true;
        QTest::newRow("localhost") << book << "http://localhost:5232/alice/contacts/" << true;
        QTest::newRow("LOCALHOST, no slash")
            << book << "http://LOCALHOST:5232/alice/contacts" << true;
        QTest::newRow("::1") << book << "http://[::1]:5232/alice/contacts/" << true;
        QTest::newRow("with a fragment and a query")
            << book << "http://127.0.0.1:5232/alice/contacts/?a#b" << true;
        QTest::newRow("dot segments")
            << book << "http://127.0.0.1:5232/alice/x/../contacts/" << true;
        QTest::newRow("the scheme's port") << "https://dav.example.org/a/"
                                           << "https://dav.example.org:443/a/" << true;
        QTest::newRow("host in capitals") << "https://dav.example.org/a/"
                                          << "HTTPS://DAV.example.org/a/" << true;
        QTest::newRow("encoded or not") << "https://dav.example.org/f%C3%AAte/"
                                        << QStringLiteral("https://dav.example.org/fête/") << true;
        QTest::newRow("unreserved encoded") << "https://dav.example.org/~alice/"
                                            << "https://dav.example.org/%7Ealice/" << true;
        QTest::newRow("another path") << book << "http://127.0.0.1:5232/alice/famille/" << false;
        QTest::newRow("path in capitals")
            << book << "http://127.0.0.1:5232/Alice/contacts/" << false;
        QTest::newRow("another port") << book << "http://127.0.0.1:5233/alice/contacts/" << false;
        QTest::newRow("another scheme") << "https://dav.example.org/a/"
                                        << "http://dav.example.org/a/" << false;
        QTest::newRow("another host") << "https://dav.example.org/a/"
                                      << "https://dav.example.net/a/" << false;
    }

    void collectionKey()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const QString keyA = ::collectionKey(QUrl(a));
        const QString keyB = ::collectionKey(QUrl(b));
        QVERIFY2((keyA == keyB) == same, qPrintable(keyA + QStringLiteral(" / ") + keyB));
        // A key is an address that gives itself again.
        QCOMPARE(::collectionKey(QUrl(keyA)), keyA);
    }

    void findAccount_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("index");
        QTest::newRow("as written") << "https://dav.example.org/alice/" << 0;
        QTest::newRow("without the last slash") << "https://dav.example.org/alice" << 0;
        QTest::newRow("with a fragment") << "https://dav.example.org/alice/#x" << 0;
        QTest::newRow("the other one") << "http://localhost:5232/" << 1;
        QTest::newRow("the other one, another spelling") << "http://127.0.0.1:5232" << 1;
        QTest::newRow("another path") << "https://dav.example.org/bob/" << -1;
        QTest::newRow("another scheme") << "http://dav.example.org/alice/" << -1;
    }

    void findAccount()
    {
        QFETCH(QString, asked);
        QFETCH(int, index);
        DavAccount a;
        a.url = normalisedCollectionUrl(QUrl(QStringLiteral("https://dav.example.org/alice")));
        DavAccount b;
        b.url = QUrl(QStringLiteral("http://localhost:5232/"));
        QCOMPARE(::findAccount({a, b}, QUrl(asked)), index);
    }

    // The sync state comes back as written; an entry that would break the file's lines is left
    // out rather than written, and broken lines are skipped.
    void davState()
    {
        const QString book = QStringLiteral("http://127.0.0.1:5232/alice/contacts/");
        DavState state;
        state.addressBooks[book] = {
            {QStringLiteral("/alice/contacts/léa.vcf"), {QStringLiteral("\"a1\""), {}}},
            {QStringLiteral("/alice/contacts/jean.vcf"), {QStringLiteral("W/\"b 2\""), {}}}};
        state.cards[book] = {
            {QStringLiteral("/alice/contacts/léa.vcf"),
             {QStringLiteral("uid;with\ttab%"),
              {{CardEntry::Kind::Birthday, 4, 7, 0, QStringLiteral("Léa; Dupré 100%")},
               {CardEntry::Kind::Anniversary, 2, 6, 0,
                QStringLiteral("Anniversaire de mariage : Léa; Dupré 100%")}}}},
            {QStringLiteral("/alice/contacts/jean.vcf"),
             {QString(), {{CardEntry::Kind::Birthday, 15, 3, 1980, QStringLiteral("Jean")}}}},
            // A card that made nothing (no date), and one gone from the server: both remembered.
            {QStringLiteral("/alice/contacts/sansdate.vcf"), {QStringLiteral("sansdate"), {}}},
            {QStringLiteral("/alice/contacts/parti.vcf"),
             {QStringLiteral("parti"),
              {{CardEntry::Kind::Birthday, 1, 1, 1970, QStringLiteral("Parti")}}}}};
        state.calendars[QStringLiteral("http://127.0.0.1:5232/alice/cal/")] = {
            {QStringLiteral("/alice/cal/0a1b_kelbo.ics"),
             {QStringLiteral("\"e\""), QByteArray::fromHex("00ff10")}}};
        QCOMPARE(parseDavState(davStateBytes(state)), state);

        DavState broken = state;
        broken.addressBooks.first()[QStringLiteral("/alice/contacts/x\tvcf")] = {
            QStringLiteral("\"t\""), {}};
        broken.addressBooks.first()[QStringLiteral("/alice/contacts/y.vcf")] = {
            QStringLiteral("\"line\nbreak\""), {}};
        broken.cards.first()[QStringLiteral("/alice/contacts/z\n.vcf")] = {};
        QCOMPARE(parseDavState(davStateBytes(broken)), state);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("state.ini"));
        QVERIFY(writeDavState(path, state).ok);
        writeFile(path, readAll(path) + "not\ta line\n[calendar]\n/x.ics\t\"e\"\t00\n" + "[cards " +
                            book.toUtf8() + "]\n" +
                            // An entry that cannot be read: the whole card is left out.
                            "/alice/contacts/bad.vcf\tbad\tB;15;3;1980;Jean\tX;1;1;0;Y\n" +
                            "/alice/contacts/short.vcf\tshort\tB;15;3\n");
        QCOMPARE(readDavState(path), state);
    }

    // A file an older Kelbo wrote: cards without what they made, the same collection under two
    // spellings. Each collection comes back once under its key, the first line of a resource kept.
    void olderDavState()
    {
        const DavState read = parseDavState("[addressbook http://localhost:5232/alice/contacts/]\n"
                                            "/alice/contacts/jean.vcf\t\"1\"\t\n"
                                            "[addressbook http://127.0.0.1:5232/alice/contacts]\n"
                                            "/alice/contacts/jean.vcf\t\"old\"\t\n"
                                            "/alice/contacts/lea.vcf\t\"2\"\t\n"
                                            "[calendar http://LOCALHOST:5232/alice/cal]\n"
                                            "/alice/cal/a.ics\t\"e\"\t00ff\n");
        const QString book = QStringLiteral("http://127.0.0.1:5232/alice/contacts/");
        QCOMPARE(read.addressBooks.keys(), QStringList{book});
        QCOMPARE(read.addressBooks.value(book),
                 (DavCollectionState{
                     {QStringLiteral("/alice/contacts/jean.vcf"), {QStringLiteral("\"1\""), {}}},
                     {QStringLiteral("/alice/contacts/lea.vcf"), {QStringLiteral("\"2\""), {}}}}));
        QVERIFY(read.cards.isEmpty());
        QCOMPARE(read.calendars.keys(),
                 QStringList{QStringLiteral("http://127.0.0.1:5232/alice/cal/")});
    }

    // Removing an account drops the state of its collections only once no account reads them: the
    // server's root and one of its address books added by its own address share that book.
    void forgetUnusedCollections()
    {
        const QString book = QStringLiteral("http://127.0.0.1:5232/alice/contacts/");
        const QString calendar = QStringLiteral("http://127.0.0.1:5232/alice/cal/");
        const QString orphan = QStringLiteral("http://127.0.0.1:5232/alice/old/");
        DavAccount root;
        root.url = QUrl(QStringLiteral("http://127.0.0.1:5232/"));
        root.addressBooks = {QUrl(book)};
        DavAccount ownBook;
        ownBook.url = QUrl(QStringLiteral("http://localhost:5232/alice/contacts/"));
        ownBook.addressBooks = {ownBook.url};
        DavAccount publishing;
        publishing.url = QUrl(QStringLiteral("http://localhost:5232/alice/cal"));
        publishing.calendar = publishing.url;

        DavState state;
        for (const QString &key : {book, orphan}) {
            state.addressBooks[key] = {{QStringLiteral("/c.vcf"), {QStringLiteral("\"1\""), {}}}};
            state.cards[key] = {{QStringLiteral("/c.vcf"), {QStringLiteral("c"), {}}}};
        }
        state.calendars[calendar] = {{QStringLiteral("/e.ics"), {QStringLiteral("\"e\""), {}}}};

        DavState kept = state;
        ::forgetUnusedCollections(kept, {root, publishing}); // ownBook removed
        QCOMPARE(kept.addressBooks.keys(), QStringList{book});
        QCOMPARE(kept.cards.keys(), QStringList{book});
        QCOMPARE(kept.calendars, state.calendars);

        ::forgetUnusedCollections(kept, {ownBook}); // root and publishing removed
        QCOMPARE(kept.addressBooks.keys(), QStringList{book});
        QVERIFY(kept.calendars.isEmpty());

        ::forgetUnusedCollections(kept, {});
        QVERIFY(kept.addressBooks.isEmpty());
        QVERIFY(kept.cards.isEmpty());
    }

    // What two syncs make of a card: the first as the server first gives it, then what the user
    // did in Kelbo meanwhile, then the second sync. What Kelbo made of each card goes through the
    // state file between the two.
    void cardSync_data()
    {
        QTest::addColumn<QStringList>("before"); // the tables at the first sync
        QTest::addColumn<QStringList>("first");  // the cards it reads
        QTest::addColumn<QStringList>("edited"); // the tables the user left; {"="}: untouched
        QTest::addColumn<QStringList>("second"); // the cards the second sync reads
        QTest::addColumn<QStringList>("after");  // the tables after it
        QTest::addColumn<QString>("summary");    // what it says

        const QStringList none;
        const QStringList same{QStringLiteral("=")};
        const QString jean = QStringLiteral("/c/jean.vcf|jean-uid|Jean Martin|");
        const QString lea = QStringLiteral("/c/lea.vcf|lea-uid|Léa Dupré|");
        const QString updated = QStringLiteral("1 date mise à jour d'après sa carte");
        const QString nothing = QStringLiteral("aucune date nouvelle ou changée");

        QTest::newRow("corrected on the phone") << none << QStringList{jean + "1980-03-15|"} << same
                                                << QStringList{jean + "1980-03-20|"}
                                                << QStringList{"20|03|1980|Jean Martin"} << updated;
        QTest::newRow("corrected where it is")
            << QStringList{"01|01|1990|Anne"} << QStringList{jean + "1980-03-15|"}
            << QStringList{"01|01|1990|Anne", "15|03|1980|Jean Martin", "02|02|1970|Zoé"}
            << QStringList{jean + "1980-03-20|"}
            << QStringList{"01|01|1990|Anne", "20|03|1980|Jean Martin", "02|02|1970|Zoé"}
            << updated;
        QTest::newRow("name corrected")
            << none << QStringList{jean + "1980-03-15|"} << same
            << QStringList{"/c/jean.vcf|jean-uid|Jean-Pierre Martin|1980-03-15|"}
            << QStringList{"15|03|1980|Jean-Pierre Martin"} << updated;
        QTest::newRow("year corrected") << none << QStringList{jean + "1980-03-15|"} << same
                                        << QStringList{jean + "1981-03-15|"}
                                        << QStringList{"15|03|1981|Jean Martin"} << updated;
        QTest::newRow("year given")
            << none << QStringList{lea + "--0704|"} << same << QStringList{lea + "1992-07-04|"}
            << QStringList{"04|07|1992|Léa Dupré"} << updated;
        QTest::newRow("deleted in Kelbo, card corrected")
            << none << QStringList{lea + "--0704|"} << none << QStringList{lea + "--0705|"} << none
            << QStringLiteral("1 date supprimée dans Kelbo non rajoutée (Léa Dupré)");
        QTest::newRow("deleted in Kelbo, card changed elsewhere")
            << none << QStringList{lea + "--0704|"} << none << QStringList{lea + "--0704|"} << none
            << nothing;
        QTest::newRow("year edited in Kelbo")
            << none << QStringList{jean + "1980-03-15|"} << QStringList{"15|03|1981|Jean Martin"}
            << QStringList{jean + "1980-03-20|"} << QStringList{"15|03|1981|Jean Martin"}
            << QStringLiteral("1 date modifiée dans Kelbo laissée telle quelle (Jean Martin)");
        QTest::newRow("day edited in Kelbo")
            << none << QStringList{jean + "1980-03-15|"} << QStringList{"16|03|1980|jean  martin"}
            << QStringList{jean + "1980-03-20|"} << QStringList{"16|03|1980|jean  martin"}
            << QStringLiteral("1 date modifiée dans Kelbo laissée telle quelle (Jean Martin)");
        QTest::newRow("new day typed in Kelbo already")
            << none << QStringList{jean + "1980-03-15|"}
            << QStringList{"15|03|1980|Jean Martin", "20|03|1980|jean martin"}
            << QStringList{jean + "1980-03-20|"} << QStringList{"20|03|1980|jean martin"}
            << updated;
        QTest::newRow("typed in Kelbo before the first sync")
            << QStringList{"15|03|0|JEAN MARTIN"} << QStringList{jean + "1980-03-15|"} << same
            << QStringList{jean + "1980-03-20|"} << QStringList{"20|03|1980|Jean Martin"}
            << updated;
        QTest::newRow("date taken off the card")
            << none << QStringList{jean + "1980-03-15|"} << same << QStringList{jean + "|"}
            << QStringList{"15|03|1980|Jean Martin"} << nothing;
        QTest::newRow("date new to the card")
            << none << QStringList{jean + "|"} << same << QStringList{jean + "1980-03-15|"}
            << QStringList{"15|03|1980|Jean Martin"} << QStringLiteral("1 anniversaire ajouté");
        QTest::newRow("moved to another path")
            << none << QStringList{jean + "1980-03-15|"} << same
            << QStringList{"/c/moved.vcf|jean-uid|Jean Martin|1980-03-20|"}
            << QStringList{"20|03|1980|Jean Martin"} << updated;
        QTest::newRow("put back under its UID, deleted in Kelbo")
            << none << QStringList{lea + "--0704|"} << none
            << QStringList{"/c/again.vcf|lea-uid|Léa Dupré|--0704|"} << none << nothing;
        QTest::newRow("without a UID, another path is another card")
            << none << QStringList{"/c/a.vcf||Paul|2000-01-01|"} << none
            << QStringList{"/c/b.vcf||Paul|2000-01-01|"} << QStringList{"01|01|2000|Paul"}
            << QStringLiteral("1 anniversaire ajouté");
        QTest::newRow("older state: entry there, then corrected")
            << QStringList{"15|03|1980|Jean Martin"} << QStringList{"?" + jean + "1980-03-15|"}
            << same << QStringList{jean + "1980-03-20|"} << QStringList{"20|03|1980|Jean Martin"}
            << updated;
        QTest::newRow("older state: deleted before, then corrected")
            << none << QStringList{"?" + lea + "--0704|"} << same << QStringList{lea + "--0705|"}
            << none << QStringLiteral("1 date supprimée dans Kelbo non rajoutée (Léa Dupré)");
        QTest::newRow("wedding anniversary corrected")
            << none << QStringList{jean + "1980-03-15|2005-06-02"} << same
            << QStringList{jean + "1980-03-15|2005-06-09"}
            << QStringList{"15|03|1980|Jean Martin",
                           "rdv 09|06|0|Anniversaire de mariage : Jean Martin"}
            << updated;
        QTest::newRow("two cards, two fates")
            << none << QStringList{jean + "1980-03-15|", lea + "--0704|"}
            << QStringList{"15|03|1980|Jean Martin"}
            << QStringList{jean + "1980-03-16|", lea + "--0705|",
                           "/c/new.vcf|new|Nouveau|2001-01-01|"}
            << QStringList{"16|03|1980|Jean Martin", "01|01|2001|Nouveau"}
            << QStringLiteral("1 anniversaire ajouté, 1 date mise à jour d'après sa carte, 1 date "
                              "supprimée dans Kelbo non rajoutée (Léa Dupré)");
    }

    void cardSync()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, first);
        QFETCH(QStringList, edited);
        QFETCH(QStringList, second);
        QFETCH(QStringList, after);
        QFETCH(QString, summary);

        EntryTable birthdays;
        EntryTable appointments;
        fill(birthdays, appointments, before);
        DavState state;
        mergeSyncedCards(cardsOf(first), birthdays, appointments, state.cards);
        state = parseDavState(davStateBytes(state));
        if (edited != QStringList{QStringLiteral("=")})
            fill(birthdays, appointments, edited);
        const QStringList edits = described(birthdays, appointments);
        const CardSyncOutcome outcome =
            mergeSyncedCards(cardsOf(second), birthdays, appointments, state.cards);
        QCOMPARE(described(birthdays, appointments), after);
        QCOMPARE(cardSyncSummary(outcome), summary);
        // What decides whether the data file is written.
        QCOMPARE(outcome.tablesChanged(), after != edits);

        // Once more, as the next sync that finds the cards unchanged: nothing moves.
        const EntryTable birthdaysNow = birthdays;
        const EntryTable appointmentsNow = appointments;
        const CardSyncOutcome again =
            mergeSyncedCards(cardsOf(second), birthdays, appointments, state.cards);
        QVERIFY(!again.tablesChanged());
        QVERIFY(birthdays.sameAs(birthdaysNow));
        QVERIFY(appointments.sameAs(appointmentsNow));
    }
};

QTEST_GUILESS_MAIN(TestDav)
#include "tst_dav.moc"
