// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <utility>

// What an operation that can fail gives back: whether it succeeded, else why not (a French
// sentence for the user), and the value it made. Outcome<> carries no value.
template <typename T = void> struct Outcome {
    bool ok = false;
    QString error; // why it failed, in French, for the user
    T value{};

    static Outcome success(T made) { return {true, {}, std::move(made)}; }
    static Outcome failure(QString why) { return {false, std::move(why), {}}; }
};

template <> struct Outcome<void> {
    bool ok = false;
    QString error; // why it failed, in French, for the user

    static Outcome success() { return {true, {}}; }
    static Outcome failure(QString why) { return {false, std::move(why)}; }
};
