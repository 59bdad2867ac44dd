#include "systemerror.h"

#include <cerrno>
#include <cstring>

QString systemErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("plus de place sur le disque");
    case EFBIG:
        return QStringLiteral("fichier trop grand");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission refusée");
    case EROFS:
        return QStringLiteral("système de fichiers en lecture seule");
    case ENOTDIR:
        return QStringLiteral("n'est pas un dossier");
    case EISDIR:
        return QStringLiteral("est un dossier");
    case EDQUOT:
        return QStringLiteral("quota de disque dépassé");
    case ENOENT:
        return QStringLiteral("fichier ou dossier introuvable");
    case EIO:
        return QStringLiteral("erreur d'entrée/sortie");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}
