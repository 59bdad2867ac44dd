// SPDX-License-Identifier: GPL-3.0-or-later
#include "systemerror.h"

#include <cerrno>
#include <cstring>

// Maps an errno value to a fixed French phrase, whatever the locale. The value must be read from
// errno right after the failing call, before any other call can change it. For example, ENOSPC
// gives "plus de place sur le disque".
QString systemErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("plus de place sur le disque");
    case EFBIG:
        return QStringLiteral("fichier trop grand");
    case EACCES:
        return QStringLiteral("permission refusée");
    case EPERM:
        return QStringLiteral("opération non permise");
    case EROFS:
        return QStringLiteral("système de fichiers en lecture seule");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier");
    case EISDIR:
        return QStringLiteral("c'est un dossier, pas un fichier");
    case EDQUOT:
        return QStringLiteral("quota de disque dépassé");
    case ENOENT:
        return QStringLiteral("fichier ou dossier introuvable");
    case EIO:
        return QStringLiteral("erreur d'entrée/sortie");
    case EXDEV:
        // EXDEV is what rename gives when the new file and the one it replaces sit on different
        // file systems.
        return QStringLiteral("le fichier et son remplaçant ne sont pas sur le même disque");
    case ESTALE:
        return QStringLiteral("le fichier n'est plus accessible sur le partage réseau");
    case EMLINK:
        return QStringLiteral("trop de liens vers ce fichier ou dans ce dossier");
    case ELOOP:
        return QStringLiteral("trop de liens symboliques en boucle dans le chemin");
    case EBUSY:
        return QStringLiteral("fichier ou dossier occupé par le système");
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long");
    case ENXIO:
        return QStringLiteral("périphérique absent ou sans lecteur");
    case ETXTBSY:
        return QStringLiteral("fichier en cours d'utilisation");
    // The per-process limit (EMFILE) and the system-wide one (ENFILE) read the same to the user.
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts");
    case ENOMEM:
        return QStringLiteral("mémoire insuffisante");
    // EPIPE is a write to a pipe or socket whose reading end was closed.
    case EPIPE:
        return QStringLiteral("le programme lecteur s'est arrêté");
    // On Linux, EWOULDBLOCK has the same value as EAGAIN, so this case covers both; a second case
    // for it would not compile there.
    case EAGAIN:
        return QStringLiteral("ressource momentanément indisponible");
    case EINVAL:
        return QStringLiteral("opération impossible sur ce fichier");
    default:
        // An error with no French text of its own still reads as a French sentence; the
        // system's words stay in it for whoever looks for help.
        return QStringLiteral("erreur du système n° %1 (%2)")
            .arg(errorNumber)
            .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}
