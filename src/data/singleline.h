// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// A name or appointment text as the data file can hold it: one line. Every line break (CR LF
// counts as one), tab and other control character (C0, DEL, C1, NEL, the line and paragraph
// separators) becomes one blank, so that a pasted text can never end a record or a section.
QString toSingleLine(QStringView text);

// Whether text is already a single line in that sense.
bool isSingleLine(QStringView text);
