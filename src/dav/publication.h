// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dav/daventry.h"
#include "dav/davstate.h"
#include "davclient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// One resource of the calendar Kelbo publishes: the events of one UID, as a calendar of their own.
struct CalendarResource {
    QString name;      // the resource's file name, made from the UID
    QByteArray text;   // the VCALENDAR
    QByteArray digest; // of the text without its DTSTAMP, which changes at every export
};

// The events of an exported calendar (exportICalendar), one resource per UID, in their order.
QList<CalendarResource> splitCalendar(const QByteArray &calendar);

// Puts resources into the calendar at calendarUrl and removes from it the resources of published
// that are not among them. A resource is written when it is new (If-None-Match: *), when its
// events changed, or when its ETag on the server is no longer the one Kelbo left (a change made
// there is overwritten: If-Match with the server's ETag when it is a strong one, no condition
// when it is weak). A server that answers a write without an ETag is asked the resource's ETag
// (GET) to compare with next time; one that gives none at all has an unchanged resource left as
// it is. A write refused with 412 reads the resource again and is tried once more, unless the
// server already holds those events. No other resource of the calendar is read or written. The
// state holds what was done also when a request fails part of the way.
DavPublication publishResources(DavClient &client, const QUrl &calendarUrl,
                                const QList<CalendarResource> &resources,
                                const DavCollectionState &published);
