#include "datafile.h"

#include "fieldreader.h"
#include "textcodec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace
{
const QString BirthdayMarker = QStringLiteral("[Date Anniversaire]");
const QString AppointmentMarker = QStringLiteral("[Date RDV]");

void appendTable(QString &out, const EntryTable &table)
{
    for (int i = 1; i <= table.count(); ++i) {
        const Entry &e = table.at(i);
        for (const Cell *cell : {&e.day, &e.month, &e.year, &e.name})
            out += cell->toFileLine() + QStringLiteral("\r\n");
    }
    out += QStringLiteral("\r\n\r\n\r\n\r\n\r\n");
}

// Reads records into table until a record with an empty value or the end of the text.
void loadSection(FieldReader &reader, EntryTable &table, bool &overflow)
{
    while (!reader.atEnd()) {
        const QStringView day = reader.nextItem();
        const QStringView month = reader.nextItem();
        const QStringView year = reader.nextItem();
        const QStringView name = reader.restOfLine();
        if (day.isEmpty() || month.isEmpty() || year.isEmpty() || name.isEmpty())
            return;
        const Entry entry{formatLoadedNumber(day), formatLoadedNumber(month),
                          formatLoadedNumber(year), Cell(name.toString())};
        if (!table.append(entry))
            overflow = true;
    }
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

SaveResult SaveDataFile(const QString &path, const Settings &settings, const EntryTable &birthdays,
                        const EntryTable &appointments)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return {false, QStringLiteral("impossible de créer le dossier %1")
                           .arg(QDir::toNativeSeparators(info.absolutePath()))};

    const QByteArray bytes = encodeDataFile(formatDataFile(settings, birthdays, appointments));
    QSaveFile file(path);
    // Never fall back to writing over the old file in place: it must survive any failure.
    file.setDirectWriteFallback(false);
    // Unbuffered, so that every write reaches the file here: QSaveFile::commit() does not check
    // the flush of a buffer, and a small file that stopped short would be committed cut.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, file.errorString()};
    // A write can stop short without an error (a full disk, a file size limit); writing the rest
    // then fails with the system's reason, which is the one the user needs to read.
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return {false, reason};
        }
        written += n;
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, QString()};
}

ReadResult readDataFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, {}, file.errorString()};
    if (file.size() > maxBytes)
        return {
            false, {}, QStringLiteral("le fichier est trop grand (%1 octets)").arg(file.size())};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, {}, file.errorString()};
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
    FieldReader reader(text);
    while (!reader.atEnd()) {
        const QStringView line = reader.nextLine();
        if (line == BirthdayMarker)
            loadSection(reader, tables.BirthdayTable, tables.overflow);
        else if (line == AppointmentMarker)
            loadSection(reader, tables.AppointmentTable, tables.overflow);
    }
    return tables;
}
