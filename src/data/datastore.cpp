// SPDX-License-Identifier: GPL-3.0-or-later
#include "datastore.h"

#include "files/paths.h"
#include "files/systemerror.h"
#include "files/writerlock.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace
{
// The name used when the store was given no path. path() still looks it up whatever its case in
// the folder.
const QString DataFileName = QStringLiteral("Kelbconf.ini");

// Builds an outcome with no current bytes. Only replace()'s Changed outcome carries the file's
// bytes.
WriteOutcome outcome(WriteOutcome::Kind kind, const QString &error = QString())
{
    return {kind, error, std::nullopt};
}

// Maps the private writer's result onto Written or Failed, keeping the writer's error text on
// failure.
WriteOutcome written(const Outcome<> &result)
{
    return result.ok ? outcome(WriteOutcome::Kind::Written)
                     : outcome(WriteOutcome::Kind::Failed, result.error);
}
} // namespace

DataStore::DataStore(const QString &path)
{
    setPath(path);
}

// Split into folder and name so that path() can find the name again, whatever its case, at each
// use. What was read belongs to the old file and is dropped, so a new file that is absent reads as
// Missing, not Gone.
void DataStore::setPath(const QString &path)
{
    const QFileInfo info(path);
    m_folder = info.absolutePath();
    m_name = info.fileName();
    m_hasRead = false;
    m_last.clear();
}

QString DataStore::folder() const
{
    // An empty folder, as left by the default constructor, means the user's data folder, taken
    // anew at each call.
    return m_folder.isEmpty() ? kelboFolder() : m_folder;
}

QString DataStore::path() const
{
    return findFileIgnoringCase(folder(), m_name.isEmpty() ? DataFileName : m_name);
}

bool DataStore::isThere() const
{
    struct stat info {
    };
    // Only plain absence (ENOENT, or ENOTDIR for a path through something that is not a folder)
    // counts as no file. Any other stat failure, such as a folder that cannot be searched, counts
    // as a file that may be there.
    return ::stat(QFile::encodeName(path()).constData(), &info) == 0 ||
           (errno != ENOENT && errno != ENOTDIR);
}

DataReading DataStore::look() const
{
    DataReading reading;
    reading.path = path();
    struct stat info {
    };
    // Stat comes first so that absence can be told apart from a read failure without opening the
    // file.
    if (::stat(QFile::encodeName(reading.path).constData(), &info) != 0) {
        // errno is copied before any later call can change it.
        const int error = errno;
        // Any other failure (a folder that cannot be searched) hides a file that may well be
        // there.
        if (error != ENOENT && error != ENOTDIR) {
            reading.state = DataReading::State::Failed;
            reading.error = systemErrorText(error);
        } else if (m_hasRead) {
            reading.state = DataReading::State::Gone;
            reading.bytes = m_last;
        }
        return reading;
    }
    // The file exists by stat, but reading it can still fail, or it can vanish in between; both
    // land in Failed.
    const Outcome<QByteArray> file = readDataFile(reading.path);
    if (!file.ok) {
        reading.state = DataReading::State::Failed;
        reading.error = file.error;
        return reading;
    }
    reading.state = DataReading::State::Read;
    reading.bytes = file.value;
    return reading;
}

void DataStore::remember(const DataReading &reading)
{
    // Only Read readings are kept. Gone already carries m_last, and Missing and Failed carry no
    // bytes worth keeping.
    if (!reading.read())
        return;
    m_hasRead = true;
    m_last = reading.bytes;
}

DataReading DataStore::read()
{
    // look() is const and keeps nothing; read() is the form that records the reading so a later
    // disappearance reads as Gone.
    const DataReading reading = look();
    remember(reading);
    return reading;
}

TablesReading DataStore::readTables()
{
    TablesReading reading{read(), {}};
    // A Gone file is loaded from its last bytes, so readers keep the last tables instead of a
    // first run's. Missing and Failed leave the default tables.
    if (reading.file.read() || reading.file.state == DataReading::State::Gone)
        reading.tables = LoadEditorTables(reading.file.bytes);
    return reading;
}

DataAccess DataStore::access() const
{
    return checkDataAccess(folder(), path());
}

