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

Publication publishResources(DavClient &client, const QUrl &calendarUrl,
                             const QList<CalendarResource> &resources,
                             const DavCollectionState &published)
{
    Publication publication;
    publication.state = published;
    // The ETags on the server of the calendar's resources; only Kelbo's are looked at.
    const HttpReply listed = client.xml("PROPFIND", calendarUrl, 1, ListEvents);
    if (!listed.ok) {
        publication.error = listed.error;
        return publication;
    }
    const Multistatus list = readMultistatus(listed.body);
    if (!list.ok) {
        publication.error = list.error;
        return publication;
    }
    QMap<QString, QString> onServer;
    for (const DavResource &resource : list.resources) {
        if (resource.status == 200 && !resource.collection)
            onServer.insert(listed.url.resolved(QUrl(resource.href)).path(QUrl::FullyDecoded),
                            resource.etag);
    }

    const QString folder = calendarUrl.path(QUrl::FullyDecoded);
    QSet<QString> current;
    for (const CalendarResource &resource : resources) {
        const QString path = folder + resource.name;
        current.insert(path);
        const auto known = published.constFind(path);
        const auto there = onServer.constFind(path);
        if (known != published.cend() && there != onServer.cend() &&
            known->digest == resource.digest && !there->isEmpty() && known->etag == *there) {
            ++publication.unchanged;
            continue;
        }
        QUrl target = calendarUrl;
        target.setPath(path);
        DavClient::Headers headers{{"Content-Type", "text/calendar; charset=utf-8"}};
        if (there == onServer.cend())
            headers.emplaceBack("If-None-Match", "*");
        else if (!there->isEmpty())
            headers.emplaceBack("If-Match", there->toUtf8());
        const HttpReply put = client.send("PUT", target, resource.text, headers);
        if (!put.ok) {
            publication.error = QStringLiteral("%1 : %2").arg(resource.name, put.error);
            return publication;
        }
        publication.state.insert(path, {QString::fromUtf8(put.etag), resource.digest});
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
            DavClient::Headers headers;
            if (!there->isEmpty())
                headers.emplaceBack("If-Match", there->toUtf8());
            const HttpReply gone = client.send("DELETE", target, {}, headers);
            if (!gone.ok && gone.status != 404) {
                publication.error = QStringLiteral("%1 : %2").arg(path, gone.error);
                return publication;
            }
            ++publication.removed;
        }
        publication.state.remove(path);
    }
    publication.ok = true;
    return publication;
}
