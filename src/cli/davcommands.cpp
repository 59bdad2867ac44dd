// SPDX-License-Identifier: GPL-3.0-or-later
#include "davcommands.h"

#include "contactsave.h"
#include "data/datafile.h"
#include "dav/accounts.h"
#include "dav/accountslock.h"
#include "dav/cardsync.h"
#include "dav/daventry.h"
#include "dav/davstate.h"
#include "dav/urlpolicy.h"
#include "exchange/vcard.h"
#include "instance/reloadrequest.h"
#include "output.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <memory>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QSet>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace
{
// A password longer than this is not one.
constexpr size_t MaxPasswordBytes = 4096;

// The terminal's settings while a password is typed without echo: a signal that ends Kelbo then
// (Ctrl-C, the quit key, a hang-up, a kill) gives the terminal its echo back before Kelbo ends as
// the signal would have ended it.
termios terminalBefore{};
constexpr int RestoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void restoreTerminalAndEnd(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalBefore);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The kelbo-dav library's operations, or nothing with the reason printed.
const DavOperations *davLibrary()
{
    std::string error;
    const auto entry = loadEntry(KelboDav, &error);
    if (!entry) {
        print(stderr, QStringLiteral("Impossible de charger la bibliothèque réseau de Kelbo : %1\n")
                          .arg(QString::fromLocal8Bit(error.c_str())));
        return nullptr;
    }
    return entry();
}

std::optional<QList<DavAccount>> readAccounts()
{
    const Outcome<QList<DavAccount>> file = readAccountsFile(accountsFilePath());
    if (!file.ok) {
        print(stderr, QStringLiteral("Impossible de lire le fichier %1 : %2\n")
                          .arg(accountsFilePath(), file.error));
        return std::nullopt;
    }
    return file.value;
}

bool saveAccounts(const QList<DavAccount> &accounts)
{
    const Outcome<> saved = writeAccountsFile(accountsFilePath(), accounts);
    if (!saved.ok)
        print(stderr, QStringLiteral("Impossible d'enregistrer le fichier %1 : %2\n")
                          .arg(accountsFilePath(), saved.error));
    return saved.ok;
}

void saveState(const DavState &state)
{
    const Outcome<> saved = writeDavState(davStateFilePath(), state);
    if (!saved.ok)
        print(stderr, QStringLiteral("Impossible d'enregistrer le fichier %1 : %2\n")
                          .arg(davStateFilePath(), saved.error));
}

// One line from standard input, without its line end; nothing on a read error.
std::optional<std::string> readLine()
{
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0 || c == '\n')
            break;
        if (line.size() > MaxPasswordBytes)
            return std::nullopt;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// The password, from standard input or typed on the terminal without echo; nothing, with the
// reason printed, when it cannot be had.
std::optional<QString> readPassword(bool fromStdin, const QString &prompt)
{
    if (fromStdin) {
        const auto line = readLine();
        if (!line) {
            print(stderr, QStringLiteral("Impossible de lire le mot de passe sur l'entrée "
                                         "standard.\n"));
            return std::nullopt;
        }
        return QString::fromUtf8(line->data(), qsizetype(line->size()));
    }
    if (!::isatty(STDIN_FILENO)) {
        print(stderr, QStringLiteral("Le mot de passe se tape sur un terminal, ou se donne sur "
                                     "l'entrée standard avec --password-stdin.\n"));
        return std::nullopt;
    }
    termios before{};
    if (::tcgetattr(STDIN_FILENO, &before) != 0) {
        print(stderr, QStringLiteral("Impossible de lire le mot de passe sur le terminal.\n"));
        return std::nullopt;
    }
    print(stderr, prompt);
    termios silent = before;
    silent.c_lflag &= ~tcflag_t(ECHO);
    silent.c_lflag |= ECHONL;
    terminalBefore = before;
    struct sigaction restoring {
    };
    restoring.sa_handler = restoreTerminalAndEnd;
    sigemptyset(&restoring.sa_mask);
    struct sigaction previous[std::size(RestoringSignals)]{};
    for (size_t i = 0; i < std::size(RestoringSignals); ++i)
        ::sigaction(RestoringSignals[i], &restoring, &previous[i]);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    const auto line = readLine();
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    for (size_t i = 0; i < std::size(RestoringSignals); ++i)
        ::sigaction(RestoringSignals[i], &previous[i], nullptr);
    if (!line) {
        print(stderr, QStringLiteral("Impossible de lire le mot de passe sur le terminal.\n"));
        return std::nullopt;
    }
    return QString::fromUtf8(line->data(), qsizetype(line->size()));
}

QString shown(const QUrl &url)
{
    return url.toDisplayString();
}

void printAccount(const DavAccount &account)
{
    print(stdout, QStringLiteral("%1 (utilisateur %2)\n").arg(shown(account.url), account.user));
    for (const QUrl &book : account.addressBooks)
        print(stdout, QStringLiteral("  carnet d'adresses : %1\n").arg(shown(book)));
    if (!account.calendar.isEmpty())
        print(stdout,
              QStringLiteral("  calendrier où Kelbo publie : %1\n").arg(shown(account.calendar)));
}

// The accounts lock (accountslock.h), waited for as long as a sync may last; nothing, with the
// reason printed, when it cannot be had. The wait is told on the standard output: the running
// Kelbo shows the first line of the error output of a sync that fails.
std::unique_ptr<AccountsLock> lockAccounts()
{
    auto lock = std::make_unique<AccountsLock>(SyncTimeoutMs, [] {
        print(stdout, QStringLiteral("Une synchronisation des comptes est en cours : Kelbo attend "
                                     "qu'elle se termine.\n"));
    });
    if (!lock->held()) {
        print(stderr, QStringLiteral("Comptes inaccessibles : %1.\n").arg(lock->error()));
        return nullptr;
    }
    return lock;
}

// A collection to sync: once, with the first account that names it, however many accounts name
// it and however they spell its address.
struct Collection {
    const DavAccount *account;
    QUrl url;
    QString key; // collectionKey
};

QList<Collection> collectionsOf(const QList<DavAccount> &accounts, bool addressBooks)
{
    QList<Collection> collections;
    QSet<QString> seen;
    const auto add = [&](const DavAccount &account, const QUrl &url) {
        const QString key = collectionKey(url);
        if (!seen.contains(key)) {
            seen.insert(key);
            collections.append({&account, url, key});
        }
    };
    for (const DavAccount &account : accounts) {
        if (addressBooks) {
            for (const QUrl &book : account.addressBooks)
                add(account, book);
        } else if (!account.calendar.isEmpty()) {
            add(account, account.calendar);
        }
    }
    return collections;
}

// Why a collection could not be synced; after a refused password, how to give the new one.
QString failureText(const DavAccount &account, const QString &error, bool passwordRefused)
{
    if (!passwordRefused)
        return error;
    return error + QStringLiteral(" ; si le mot de passe a changé, donnez le nouveau avec kelbo "
                                  "--account-add %1 --user %2")
                       .arg(shown(account.url), account.user);
}

// Merges the cards into the data file (cardsync.h): a first look without the lock (nothing to
// change: nothing written, nobody asked, only memories learnt), then the running Kelbo asked
// whether it may take the file, then the merge into what the file holds at that moment under the
// writers' lock. Gives the exit status, every failure printed; on success memories and *outcome
// are what the merge did.
int saveSyncedCards(const QList<SyncedCard> &cards, QMap<QString, CardMemories> &memories,
                    CardSyncOutcome *outcome)
{
    DataStore store;
    std::optional<DataFile> data = readTables(store);
    if (!data)
        return Failure;
    const auto refuse = [](const QString &reason) {
        print(stderr, reason + QStringLiteral(" Les contacts des carnets d'adresses ne sont pas "
                                              "enregistrés, pour n'en rien perdre.\n"));
        return Failure;
    };
    if (data->tables.saveRefused())
        return refuse(data->tables.reason);
    QMap<QString, CardMemories> learnt = memories;
    *outcome =
        mergeSyncedCards(cards, data->tables.BirthdayTable, data->tables.AppointmentTable, learnt);
    if (outcome->tablesChanged()) {
        // Asked before writing: a configuration window open in the running Kelbo would write its
        // own tables over the sync when the user saves.
        ReloadRequest running(store.folder());
        if (running.ask() == ReloadRequest::Answer::Busy) {
            print(stderr, QStringLiteral("La fenêtre de configuration de Kelbo est ouverte : "
                                         "fermez-la d'abord, puis relancez la synchronisation.\n"));
            return Failure;
        }
        const WriteOutcome saved = store.update([&](const TablesReading &current) {
            EditorTables now = current.tables;
            learnt = memories;
            *outcome = mergeSyncedCards(cards, now.BirthdayTable, now.AppointmentTable, learnt);
            if (!outcome->tablesChanged())
                return DataFileChange{};
            return writingTables(now.settings, now.BirthdayTable, now.AppointmentTable);
        });
        if (saved.kind == WriteOutcome::Kind::Refused)
            return refuse(saved.error);
        if (!saved.ok()) {
            print(stderr, QStringLiteral("Impossible d'enregistrer le fichier %1 : %2.\n")
                              .arg(store.path(), saved.error));
            return Failure;
        }
    }
    memories = learnt;
    return 0;
}
} // namespace

