// SPDX-License-Identifier: GPL-3.0-or-later
#include "multistatus.h"

#include <QXmlStreamReader>

namespace
{
const QLatin1String Dav("DAV:");
const QLatin1String CardDav("urn:ietf:params:xml:ns:carddav");
const QLatin1String CalDav("urn:ietf:params:xml:ns:caldav");

// "HTTP/1.1 404 Not Found" gives 404; anything else 0.
int statusCode(const QString &line)
{
    const QStringList words = line.simplified().split(u' ');
    return words.size() >= 2 ? words.at(1).toInt() : 0;
}

class Reader
{
public:
    explicit Reader(QByteArrayView xml) : m_xml(xml.toByteArray()) {}

    Outcome<Multistatus> read()
    {
        Multistatus result;
        if (!nextElement() || !is(Dav, "multistatus"))
            return failed();
        while (nextChildOf(Dav, "multistatus")) {
            if (is(Dav, "response")) {
                DavResource resource;
                if (!readResponse(resource))
                    return failed();
                result.resources.append(resource);
            } else if (is(Dav, "sync-token")) {
                result.syncToken = text();
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // Nothing but comments and blanks may follow the root: the document is read to its end.
        while (!m_xml.hasError() && !m_xml.atEnd())
            m_xml.readNext();
        if (m_xml.hasError())
            return failed();
        return Outcome<Multistatus>::success(result);
    }

private:
    bool is(QLatin1String ns, const char *name) const
    {
        return m_xml.namespaceUri() == ns && m_xml.name() == QLatin1String(name);
    }

    // The next start element anywhere; false at the end or on an error. A document type
    // declaration is an error.
    bool nextElement() { return nextStartBefore(QLatin1String(), nullptr); }

    // The next child element of the element named ns:name, which is the current one or an
    // ancestor of it; false when that element ends.
    bool nextChildOf(QLatin1String ns, const char *name) { return nextStartBefore(ns, name); }

    // The next start element, unless the end of ns:name (when name is given), the end of the
    // document or an error comes first. A document type declaration or an entity is an error.
    bool nextStartBefore(QLatin1String ns, const char *name)
    {
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
                m_xml.raiseError(QStringLiteral("DTD"));
                return false;
            }
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (name && token == QXmlStreamReader::EndElement && is(ns, name))
                return false;
        }
        return false;
    }

    QString text()
    {
        return m_xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }

    // The hrefs inside the current element (a home set, a principal).
    QStringList hrefs()
    {
        QStringList list;
        const QString ns = m_xml.namespaceUri().toString();
        const QString name = m_xml.name().toString();
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement && is(Dav, "href"))
                list.append(text());
            else if (token == QXmlStreamReader::EndElement && m_xml.namespaceUri() == ns &&
                     m_xml.name() == name)
                break;
        }
        return list;
    }

    bool readResponse(DavResource &resource)
    {
        bool hasHref = false;
        while (nextChildOf(Dav, "response")) {
            if (is(Dav, "href")) {
                // A response names one resource; a second href (RFC 4918 allows several with
                // one status) is ignored.
                const QString href = text();
                if (!hasHref)
                    resource.href = href;
                hasHref = true;
            } else if (is(Dav, "status")) {
                resource.status = statusCode(text());
            } else if (is(Dav, "propstat")) {
                readPropstat(resource);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        return hasHref && !resource.href.isEmpty() && !m_xml.hasError();
    }

    void readPropstat(DavResource &resource)
    {
        DavResource found;
        int status = 0;
        while (nextChildOf(Dav, "propstat")) {
            if (is(Dav, "status"))
                status = statusCode(text());
            else if (is(Dav, "prop"))
                readProp(found);
            else
                m_xml.skipCurrentElement();
        }
        if (status < 200 || status > 299)
            return;
        // The found properties of this propstat join those of the others.
        const auto take = [](auto &to, const auto &from) {
            if (!from.isEmpty())
                to = from;
        };
        take(resource.etag, found.etag);
        take(resource.data, found.data);
        take(resource.principal, found.principal);
        take(resource.addressBookHomes, found.addressBookHomes);
        take(resource.calendarHomes, found.calendarHomes);
        take(resource.displayName, found.displayName);
        resource.collection |= found.collection;
        resource.addressBook |= found.addressBook;
        resource.calendar |= found.calendar;
        resource.events &= found.events;
    }

    void readProp(DavResource &found)
    {
        while (nextChildOf(Dav, "prop")) {
            if (is(Dav, "getetag")) {
                found.etag = text();
            } else if (is(CardDav, "address-data") || is(CalDav, "calendar-data")) {
                found.data = m_xml.readElementText(QXmlStreamReader::SkipChildElements).toUtf8();
            } else if (is(Dav, "resourcetype")) {
                readResourceType(found);
            } else if (is(Dav, "current-user-principal")) {
                const QStringList list = hrefs();
                found.principal = list.value(0);
            } else if (is(CardDav, "addressbook-home-set")) {
                found.addressBookHomes = hrefs();
            } else if (is(CalDav, "calendar-home-set")) {
                found.calendarHomes = hrefs();
            } else if (is(Dav, "displayname")) {
                found.displayName = text();
            } else if (is(CalDav, "supported-calendar-component-set")) {
                found.events = false;
                while (nextChildOf(CalDav, "supported-calendar-component-set")) {
                    if (is(CalDav, "comp") &&
                        m_xml.attributes().value(QLatin1String("name")) == QLatin1String("VEVENT"))
                        found.events = true;
                    m_xml.skipCurrentElement();
                }
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    void readResourceType(DavResource &found)
    {
        while (nextChildOf(Dav, "resourcetype")) {
            if (is(Dav, "collection"))
                found.collection = true;
            else if (is(CardDav, "addressbook"))
                found.addressBook = true;
            else if (is(CalDav, "calendar"))
                found.calendar = true;
            m_xml.skipCurrentElement();
        }
    }

    static Outcome<Multistatus> failed()
    {
        return Outcome<Multistatus>::failure(
            QStringLiteral("réponse du serveur illisible (ce n'est pas une réponse "
                           "WebDAV multistatus valable)"));
    }

    QXmlStreamReader m_xml;
};
} // namespace

Outcome<Multistatus> readMultistatus(QByteArrayView xml)
{
    return Reader(xml).read();
}
