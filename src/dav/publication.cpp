// SPDX-License-Identifier: GPL-3.0-or-later
#include "publication.h"

#include "dav/multistatus.h"

#include <libical/ical.h>
#include <map>
#include <memory>
#include <QCryptographicHash>
#include <QMap>
#include <QSet>

namespace
{
struct FreeComponent {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, FreeComponent>;

const QByteArray ListEvents = R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>
)";

// A UID as a file name: its letters, digits and "-_." as they are, anything else (the "@" of
// "…@kelbo" included) as "_".
QString resourceName(const QByteArray &uid)
{
    QString name;
    for (const char c : uid) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        name += plain ? QChar::fromLatin1(c) : QChar(u'_');
    }
    return name + QStringLiteral(".ics");
}

QByteArray digestWithoutStamp(const QByteArray &text)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("DTSTAMP"))
            hash.addData(line);
    }
    return hash.result();
}
} // namespace

QList<CalendarResource> splitCalendar(const QByteArray &calendar)
{
    Component whole(icalparser_parse_string(calendar.constData()));
    if (!whole)
        return {};
    QList<QByteArray> order;
    std::map<QByteArray, Component> byUid;
    for (icalcomponent *event =
             icalcomponent_get_first_component(whole.get(), ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(whole.get(), ICAL_VEVENT_COMPONENT)) {
        const char *uidText = icalcomponent_get_uid(event);
        const QByteArray uid = uidText ? QByteArray(uidText) : QByteArray();
        if (uid.isEmpty())
            continue;
        auto found = byUid.find(uid);
        if (found == byUid.end()) {
            Component own(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
            for (icalproperty *property =
                     icalcomponent_get_first_property(whole.get(), ICAL_ANY_PROPERTY);
                 property;
                 property = icalcomponent_get_next_property(whole.get(), ICAL_ANY_PROPERTY))
                icalcomponent_add_property(own.get(), icalproperty_new_clone(property));
            found = byUid.emplace(uid, std::move(own)).first;
            order.append(uid);
        }
        icalcomponent_add_component(found->second.get(), icalcomponent_new_clone(event));
    }
    QList<CalendarResource> resources;
    for (const QByteArray &uid : order) {
        const QByteArray text(icalcomponent_as_ical_string(byUid.at(uid).get()));
        resources.append({resourceName(uid), text, digestWithoutStamp(text)});
    }
    return resources;
}

namespace
{
// An ETag a strict server takes in If-Match: a strong one (RFC 7232, section 3.1). A weak one
// ("W/...") may only be compared, never sent as a condition.
bool strong(const QString &etag)
{
    return !etag.isEmpty() && !etag.startsWith(QLatin1String("W/"));
}

// The condition of a write over a resource whose ETag on the server is etag: If-Match when it is
// strong, none when it is weak or unknown (the server gave none).
DavClient::Headers overwriting(const QString &etag)
{
    if (strong(etag))
        return {{"If-Match", etag.toUtf8()}};
    return {};
}

struct Written {
    HttpReply reply;
    bool alreadyThere = false; // the server already held these events: nothing was written
};

// PUT (or DELETE, with an empty text) at target under condition; when the server answers 412
// (the resource changed since it was listed, or the server refuses the condition), the resource
// is read again and the write tried once more against what it holds now, unless it already holds
// what Kelbo would write.
Written write(DavClient &client, const QUrl &target, const QByteArray &verb,
              const CalendarResource *resource, const DavClient::Headers &condition)
{
    DavClient::Headers headers = condition;
    if (resource)
        headers.emplaceBack("Content-Type", "text/calendar; charset=utf-8");
    const QByteArray body = resource ? resource->text : QByteArray();
    Written done{client.send(verb, target, body, headers)};
    if (done.reply.status != 412)
        return done;
    const HttpReply now = client.send("GET", target);
    if (!now.ok && now.status != 404)
        return {now};
    if (resource && now.ok && digestWithoutStamp(now.body) == resource->digest)
        return {now, true};
    if (!resource && now.status == 404)
        return {now, true};
    headers = now.ok ? overwriting(QString::fromUtf8(now.etag))
                     : DavClient::Headers{{"If-None-Match", "*"}};
    if (resource)
        headers.emplaceBack("Content-Type", "text/calendar; charset=utf-8");
    return {client.send(verb, target, body, headers)};
}

// The ETag of what a write left at target: the one the write's answer gave, else (a server that
// changed the events as it stored them need give none, RFC 4791 section 5.3.4) the one a GET
// gives; empty when the server gives none at all.
QString etagAfter(DavClient &client, const QUrl &target, const HttpReply &written)
{
    if (!written.etag.isEmpty())
        return QString::fromUtf8(written.etag);
    const HttpReply now = client.send("GET", target);
    return now.ok ? QString::fromUtf8(now.etag) : QString();
}
} // namespace

DavPublication publishResources(DavClient &client, const QUrl &calendarUrl,
                                const QList<CalendarResource> &resources,
                                const DavCollectionState &published)
{
    DavPublication publication;
    publication.state = published;
    // The ETags on the server of the calendar's resources; only Kelbo's are looked at.
    const HttpReply listed = client.xml("PROPFIND", calendarUrl, 1, ListEvents);
    if (!listed.ok) {
        publication.error = listed.error;
        publication.passwordRefused = listed.status == 401;
        return publication;
    }
    const Outcome<Multistatus> list = readMultistatus(listed.body);
    if (!list.ok) {
        publication.error = list.error;
        return publication;
    }
    QMap<QString, QString> onServer;
    for (const DavResource &resource : list.value.resources) {
        if (resource.status == 200 && !resource.collection)
            onServer.insert(listed.url.resolved(QUrl(resource.href)).path(QUrl::FullyDecoded),
                            resource.etag);
    }
    const auto failed = [&publication](const QString &what, const HttpReply &reply) {
        publication.error = QStringLiteral("%1 : %2").arg(what, reply.error);
        publication.passwordRefused = reply.status == 401;
        return publication;
    };

    const QString folder = calendarUrl.path(QUrl::FullyDecoded);
    QSet<QString> current;
    for (const CalendarResource &resource : resources) {
        const QString path = folder + resource.name;
        current.insert(path);
        const auto known = published.constFind(path);
        const auto there = onServer.constFind(path);
        // Unchanged: the same events as last time, and the server holds what Kelbo left there
        // (the same ETag, or none known when the server gave none after the write: its ETag now
        // is then taken as that of what Kelbo left).
        if (known != published.cend() && there != onServer.cend() &&
            known->digest == resource.digest && (known->etag.isEmpty() || known->etag == *there)) {
            publication.state.insert(path, {*there, resource.digest});
            ++publication.unchanged;
            continue;
        }
        QUrl target = calendarUrl;
        target.setPath(path);
        const Written put =
            write(client, target, "PUT", &resource,
                  there == onServer.cend() ? DavClient::Headers{{"If-None-Match", "*"}}
                                           : overwriting(*there));
        if (put.alreadyThere) {
            publication.state.insert(path, {QString::fromUtf8(put.reply.etag), resource.digest});
            ++publication.unchanged;
            continue;
        }
        if (!put.reply.ok)
            return failed(resource.name, put.reply);
        publication.state.insert(path, {etagAfter(client, target, put.reply), resource.digest});
        ++(there == onServer.cend() ? publication.created : publication.updated);
    }

    // Kelbo's resources whose entry is gone; any other resource of the calendar stays.
    for (const QString &path : published.keys()) {
        if (current.contains(path))
            continue;
        const auto there = onServer.constFind(path);
        if (there != onServer.cend()) {
            QUrl target = calendarUrl;
            target.setPath(path);
            const Written gone = write(client, target, "DELETE", nullptr, overwriting(*there));
            if (!gone.alreadyThere && !gone.reply.ok && gone.reply.status != 404)
                return failed(path, gone.reply);
            ++publication.removed;
        }
        publication.state.remove(path);
    }
    publication.ok = true;
    return publication;
}
