// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

// Keeps a name or appointment box to one line, whatever reaches it: typed, pasted (Ctrl+V, the
// middle button), dropped or composed. Every line break and control character becomes one blank
// (a tab too), so that no text can end a record or a section of the data file. The box takes the
// text as changed here, since the text is always acceptable once changed.
class SingleLineValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};
