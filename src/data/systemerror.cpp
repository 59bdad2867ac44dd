// SPDX-License-Identifier: GPL-3.0-or-later
#include "systemerror.h"

#include <cerrno>
#include <cstring>

QString systemErrorText(int errorNumber)
{
    // EIO is listed because the file helpers report it when a call failed without setting errno,
    // or when a write wrote nothing.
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
    default:
        // The text strerror gives is in the system locale's encoding, hence fromLocal8Bit; its
        // wording follows the system's language, not this list.
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}
