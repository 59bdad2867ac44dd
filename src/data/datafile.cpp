// SPDX-License-Identifier: GPL-3.0-or-later
#include "datafile.h"

#include "fieldreader.h"
#include "parser.h"
#include "singleline.h"
#include "systemerror.h"
#include "textcodec.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t PrivateFolder = 0700;
constexpr mode_t PrivateFile = 0600;

void appendTable(QString &out, const EntryTable &table)
{
    for (int i = 1; i <= table.count(); ++i) {
        const Entry &e = table.at(i);
        for (const Cell *cell : {&e.day, &e.month, &e.year, &e.name})
            out += cell->toFileLine() + QStringLiteral("\r\n");
    }
    out += QStringLiteral("\r\n\r\n\r\n\r\n\r\n");
}

// What a reason says about the system error just met: errno is read at once, before anything
// else can change it.
QString lastError()
{
    const int error = errno;
    return systemErrorText(error != 0 ? error : EIO);
}

SaveResult failure(const QString &reason)
{
    return {false, reason};
}

// Creates folder and the missing folders above it, each private; an existing folder is left as
// it is.
SaveResult makeFolder(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    for (QString path = absolute; !path.isEmpty();) {
        struct stat info {
        };
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return failure(QStringLiteral("impossible de créer le dossier %1 : %2")
                                   .arg(QDir::toNativeSeparators(path), systemErrorText(ENOTDIR)));
            break;
        }
        if (errno != ENOENT)
            return failure(QStringLiteral("impossible de créer le dossier %1 : %2")
                               .arg(QDir::toNativeSeparators(path), lastError()));
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        path = parent == path ? QString() : parent;
    }
    for (const QString &path : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(path);
        // chmod as well: the mode given to mkdir loses what the umask takes away.
        if ((::mkdir(name.constData(), PrivateFolder) != 0 && errno != EEXIST) ||
            ::chmod(name.constData(), PrivateFolder) != 0)
            return failure(QStringLiteral("impossible de créer le dossier %1 : %2")
                               .arg(QDir::toNativeSeparators(path), lastError()));
    }
    return {true, QString()};
}

// Gives the new file at fd the mode and group of the file it replaces (and its owner when run as
// root, so that a root save never takes a user's file away), or makes it private when there is
// none. A group the user does not belong to cannot be given; the file then keeps the user's.
SaveResult takeOverAttributes(int fd, const QString &path)
{
    struct stat old {
    };
    if (::stat(QFile::encodeName(path).constData(), &old) != 0) {
        if (errno != ENOENT)
            return failure(lastError());
        if (::fchmod(fd, PrivateFile) != 0)
            return failure(lastError());
        return {true, QString()};
    }
    const bool root = ::geteuid() == 0;
    if (::fchown(fd, root ? old.st_uid : uid_t(-1), old.st_gid) != 0 && root)
        return failure(lastError());
    // After fchown, which clears the set-user-id and set-group-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return failure(lastError());
    return {true, QString()};
}

class LoaderVisitor : public DataFileVisitor
{
public:
    explicit LoaderVisitor(EditorTables &tables) : m_tables(tables) {}

    void setting(int, QStringView) override {}

    void record(Section section, const RawRecord &raw) override
    {
        EntryTable &table =
            section == Section::Birthdays ? m_tables.BirthdayTable : m_tables.AppointmentTable;
        const Entry entry{formatLoadedNumber(raw.day), formatLoadedNumber(raw.month),
                          formatLoadedNumber(raw.year), Cell(raw.name.toString())};
        if (!table.append(entry))
            m_tables.overflow = true;
    }

private:
    EditorTables &m_tables;
};

enum class Value { Day, Month, Year, Name };

// "le jour de l'anniversaire n° 3", "le texte du rendez-vous n° 2"...
QString describe(Value value, Section section, int index)
{
    const bool birthday = section == Section::Birthdays;
    QString what;
    switch (value) {
    case Value::Day:
        what = QStringLiteral("le jour");
        break;
    case Value::Month:
        what = QStringLiteral("le mois");
        break;
    case Value::Year:
        what = QStringLiteral("l'année");
        break;
    case Value::Name:
        what = birthday ? QStringLiteral("le nom") : QStringLiteral("le texte");
        break;
    }
    return what +
           (birthday ? QStringLiteral(" de l'anniversaire n° ")
                     : QStringLiteral(" du rendez-vous n° ")) +
           QString::number(index);
}

