// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/paths.h"
#include "files/privatefile.h"

#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// "Prévenir aussi à l'avance": whether Kelbo also tells of a birthday or an appointment some days
// before it, and how many days before. Off unless the user turns it on. The setting lives in a
// small private file of its own beside the data file, kelbo-advance.ini, never in the data file,
// whose format other tools read; without that file the notices are off:
//   [advance]
//   enabled=true
//   days=7,1

// From one to three leads, each a number of days from 1 to 30.
inline constexpr int MinAdvanceDays = 1;
inline constexpr int MaxAdvanceDays = 30;
inline constexpr int MaxAdvanceLeads = 3;

struct AdvanceSetting {
    bool enabled = false;
    // The leads, the largest first, each once; kept while the notices are off, so that turning
    // them on again finds them.
    QList<int> days = defaultDays();

    // What a first tick of the option proposes: a week before and the day before.
    static QList<int> defaultDays() { return {7, 1}; }
    // The leads in force: none while the notices are off.
    QList<int> leads() const { return enabled ? days : QList<int>(); }

    friend bool operator==(const AdvanceSetting &, const AdvanceSetting &) = default;
};

// The option's caption, as the configuration window and kelbo --advance name it.
extern const QString AdvanceCaption;

// What the leads must be, for the messages that refuse others: "un à trois nombres de jours de
// 1 à 30, séparés par des virgules (7, 1 par exemple)".
extern const QString AdvanceDaysRule;

// The leads written in text: one to three numbers from 1 to 30 separated by commas or blanks
// ("7, 1", "7,1", "30 14 1"), given back the largest first, each once. Nothing for anything
// else: no number, a number out of range, more than three numbers, a letter, an empty item.
std::optional<QList<int>> parseAdvanceDays(QStringView text);

// The leads as the window and kelbo --advance show them: "7, 1".
QString advanceDaysText(const QList<int> &days);

// The setting in one line, as kelbo --advance prints it: "Prévenir aussi à l'avance : 7, 1 jours
// avant", "… : 1 jour avant", "… : non".
QString advanceSettingLine(const AdvanceSetting &setting);

// kelbo-advance.ini in the folder of the data file dataFile, by default Kelbo's.
QString advanceSettingPath(const QString &dataFile = dataFilePath());

// The file's text, and the setting a text holds. Blank lines, # comments and unknown keys are
// skipped; a file without a valid "days" keeps the default leads.
QByteArray advanceSettingBytes(const AdvanceSetting &setting);
struct AdvanceSettingFile {
    bool ok = false;
    AdvanceSetting setting; // off when the file could not be read or holds no valid leads
    QString error;          // why, in French
};
AdvanceSettingFile parseAdvanceSetting(const QByteArray &bytes);

// The setting of the file at path: off when there is no file.
AdvanceSettingFile readAdvanceSetting(const QString &path);

// Writes the setting at path through the checked private-file writer (0600): the new file replaces
// the old one whole, whoever else writes it at the same moment.
Outcome<> writeAdvanceSetting(const QString &path, const AdvanceSetting &setting);
