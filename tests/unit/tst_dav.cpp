// SPDX-License-Identifier: GPL-3.0-or-later
// What the kelbo command knows of the accounts without the network: the multistatus reader on
// answers as Radicale and Nextcloud write them and on hostile ones, which addresses a password may
// go to, the accounts file and the sync state as they are written and read back.
#include "dav/accounts.h"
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

        const Multistatus read = readMultistatus(xml);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.resources.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const DavResource &got = read.resources.at(i);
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
        QCOMPARE(read.syncToken, syncToken);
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
        const Multistatus read = readMultistatus(xml);
        QVERIFY(!read.ok);
        QVERIFY(read.resources.isEmpty());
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
        const AccountsFile read = readAccountsFile(path);
        QVERIFY(read.ok);
        QCOMPARE(read.accounts, (QList<DavAccount>{radicale, cloud}));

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
        const AccountsFile none = readAccountsFile(folder.filePath(QStringLiteral("none.ini")));
        QVERIFY(none.ok);
        QVERIFY(none.accounts.isEmpty());
    }

    void findAccount_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("index");
        QTest::newRow("as written") << "https://dav.example.org/alice/" << 0;
        QTest::newRow("without the last slash") << "https://dav.example.org/alice" << 0;
        QTest::newRow("with a fragment") << "https://dav.example.org/alice/#x" << 0;
        QTest::newRow("the other one") << "http://localhost:5232/" << 1;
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
        DavState state;
        state.addressBooks[QStringLiteral("http://127.0.0.1:5232/alice/contacts/")] = {
            {QStringLiteral("/alice/contacts/léa.vcf"), {QStringLiteral("\"a1\""), {}}},
            {QStringLiteral("/alice/contacts/jean.vcf"), {QStringLiteral("W/\"b 2\""), {}}}};
        state.calendars[QStringLiteral("http://127.0.0.1:5232/alice/cal/")] = {
            {QStringLiteral("/alice/cal/0a1b_kelbo.ics"),
             {QStringLiteral("\"e\""), QByteArray::fromHex("00ff10")}}};
        QCOMPARE(parseDavState(davStateBytes(state)), state);

        DavState broken = state;
        broken.addressBooks.first()[QStringLiteral("/alice/contacts/x\tvcf")] = {
            QStringLiteral("\"t\""), {}};
        broken.addressBooks.first()[QStringLiteral("/alice/contacts/y.vcf")] = {
            QStringLiteral("\"line\nbreak\""), {}};
        QCOMPARE(parseDavState(davStateBytes(broken)), state);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("state.ini"));
        QVERIFY(writeDavState(path, state).ok);
        writeFile(path, readAll(path) + "not\ta line\n[calendar]\n/x.ics\t\"e\"\t00\n");
        QCOMPARE(readDavState(path), state);
    }
};

QTEST_GUILESS_MAIN(TestDav)
#include "tst_dav.moc"