// One value as the file can hold it, or why it cannot be written. A number stays a number.
std::optional<QString> prepareValue(Cell &cell, Value value, Section section, int index)
{
    if (cell.isNumber())
        return std::nullopt;
    QString text = cell.toText();
    // A lone surrogate cannot be encoded: it would come back as another character.
    if (!QStringView(text).isValidUtf16())
        text = QString::fromUtf8(text.toUtf8());
    // A name or text is free: line breaks and control characters become blanks. A day, month or
    // year is kept as it is; only what would read back differently is refused below.
    text = trimBlanks(value == Value::Name ? toSingleLine(text) : text).toString();
    if (text.isEmpty()) {
        if (value == Value::Year) {
            cell = Cell(0);
            return std::nullopt;
        }
        return describe(value, section, index) + QStringLiteral(" est vide");
    }
    if (isSectionMarker(text))
        return QStringLiteral("%1, « %2 », se lirait comme un début de section")
            .arg(describe(value, section, index), text);
    if (value != Value::Name && text.contains(u','))
        return QStringLiteral("%1, « %2 », contient une virgule")
            .arg(describe(value, section, index), text);
    if (text.contains(u'\r') || text.contains(u'\n'))
        return describe(value, section, index) + QStringLiteral(" contient un saut de ligne");
    cell = Cell(text);
    return std::nullopt;
}

std::optional<QString> prepareTable(const EntryTable &table, Section section, EntryTable &out)
{
    out.clear();
    for (int i = 1; i <= table.count(); ++i) {
        Entry entry = table.at(i);
        for (auto [cell, value] : {std::pair{&entry.day, Value::Day},
                                   {&entry.month, Value::Month},
                                   {&entry.year, Value::Year},
                                   {&entry.name, Value::Name}}) {
            if (auto error = prepareValue(*cell, value, section, i))
                return error;
        }
        out.append(entry);
    }
    return std::nullopt;
}
} // namespace

QString kelboFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kelbo");
}

QString findFileIgnoringCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

QString dataFilePath()
{
    return findFileIgnoringCase(kelboFolder(), QStringLiteral("Kelbconf.ini"));
}

QString soundSwitchPath()
{
    return findFileIgnoringCase(kelboFolder(), QStringLiteral("Kelsnd.wav"));
}

QString formatDataFile(const Settings &settings, const EntryTable &birthdays,
                       const EntryTable &appointments)
{
    QString out = QStringLiteral("Kelbodates\r\n\r\n[Configuration]\r\n");
    for (const Cell *cell : {&settings.StartupDelay, &settings.ShowAtStartup, &settings.Active})
        out += cell->toFileLine() + QStringLiteral("\r\n");
    out += QStringLiteral("\r\n") + BirthdayMarker + QStringLiteral("\r\n");
    appendTable(out, birthdays);
    out += AppointmentMarker + QStringLiteral("\r\n");
    appendTable(out, appointments);
    return out;
}

SaveContents prepareForSaving(const Settings &settings, const EntryTable &birthdays,
                              const EntryTable &appointments)
{
    SaveContents contents;
    contents.settings = {Cell(settings.startupDelaySeconds()),
                         Cell(settings.ShowAtStartup == 0 ? 0 : 1),
                         Cell(settings.Active == 0 ? 0 : 1)};
    if (auto error = prepareTable(birthdays, Section::Birthdays, contents.birthdays))
        contents.error = *error;
    else if (auto error = prepareTable(appointments, Section::Appointments, contents.appointments))
        contents.error = *error;
    return contents;
}

