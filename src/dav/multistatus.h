// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/outcome.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// The WebDAV multistatus answer (RFC 4918) to PROPFIND and REPORT, with the properties CardDAV
// (RFC 6352), CalDAV (RFC 4791) and their discovery (RFC 5397, RFC 6764) give.

// One <response>: a resource and those of its properties the server found (a propstat whose
// status is 2xx; the properties it reports missing are left empty).
struct DavResource {
    QString href;     // as the server wrote it, blanks at the ends dropped
    int status = 200; // the response's own status when it gives one (404: gone), else 200
    QString etag;
    QByteArray data; // address-data or calendar-data, UTF-8
    bool collection = false;
    bool addressBook = false;
    bool calendar = false;
    bool events = true;           // a calendar that takes VEVENT (no component set said = all)
    QString principal;            // current-user-principal
    QStringList addressBookHomes; // addressbook-home-set
    QStringList calendarHomes;    // calendar-home-set
    QString displayName;

    friend bool operator==(const DavResource &, const DavResource &) = default;
};

// What a multistatus document holds.
struct Multistatus {
    QList<DavResource> resources;
    QString syncToken;
};

// Reads a multistatus document. Refused with a French reason: text that is not well-formed XML,
// a document type declaration (no entity of the server's is ever expanded), a root that is not
// DAV:multistatus, a response without an href.
Outcome<Multistatus> readMultistatus(QByteArrayView xml);
