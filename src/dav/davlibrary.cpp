// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardfetch.h"
#include "davclient.h"
#include "daventry.h"
#include "discovery.h"
#include "exchange/icalendar.h"
#include "publication.h"
#include "secretstore.h"

namespace
{
// The account's address, fully encoded, is the key the secret store keeps the password under,
// together with the user name. Adding, forgetting, fetching and publishing all build it the same
// way, so they reach the same stored entry.
QString accountKey(const DavAccount &account)
{
    return account.url.toString(QUrl::FullyEncoded);
}

Outcome<DavCollections> addAccount(const DavAccount &account, const QString &password,
                                   QDeadlineTimer deadline)
{
    // An application object is made first, when the process has none, so that the client's network
    // requests have an event loop to run in.
    ensureApplication();
    DavClient client(account.url, account.user, password, deadline);
    const Outcome<DavCollections> found = discoverCollections(client, account.url);
    if (!found.ok)
        return found;
    // The password is stored only once discovery succeeded, that is once the server took it. If
    // storing fails, the whole add fails, even though the collections were found.
    const Outcome<> stored = storePassword(accountKey(account), account.user, password);
    if (!stored.ok)
        return Outcome<DavCollections>::failure(stored.error);
    return found;
}

QString forgetPassword(const DavAccount &account)
{
    const Outcome<> cleared = clearPassword(accountKey(account), account.user);
    // An empty string stands for success, and the store's reason for any failure.
    return cleared.ok ? QString() : cleared.error;
}

DavCardFetch fetchCards(const DavAccount &account, const QUrl &addressBook,
                        const DavCollectionState &known, const CardMemories &remembered,
                        QDeadlineTimer deadline)
{
    ensureApplication();
    // The password comes from the secret store where addAccount put it. If the lookup fails, the
    // fetch returns with ok false, no cards and passwordRefused left false.
    const Outcome<QString> password = lookupPassword(accountKey(account), account.user);
    if (!password.ok) {
        DavCardFetch refused;
        refused.error = password.error;
        return refused;
    }
    DavClient client(account.url, account.user, password.value, deadline);
    return fetchChangedCards(client, addressBook, known, remembered);
}

DavPublication publish(const DavAccount &account, const EntryTable &birthdays,
                       const EntryTable &appointments, const QDateTime &stamp,
                       const DavCollectionState &published, QDeadlineTimer deadline)
{
    ensureApplication();
    const Outcome<QString> password = lookupPassword(accountKey(account), account.user);
    if (!password.ok) {
        DavPublication refused;
        refused.error = password.error;
        // The published state goes back unchanged, so a failed lookup makes the caller forget none
        // of the events already on the calendar.
        refused.state = published;
        return refused;
    }
    DavClient client(account.url, account.user, password.value, deadline);
    // The whole iCalendar export is split into resources, one per UID, and then published one by
    // one against the published state.
    const QList<CalendarResource> resources =
        splitCalendar(exportICalendar(birthdays, appointments, stamp));
    return publishResources(client, account.calendar, resources, published);
}
} // namespace

extern "C" Q_DECL_EXPORT const DavOperations *kelbo_dav_operations()
{
    // The field order must follow DavOperations. The static table is built once, and the pointer
    // returned to the loader stays valid for as long as the library is loaded.
    static const DavOperations operations{addAccount, forgetPassword, fetchCards, publish};
    return &operations;
}