int addAccount(const QString &text, const std::optional<QString> &user, bool passwordFromStdin)
{
    const QUrl given(text, QUrl::StrictMode);
    if (const QString refused = refusedUrl(given); !refused.isEmpty())
        return usageError(QStringLiteral("Compte non ajouté : %1.").arg(refused));
    DavAccount account;
    account.url = normalisedCollectionUrl(given);
    account.user = user.value_or(qEnvironmentVariable("USER"));
    if (account.user.isEmpty() || account.user.contains(u'\n') || account.user.contains(u'\r'))
        return usageError(QStringLiteral("Utilisateur manquant : donnez-le avec --user NOM."));
    if (!readAccounts())
        return Failure;

    const std::optional<QString> password = readPassword(
        passwordFromStdin,
        QStringLiteral("Mot de passe de %1 sur %2 : ").arg(account.user, account.url.host()));
    if (!password)
        return Failure;
    if (password->isEmpty()) {
        print(stderr, QStringLiteral("Mot de passe vide : compte non ajouté.\n"));
        return Failure;
    }
    const DavOperations *dav = davLibrary();
    if (!dav)
        return Failure;
    const Outcome<DavCollections> check =
        dav->addAccount(account, *password, QDeadlineTimer(SyncTimeoutMs));
    if (!check.ok) {
        print(stderr, QStringLiteral("Compte non ajouté : %1.\n").arg(check.error));
        return Failure;
    }
    account.addressBooks = check.value.addressBooks;
    // The calendar Kelbo publishes to is the one the user named; a server's other calendars are
    // only shown.
    if (check.value.calendars.contains(account.url))
        account.calendar = account.url;

    // The file as it is now, another command having perhaps changed it meanwhile.
    const std::unique_ptr<AccountsLock> lock = lockAccounts();
    std::optional<QList<DavAccount>> accounts = lock ? readAccounts() : std::nullopt;
    if (!accounts) {
        dav->forgetPassword(account);
        return Failure;
    }
    const qsizetype existing = findAccount(*accounts, account.url);
    std::optional<DavAccount> replaced;
    if (existing >= 0) {
        replaced = accounts->at(existing);
        (*accounts)[existing] = account;
    } else {
        accounts->append(account);
    }
    if (!saveAccounts(*accounts)) {
        if (!replaced || (replaced->url == account.url && replaced->user == account.user))
            dav->forgetPassword(account);
        return Failure;
    }
    // The same account given under another spelling or another user: the old password would be
    // left behind in the secret store.
    if (replaced && (replaced->url != account.url || replaced->user != account.user))
        dav->forgetPassword(*replaced);
    print(stdout, QStringLiteral("Compte ajouté : "));
    printAccount(account);
    for (const QUrl &calendar : check.value.calendars) {
        if (calendar != account.calendar)
            print(stdout, QStringLiteral("  calendrier trouvé (pour y publier, ajoutez-le par son "
                                         "adresse) : %1\n")
                              .arg(shown(calendar)));
    }
    return 0;
}

