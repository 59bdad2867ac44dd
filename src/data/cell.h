// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QString>
#include <QStringView>
#include <variant>

// A loosely typed value: empty, a whole number or a text. Every table cell and every setting
// is one. The comparison rules are those the data file relies on:
//  - empty equals 0 and equals the empty text;
//  - a text compared with a number is read as a number ("05" equals 5); a text that does not
//    read as a number equals no number;
//  - two texts compare exactly;
//  - joined to a text, a number is written in plain decimal with no blank around it.
class Cell
{
public:
    Cell() = default;
    Cell(int number) : m_value(qint64(number)) {}
    Cell(qint64 number) : m_value(number) {}
    Cell(const QString &text) : m_value(text) {}
    Cell(const char *text) : m_value(QString::fromUtf8(text)) {}

    // An item of the data file: made of digits, it is a number; otherwise a text. A run of
    // digits too long to hold stays a text.
    static Cell fromItem(QStringView item);

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isNumber() const { return std::holds_alternative<qint64>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }

    // The value read as a whole number: empty gives 0, a text gives its number when it holds
    // one (blanks around it and a sign allowed), nothing otherwise.
    std::optional<qint64> toNumber() const;

    // The value joined to a text: a number in plain decimal, empty as "".
    QString toText() const;

    // The value as the data file writes it: a number as " 5 " or "-5 ", a text unchanged.
    QString toFileLine() const;

    friend bool operator==(const Cell &a, const Cell &b);

    // Same kind and same value, with none of the loose rules: "05" is not 5.
    bool isIdentical(const Cell &other) const { return m_value == other.m_value; }

private:
    std::variant<std::monostate, qint64, QString> m_value;
};

// Reads a text as a whole number the way the comparison rules do: optional blanks around,
// optional sign, at most 18 digits (so sums and differences of two such numbers cannot overflow).
std::optional<qint64> parseWholeNumber(QStringView text);