SaveResult writePrivateFile(const QString &path, const QByteArray &bytes)
{
    const SaveResult folder = makeFolder(QFileInfo(path).absolutePath());
    if (!folder.ok)
        return folder;

    // QSaveFile refuses a folder, or a file it cannot write, with reasons of its own in English:
    // ask first.
    const QByteArray name = QFile::encodeName(path);
    struct stat info {
    };
    if (::stat(name.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return failure(systemErrorText(EISDIR));
        if (::access(name.constData(), W_OK) != 0)
            return failure(lastError());
    }

    QSaveFile file(path);
    // Never fall back to writing over the old file in place: it must survive any failure.
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(lastError());
    const int fd = file.handle();
    const auto cancel = [&file](const QString &reason) {
        file.cancelWriting();
        return failure(reason);
    };
    const SaveResult attributes = takeOverAttributes(fd, path);
    if (!attributes.ok)
        return cancel(attributes.error);
    // Written here rather than through QSaveFile, so that errno is that of the failing write. A
    // write can stop short without an error (a full disk, a file size limit); writing the rest
    // then fails with the reason the user needs to read.
    for (qint64 written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return cancel(lastError());
        written += n;
    }
    // QSaveFile::commit() ignores the result of its own sync: a disk that fails now would still
    // see the old file replaced by one it did not keep.
    if (::fdatasync(fd) != 0)
        return cancel(lastError());
    errno = 0;
    if (!file.commit())
        return failure(lastError());
    return {true, QString()};
}

SaveResult SaveDataFile(const QString &path, const Settings &settings, const EntryTable &birthdays,
                        const EntryTable &appointments)
{
    const SaveContents contents = prepareForSaving(settings, birthdays, appointments);
    if (!contents.error.isEmpty())
        return failure(contents.error);
    return writePrivateFile(path,
                            encodeDataFile(formatDataFile(contents.settings, contents.birthdays,
                                                          contents.appointments)));
}

SaveResult installSoundSwitch(const QString &clipPath)
{
    const QString path = soundSwitchPath();
    if (QFileInfo::exists(path))
        return {true, QString()};
    QFile clip(clipPath);
    if (!clip.open(QIODevice::ReadOnly))
        return failure(systemErrorText(ENOENT));
    return writePrivateFile(path, clip.readAll());
}

ReadResult readDataFile(const QString &path, qint64 maxBytes)
{
    const auto failed = [](const QString &reason) { return ReadResult{false, {}, reason}; };
    // Non-blocking, so that a FIFO cannot hold the program in open(); what was opened is then
    // checked, not the path, which could have changed in between.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(lastError());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {
    };
    if (::fstat(fd, &info) != 0)
        return failed(lastError());
    if (S_ISDIR(info.st_mode))
        return failed(systemErrorText(EISDIR));
    if (!S_ISREG(info.st_mode))
        return failed(QStringLiteral("ce n'est pas un fichier ordinaire"));

    // The size is counted on what is read: a file can grow, and some report a size of 0.
    QByteArray bytes;
    bytes.reserve(qsizetype(qBound(qint64(0), qint64(info.st_size), maxBytes) + 1));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 room = maxBytes + 1 - bytes.size();
        const ssize_t n = ::read(fd, buffer, size_t(qMin<qint64>(room, qint64(sizeof buffer))));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(lastError());
        if (n == 0)
            break;
        bytes.append(buffer, n);
        if (bytes.size() > maxBytes)
            return failed(systemErrorText(EFBIG));
    }
    return {true, bytes, QString()};
}

Cell formatLoadedNumber(QStringView value)
{
    const auto number = parseWholeNumber(value);
    if (!number)
        return Cell(value.toString());
    const QString digits = QString::number(*number < 0 ? -*number : *number);
    return Cell((*number < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(2, u'0'));
}

EditorTables LoadEditorTables(const QByteArray &bytes)
{
    EditorTables tables;
    const QString text = decodeDataFile(bytes);
    LoaderVisitor loader(tables);
    parseDataFile(text, loader);
    if (tables.overflow) {
        tables.reason = QStringLiteral(
            "Le fichier contient plus de 1000 entrées dans une liste : seules les 1000 premières "
            "sont affichées, et l'enregistrement est désactivé pour n'en perdre aucune.");
        return tables;
    }
    // A record the pass reads but a save could not write back would be lost by the next save.
    const SaveContents contents =
        prepareForSaving(Settings(), tables.BirthdayTable, tables.AppointmentTable);
    if (!contents.error.isEmpty()) {
        tables.overflow = true;
        tables.reason = QStringLiteral("Le fichier ne peut pas être réenregistré tel quel : ") +
                        contents.error +
                        QStringLiteral(". L'enregistrement est désactivé pour n'en rien perdre.");
    }
    return tables;
}