int listAccounts()
{
    const std::optional<QList<DavAccount>> accounts = readAccounts();
    if (!accounts)
        return Failure;
    if (accounts->isEmpty())
        print(stdout, QStringLiteral("Aucun compte.\n"));
    for (const DavAccount &account : *accounts)
        printAccount(account);
    return 0;
}

int removeAccount(const QString &text)
{
    const std::unique_ptr<AccountsLock> lock = lockAccounts();
    if (!lock)
        return Failure;
    std::optional<QList<DavAccount>> accounts = readAccounts();
    if (!accounts)
        return Failure;
    const qsizetype index = findAccount(*accounts, QUrl(text, QUrl::StrictMode));
    if (index < 0) {
        print(stderr, QStringLiteral("Aucun compte à l'adresse %1.\n").arg(text));
        return Failure;
    }
    const DavOperations *dav = davLibrary();
    if (!dav)
        return Failure;
    const DavAccount account = accounts->takeAt(index);
    if (!saveAccounts(*accounts))
        return Failure;
    // What the syncs kept about its collections goes with it, unless another account reads them.
    DavState state = readDavState(davStateFilePath());
    forgetUnusedCollections(state, *accounts);
    saveState(state);
    print(stdout, QStringLiteral("Compte supprimé : %1\n").arg(shown(account.url)));
    const QString forgotten = dav->forgetPassword(account);
    if (!forgotten.isEmpty()) {
        print(stderr, QStringLiteral("Le mot de passe n'a pas pu être retiré du trousseau : %1.\n")
                          .arg(forgotten));
        return Failure;
    }
    return 0;
}

