// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery.h"

#include "dav/accounts.h"
#include "dav/multistatus.h"

namespace
{
// One request asks for every property any step of discovery needs: the resource type to recognise
// a collection, the principal, both home sets, and the component set to tell whether a calendar
// takes events.
const QByteArray PropfindKinds = R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav" xmlns:cal="urn:ietf:params:xml:ns:caldav">
  <d:prop>
    <d:resourcetype/>
    <d:displayname/>
    <d:current-user-principal/>
    <card:addressbook-home-set/>
    <cal:calendar-home-set/>
    <cal:supported-calendar-component-set/>
  </d:prop>
</d:propfind>
)";

// The outcome of one PROPFIND, keeping both a failure's status and the answer's final address for
// discoverCollections.
struct Found {
    QString error;
    QList<DavResource> resources;
    QUrl url;       // where the answer came from, after redirections
    int status = 0; // the HTTP status of a failure, 0 when none came
};

Found propfind(DavClient &client, const QUrl &url, int depth)
{
    const HttpReply reply = client.xml("PROPFIND", url, depth, PropfindKinds);
    // A failure keeps its HTTP status, so discoverCollections can go on after a 404 or 405.
    if (!reply.ok)
        return {reply.error, {}, {}, reply.status};
    const Outcome<Multistatus> answer = readMultistatus(reply.body);
    // A 2xx answer that is no readable multistatus still carries its status, for example 200,
    // which lets discovery try the well-known addresses.
    if (!answer.ok)
        return {answer.error, {}, {}, reply.status};
    // The final address is kept so relative hrefs resolve against where the answer came from after
    // redirections.
    return {{}, answer.value.resources, reply.url, reply.status};
}

// The resource of answer that is url itself (depth 0 gives that one only, but a server may name
// it in another spelling).
const DavResource *self(const Found &found)
{
    return found.resources.isEmpty() ? nullptr : &found.resources.first();
}

void addCollections(DavCollections &collections, const Found &found)
{
    for (const DavResource &resource : found.resources) {
        // Each href is resolved against the answer's address and normalised, so the contains
        // checks compare one spelling per collection.
        const QUrl url = normalisedCollectionUrl(found.url.resolved(QUrl(resource.href)));
        if (resource.addressBook && !collections.addressBooks.contains(url))
            collections.addressBooks.append(url);
        // A calendar is listed only when its component set allows events. A resource can be listed
        // both as an address book and as a calendar.
        if (resource.calendar && resource.events && !collections.calendars.contains(url))
            collections.calendars.append(url);
    }
}
} // namespace

Outcome<DavCollections> discoverCollections(DavClient &client, const QUrl &url)
{
    Outcome<DavCollections> discovery;
    const Found given = propfind(client, url, 0);
    // A refused password, a server out of reach or a refused address ends here; an address that
    // is no WebDAV resource (a web site's root) may still lead to the well-known addresses.
    const bool goOn = given.error.isEmpty() || given.status == 404 || given.status == 405 ||
                      (given.status >= 200 && given.status < 300);
    // A 401 or an unreachable server stops discovery here. A 404, a 405, an unreadable 2xx answer
    // or a success goes on.
    if (!goOn) {
        discovery.error = given.error;
        return discovery;
    }
    const DavResource *resource = self(given);
    // When the given address is itself a collection, only that answer's collections are listed. A
    // calendar there without VEVENT fails the whole add.
    if (resource && (resource->addressBook || resource->calendar)) {
        if (resource->calendar && !resource->events) {
            discovery.error = QStringLiteral("ce calendrier ne prend pas d'événements");
            return discovery;
        }
        addCollections(discovery.value, given);
        discovery.ok = true;
        return discovery;
    }

    // The principal: the address's own, else the one the well-known addresses lead to.
    QUrl principal;
    if (resource && !resource->principal.isEmpty())
        principal = given.url.resolved(QUrl(resource->principal));
    // The well-known addresses are tried only while no principal is known, and their failures are
    // ignored; the first that names a principal ends the loop.
    for (const char *service : {"/.well-known/carddav", "/.well-known/caldav"}) {
        if (!principal.isEmpty())
            break;
        const QUrl wellKnown = url.resolved(QUrl(QString::fromLatin1(service)));
        const Found found = propfind(client, wellKnown, 0);
        if (found.error.isEmpty() && self(found) && !self(found)->principal.isEmpty())
            principal = found.url.resolved(QUrl(self(found)->principal));
    }
    if (principal.isEmpty()) {
        // The first request's own error, such as its 404 message, is preferred to the generic one.
        discovery.error = !given.error.isEmpty()
                              ? given.error
                              : QStringLiteral("aucun compte CardDAV ni CalDAV trouvé à cette "
                                               "adresse (ni current-user-principal ni "
                                               "/.well-known)");
        return discovery;
    }

    // The principal's answer must come back and name itself, or there are no home sets to follow.
    const Found owner = propfind(client, principal, 0);
    if (!owner.error.isEmpty() || !self(owner)) {
        discovery.error =
            owner.error.isEmpty() ? QStringLiteral("principal introuvable") : owner.error;
        return discovery;
    }
    QList<QUrl> homes;
    // Both home lists are walked as one, and a home that both services share is asked only once.
    for (const QString &href : self(owner)->addressBookHomes + self(owner)->calendarHomes) {
        const QUrl home = normalisedCollectionUrl(owner.url.resolved(QUrl(href)));
        if (!homes.contains(home))
            homes.append(home);
    }
    for (const QUrl &home : homes) {
        // Depth 1 lists the home and its children. addCollections keeps only those marked as
        // address books or event calendars.
        const Found found = propfind(client, home, 1);
        // Any home that fails ends the whole discovery, even if others already gave collections.
        if (!found.error.isEmpty()) {
            discovery.error = found.error;
            return discovery;
        }
        addCollections(discovery.value, found);
    }
    // Homes may hold no address book and no calendar that takes events; this counts as a failure.
    if (discovery.value.addressBooks.isEmpty() && discovery.value.calendars.isEmpty()) {
        discovery.error = QStringLiteral("aucun carnet d'adresses ni calendrier sur ce compte");
        return discovery;
    }
    discovery.ok = true;
    return discovery;
}
