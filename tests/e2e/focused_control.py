#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints, as "ROLE|NAME", what holds the keyboard focus inside the running Kelbo, as a screen
reader finds it through AT-SPI: the deepest showing object of the application "kelbo" whose state
says it is focused; nothing when none is. Exits 1 when there is no application "kelbo".

Usage: focused_control.py"""

import sys

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402


def children(obj):
    try:
        return [c for c in obj if c is not None]
    except Exception:
        return []


def walk(obj):
    yield obj
    for child in children(obj):
        yield from walk(child)


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    app = next((a for a in children(desktop) if a.name.lower() == "kelbo"), None)
    if app is None:
        return 1
    found = None
    for o in walk(app):
        state = o.getState()
        if state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_FOCUSED):
            found = o
    if found is not None:
        print(f"{found.getRoleName()}|{found.name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
