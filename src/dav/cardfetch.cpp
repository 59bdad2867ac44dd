// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardfetch.h"

#include "dav/multistatus.h"

#include <QSet>

namespace
{
// Asks only for ETags, with an empty filter, so the server lists every card of the book without
// its data.
const QByteArray ListCards = R"(<?xml version="1.0" encoding="utf-8"?>
<card:addressbook-query xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">
  <d:prop><d:getetag/></d:prop>
  <card:filter/>
</card:addressbook-query>
)";

// Every path is percent-encoded except '/' and the listed sub-delimiters, so "/dav/a b.vcf" is
// sent as "/dav/a%20b.vcf".
QByteArray multiget(const QStringList &paths)
{
    QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?>
<card:addressbook-multiget xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">
  <d:prop><d:getetag/><card:address-data/></d:prop>
)";
    for (const QString &path : paths)
        body +=
            "  <d:href>" + path.toUtf8().toPercentEncoding("/-_.~!$&'()*+,;=:@") + "</d:href>\n";
    body += "</card:addressbook-multiget>\n";
    return body;
}

// A resource's path on the server, the key of the state: hrefs may be written as paths or as
// whole addresses, encoded or not.
QString pathOf(const QUrl &base, const QString &href)
{
    return base.resolved(QUrl(href)).path(QUrl::FullyDecoded);
}
} // namespace

DavCardFetch fetchChangedCards(DavClient &client, const QUrl &addressBook,
                               const DavCollectionState &known, const CardMemories &remembered)
{
    DavCardFetch fetch;
    const HttpReply listed = client.xml("REPORT", addressBook, 1, ListCards);
    if (!listed.ok) {
        fetch.error = listed.error;
        // A 401 is flagged apart from other failures, so the caller can tell a refused password
        // from a broken server.
        fetch.passwordRefused = listed.status == 401;
        return fetch;
    }
    const Outcome<Multistatus> list = readMultistatus(listed.body);
    if (!list.ok) {
        fetch.error = list.error;
        return fetch;
    }
    // The book itself often appears in its own listing, with or without a trailing slash. Both
    // forms are skipped, as are failed entries, sub-collections and a path already listed.
    const QString own = addressBook.path(QUrl::FullyDecoded);
    QStringList wanted;
    QSet<QString> unchanged; // read only to learn what Kelbo made of them
    for (const DavResource &card : list.value.resources) {
        const QString path = pathOf(listed.url, card.href);
        if (card.status != 200 || card.collection || path == own || path + u'/' == own ||
            fetch.state.contains(path))
            continue;
        ++fetch.onServer;
        const auto before = known.constFind(path);
        // An empty ETag never counts as the same, so a card listed without an ETag is read again
        // on every sync.
        const bool same =
            before != known.cend() && !card.etag.isEmpty() && before->etag == card.etag;
        // An unchanged card whose results are remembered is not downloaded: its previous state is
        // carried over as it was.
        if (same && remembered.contains(path)) {
            fetch.state.insert(path, *before);
            continue;
        }
        wanted.append(path);
        // An unchanged ETag with nothing remembered is still read, but marked as not changed, so
        // the merge only learns from it.
        if (same)
            unchanged.insert(path);
    }
    const QSet<QString> asked(wanted.cbegin(), wanted.cend());
    // Counts the cards known from the last sync that were neither kept nor asked for, taking them
    // as deleted on the server.
    for (auto before = known.cbegin(); before != known.cend(); ++before) {
        if (!fetch.state.contains(before.key()) && !asked.contains(before.key()))
            ++fetch.gone;
    }

    // Reads in batches of CardsPerRequest: 120 wanted cards take three requests, of 50, 50 and 20
    // paths.
    for (qsizetype at = 0; at < wanted.size(); at += CardsPerRequest) {
        const HttpReply read =
            client.xml("REPORT", addressBook, 1, multiget(wanted.mid(at, CardsPerRequest)));
        // A failed batch ends the fetch: ok stays false even though earlier batches added cards.
        if (!read.ok) {
            fetch.error = read.error;
            fetch.passwordRefused = read.status == 401;
            return fetch;
        }
        const Outcome<Multistatus> cards = readMultistatus(read.body);
        if (!cards.ok) {
            fetch.error = cards.error;
            return fetch;
        }
        for (const DavResource &card : cards.value.resources) {
            const QString path = pathOf(read.url, card.href);
            // Only paths that were asked for and carry data are taken, and each only once, even if
            // the server answers with extra or repeated entries.
            if (card.status != 200 || card.data.isEmpty() || !asked.contains(path) ||
                fetch.state.contains(path))
                continue;
            fetch.cards.append({path, card.data, !unchanged.contains(path)});
            // The new ETag is recorded, with the second part of the state empty.
            fetch.state.insert(path, {card.etag, {}});
        }
    }
    // ok is set only once every batch has been read and parsed.
    fetch.ok = true;
    return fetch;
}