int syncAccounts()
{
    const std::unique_ptr<AccountsLock> lock = lockAccounts();
    if (!lock)
        return Failure;
    const std::optional<QList<DavAccount>> accounts = readAccounts();
    if (!accounts)
        return Failure;
    if (accounts->isEmpty()) {
        print(stderr, QStringLiteral("Aucun compte : ajoutez-en un avec kelbo --account-add "
                                     "URL.\n"));
        return Failure;
    }
    const DavOperations *dav = davLibrary();
    if (!dav)
        return Failure;
    const QDeadlineTimer deadline(SyncTimeoutMs);
    DavState state = readDavState(davStateFilePath());
    int status = 0;

    // Every address book first, each on its own: one that fails is read again next time, and the
    // others' cards come in.
    const QList<Collection> books = collectionsOf(*accounts, true);
    QList<SyncedCard> cards;
    QMap<QString, DavCollectionState> fetched;
    for (const Collection &book : books) {
        const DavCardFetch fetch =
            dav->fetchCards(*book.account, book.url, state.addressBooks.value(book.key),
                            state.cards.value(book.key), deadline);
        if (!fetch.ok) {
            print(stderr, QStringLiteral("Synchronisation impossible avec %1 : %2.\n")
                              .arg(shown(book.url),
                                   failureText(*book.account, fetch.error, fetch.passwordRefused)));
            status = Failure;
            continue;
        }
        for (const DavCard &card : fetch.cards) {
            const QList<VCardContact> read = readVCards(card.data);
            cards.append({book.key, card.path, read.isEmpty() ? VCardContact() : read.first(),
                          card.changed});
        }
        fetched.insert(book.key, fetch.state);
        print(stdout,
              QStringLiteral("Carnet d'adresses %1 : %2 sur le serveur, %3, %4 que le "
                             "serveur n'a plus\n")
                  .arg(shown(book.url),
                       counted(fetch.onServer, QStringLiteral("carte"), QStringLiteral("cartes")),
                       counted(fetch.cards.size(), QStringLiteral("carte lue"),
                               QStringLiteral("cartes lues")),
                       counted(fetch.gone, QStringLiteral("carte"), QStringLiteral("cartes"))));
    }
    if (!fetched.isEmpty()) {
        if (cards.isEmpty()) {
            print(stdout, QStringLiteral("Contacts : aucune carte nouvelle ou modifiée\n"));
        } else {
            CardSyncOutcome outcome;
            const int saved = saveSyncedCards(cards, state.cards, &outcome);
            if (saved != 0)
                return saved;
            print(stdout, QStringLiteral("Contacts : ") + cardSyncSummary(outcome) + u'\n');
        }
        for (auto book = fetched.cbegin(); book != fetched.cend(); ++book)
            state.addressBooks.insert(book.key(), book.value());
        saveState(state);
    }

    std::optional<DataFile> data;
    for (const Collection &calendar : collectionsOf(*accounts, false)) {
        if (!data) {
            // Publishing removes the events of entries that are gone: a reading that could not
            // take the whole file publishes nothing, rather than remove what it did not read.
            data = readTables(QStringLiteral("Le calendrier n'est pas publié, pour n'en rien "
                                             "retirer."));
            if (!data)
                return Failure;
            if (reportLeftOut(data->tables, QDateTime::currentDateTimeUtc()))
                status = Failure;
        }
        const DavPublication done = dav->publish(
            *calendar.account, data->tables.BirthdayTable, data->tables.AppointmentTable,
            QDateTime::currentDateTimeUtc(), state.calendars.value(calendar.key), deadline);
        state.calendars.insert(calendar.key, done.state);
        saveState(state);
        if (!done.ok) {
            print(stderr, QStringLiteral("Publication impossible vers %1 : %2.\n")
                              .arg(shown(calendar.url), failureText(*calendar.account, done.error,
                                                                    done.passwordRefused)));
            status = Failure;
            continue;
        }
        print(stdout,
              QStringLiteral("Calendrier %1 : %2, %3, %4, %5\n")
                  .arg(shown(calendar.url),
                       counted(done.created, QStringLiteral("événement créé"),
                               QStringLiteral("événements créés")),
                       counted(done.updated, QStringLiteral("modifié"), QStringLiteral("modifiés")),
                       counted(done.removed, QStringLiteral("retiré"), QStringLiteral("retirés")),
                       counted(done.unchanged, QStringLiteral("inchangé"),
                               QStringLiteral("inchangés"))));
    }
    return status;
}
