// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

// One of Kelbo's icons by name ("giftbox", "candle1" to "candle4"), with every size it was
// rendered at, so that each desktop gets a picture drawn for its size. A name without pictures
// gives a null icon.
QIcon kelboIcon(const QString &name);
