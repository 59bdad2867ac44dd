#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A window where a user is typing when Kelbo starts: a GTK entry in a window titled TITLE,
whose text is written to the file TYPED at every change. GTK runs on X11 and natively on Wayland.

Usage: typing_window.py TITLE TYPED"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main(title, typed):
    window = Gtk.Window(title=title)
    window.set_default_size(400, 80)
    entry = Gtk.Entry()

    def changed(_entry):
        with open(typed, "w", encoding="utf-8") as file:
            file.write(entry.get_text())

    entry.connect("changed", changed)
    window.add(entry)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(*sys.argv[1:])
