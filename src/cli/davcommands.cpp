// SPDX-License-Identifier: GPL-3.0-or-later
#include "davcommands.h"

#include "contactsave.h"
#include "dav/accounts.h"
#include "dav/daventry.h"
#include "dav/davstate.h"
#include "dav/urlpolicy.h"
#include "exchange/vcard.h"
#include "output.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <QDateTime>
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

QString counted(qsizetype count, const QString &singular, const QString &plural)
{
    return QString::number(count) + u' ' + (count <= 1 ? singular : plural);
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
    const AccountsFile file = readAccountsFile(accountsFilePath());
    if (!file.ok) {
        print(stderr, QStringLiteral("Impossible de lire le fichier %1 : %2\n")
                          .arg(accountsFilePath(), file.error));
        return std::nullopt;
    }
    return file.accounts;
}

bool saveAccounts(const QList<DavAccount> &accounts)
{
    const SaveResult saved = writeAccountsFile(accountsFilePath(), accounts);
    if (!saved.ok)
        print(stderr, QStringLiteral("Impossible d'enregistrer le fichier %1 : %2\n")
                          .arg(accountsFilePath(), saved.error));
    return saved.ok;
}

void saveState(const DavState &state)
{
    const SaveResult saved = writeDavState(davStateFilePath(), state);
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
    std::optional<QList<DavAccount>> accounts = readAccounts();
    if (!accounts)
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
    const DavAccountCheck check = dav->addAccount(account, *password);
    if (!check.ok) {
        print(stderr, QStringLiteral("Compte non ajouté : %1.\n").arg(check.error));
        return Failure;
    }
    account.addressBooks = check.addressBooks;
    // The calendar Kelbo publishes to is the one the user named; a server's other calendars are
    // only shown.
    if (check.calendars.contains(account.url))
        account.calendar = account.url;
    const qsizetype existing = findAccount(*accounts, account.url);
    if (existing >= 0)
        (*accounts)[existing] = account;
    else
        accounts->append(account);
    if (!saveAccounts(*accounts)) {
        dav->forgetPassword(account);
        return Failure;
    }
    print(stdout, QStringLiteral("Compte ajouté : "));
    printAccount(account);
    for (const QUrl &calendar : check.calendars) {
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
    // What the syncs kept about its collections goes with it, unless another account has them.
    DavState state = readDavState(davStateFilePath());
    for (const QUrl &book : account.addressBooks)
        state.addressBooks.remove(book.toString(QUrl::FullyEncoded));
    if (!account.calendar.isEmpty())
        state.calendars.remove(account.calendar.toString(QUrl::FullyEncoded));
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
    DavState state = readDavState(davStateFilePath());

    // Every address book first: one that fails leaves the data file as it was.
    QList<VCardContact> contacts;
    DavState fetched = state;
    bool anyBook = false;
    for (const DavAccount &account : *accounts) {
        for (const QUrl &book : account.addressBooks) {
            anyBook = true;
            const QString key = book.toString(QUrl::FullyEncoded);
            const DavCardFetch fetch =
                dav->fetchCards(account, book, state.addressBooks.value(key));
            if (!fetch.ok) {
                print(stderr, QStringLiteral("Synchronisation impossible avec %1 : %2.\nLe fichier "
                                             "de données n'est pas modifié.\n")
                                  .arg(shown(book), fetch.error));
                return Failure;
            }
            for (const QByteArray &card : fetch.cards)
                contacts += readVCards(card);
            fetched.addressBooks.insert(key, fetch.state);
            print(
                stdout,
                QStringLiteral("Carnet d'adresses %1 : %2 sur le serveur, %3, %4 que le "
                               "serveur n'a plus\n")
                    .arg(shown(book),
                         counted(fetch.onServer, QStringLiteral("carte"), QStringLiteral("cartes")),
                         counted(fetch.cards.size(), QStringLiteral("carte lue"),
                                 QStringLiteral("cartes lues")),
                         counted(fetch.gone, QStringLiteral("carte"), QStringLiteral("cartes"))));
        }
    }
    if (anyBook) {
        ImportOutcome outcome;
        if (!contacts.isEmpty()) {
            const int status = saveContacts(
                contacts, false,
                QStringLiteral("La fenêtre de configuration de Kelbo est ouverte : fermez-la "
                               "d'abord, puis relancez la synchronisation."),
                &outcome);
            if (status != 0)
                return status;
            print(stdout, QStringLiteral("Contacts : ") + importSummary(outcome) + u'\n');
        } else {
            print(stdout, QStringLiteral("Contacts : aucune carte nouvelle ou modifiée\n"));
        }
        state.addressBooks = fetched.addressBooks;
        saveState(state);
    }

    int status = 0;
    std::optional<DataFile> data;
    for (const DavAccount &account : *accounts) {
        if (account.calendar.isEmpty())
            continue;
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
        const QString key = account.calendar.toString(QUrl::FullyEncoded);
        const DavPublication done =
            dav->publish(account, data->tables.BirthdayTable, data->tables.AppointmentTable,
                         QDateTime::currentDateTimeUtc(), state.calendars.value(key));
        state.calendars.insert(key, done.state);
        saveState(state);
        if (!done.ok) {
            print(stderr, QStringLiteral("Publication impossible vers %1 : %2.\n")
                              .arg(shown(account.calendar), done.error));
            status = Failure;
            continue;
        }
        print(stdout,
              QStringLiteral("Calendrier %1 : %2, %3, %4, %5\n")
                  .arg(shown(account.calendar),
                       counted(done.created, QStringLiteral("événement créé"),
                               QStringLiteral("événements créés")),
                       counted(done.updated, QStringLiteral("modifié"), QStringLiteral("modifiés")),
                       counted(done.removed, QStringLiteral("retiré"), QStringLiteral("retirés")),
                       counted(done.unchanged, QStringLiteral("inchangé"),
                               QStringLiteral("inchangés"))));
    }
    return status;
}