WriteOutcome DataStore::update(const Change &change)
{
    // The lock is taken on the name as found now and held until the function returns.
    const WriterLock lock(path());
    if (!lock.held())
        return outcome(WriteOutcome::Kind::Failed, lock.error());
    // Runs under the lock, with the default minimum age of 60 seconds.
    removeLeftoverCopies();
    // Other programs do not take the lock: a file they changed under the change is read again.
    // Past a few rounds the file keeps changing, and the change gives up rather than guess.
    constexpr int Rounds = 5;
    for (int round = 0; round < Rounds; ++round) {
        // Each round reads the file afresh; an absent file goes on with empty tables and first-run
        // settings.
        TablesReading before{look(), {}};
        if (before.file.state == DataReading::State::Failed)
            return outcome(WriteOutcome::Kind::Failed, before.file.error);
        // A file read before that is not there now is not an empty one: writing only the change
        // would stand in for all it held.
        if (before.file.state == DataReading::State::Gone)
            return outcome(WriteOutcome::Kind::Failed,
                           QStringLiteral("le fichier de données a disparu depuis sa lecture ; "
                                          "réessayez quand il sera revenu"));
        // Recorded before change runs, so a file that goes missing during a later round is refused
        // as Gone.
        remember(before.file);
        if (before.file.read()) {
            before.tables = LoadEditorTables(before.file.bytes);
            if (before.tables.saveRefused())
                return outcome(WriteOutcome::Kind::Refused, before.tables.reason);
        }
        const DataFileChange wanted = change(before);
        if (wanted.kind == DataFileChange::Kind::Refuse)
            return outcome(WriteOutcome::Kind::Refused, wanted.error);
        if (wanted.kind == DataFileChange::Kind::Nothing)
            return outcome(WriteOutcome::Kind::Nothing);
        // A second look detects another program's write during change. For example: round 0 reads
        // A, change works from A, the file now holds B, and round 1 starts over from B.
        const DataReading now = look();
        if (now.state == DataReading::State::Failed)
            return outcome(WriteOutcome::Kind::Failed, now.error);
        // Compares bytes or absence, so a file that appeared or vanished since the first look also
        // counts as changed.
        if (now.now() != before.file.now())
            continue;
        const WriteOutcome result = written(writePrivateFile(before.file.path, wanted.bytes));
        // The memory becomes what was written, so a later read that finds no file reports Gone
        // with these bytes.
        if (result.kind == WriteOutcome::Kind::Written)
            remember({DataReading::State::Read, before.file.path, wanted.bytes, {}});
        return result;
    }
    return outcome(WriteOutcome::Kind::Failed,
                   QStringLiteral("le fichier de données change sans cesse sous un autre "
                                  "programme ; réessayez quand il aura fini"));
}

WriteOutcome DataStore::replace(const std::optional<QByteArray> &expected, const QByteArray &bytes)
{
    const WriterLock lock(path());
    if (!lock.held())
        return outcome(WriteOutcome::Kind::Failed, lock.error());
    const DataReading now = look();
    if (now.state == DataReading::State::Failed)
        return outcome(WriteOutcome::Kind::Failed,
                       QStringLiteral("impossible de relire le fichier : ") + now.error);
    // A Gone or Missing file gives none, so it matches an expected none. Failed has already
    // returned above.
    if (now.now() != expected)
        return {WriteOutcome::Kind::Changed, QString(), now.now()};
    // Only the reading's gaps (unread lines, entries past capacity) are checked here; the
    // Unwritable loss that update() refuses is not looked at.
    if (now.read()) {
        const EditorTables there = LoadEditorTables(now.bytes);
        if (there.gaps.incomplete())
            return outcome(WriteOutcome::Kind::Refused, there.gaps.reason());
    }
    const WriteOutcome result = written(writePrivateFile(now.path, bytes));
    if (result.kind == WriteOutcome::Kind::Written)
        remember({DataReading::State::Read, now.path, bytes, {}});
    return result;
}

// The scope operator reaches the free function of the same name, which this member would otherwise
// hide.
void DataStore::removeLeftoverCopies(qint64 minAgeSeconds) const
{
    ::removeLeftoverCopies(path(), minAgeSeconds);
}

QString unreadableFileText(const DataReading &reading)
{
    // Native separators show the path the way the platform writes it.
    return QStringLiteral("Impossible de lire le fichier %1 : %2")
        .arg(QDir::toNativeSeparators(reading.path), reading.error);
}
