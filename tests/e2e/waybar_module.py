#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads waybar's module "custom/kelbo" as a screen reader does, through AT-SPI.

Run by waybar_module.sh with waybar on a private session bus that holds the accessibility bus.
waybar (GTK) shows a custom module's "text" as a label, whose accessible name is the text as it
is shown (its markup read) and whose description is the tooltip as shown. With TEXT (and
TOOLTIP), waits until the label shows them and prints its place on the screen,
"X Y WIDTH HEIGHT"; with --hidden, waits until no label of waybar is showing (waybar hides a
module whose text is empty). GTK tells AT-SPI a label's tooltip as it was when first read, not
its later changes: TOOLTIP is for the first look at a bar only.

Usage: waybar_module.py TEXT [TOOLTIP] | waybar_module.py --hidden
It exits 0 when the bar comes to show what was asked, 1 (saying what it saw) otherwise.
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

TIMEOUT = 20  # seconds: waybar runs the module every second


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def waybar():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "waybar":
            return app
    return None


def labels(node):
    """Every label under NODE that is on screen, as (name, description, extents)."""
    found = []
    if node.getRoleName() == "label" and node.getState().contains(pyatspi.STATE_SHOWING):
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        found.append((node.name, node.description,
                      (extents.x, extents.y, extents.width, extents.height)))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found += labels(child)
    return found


def main():
    hidden = sys.argv[1:] == ["--hidden"]
    if not hidden and len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    text = sys.argv[1]
    tooltip = sys.argv[2] if len(sys.argv) == 3 else None
    end = time.monotonic() + TIMEOUT
    seen = None
    while True:
        pump()
        try:
            app = waybar()
            if app is not None:
                app.clear_cache()  # read afresh, not what AT-SPI kept from the last look
            seen = labels(app) if app is not None else None
        except Exception as error:  # an object that went away while being read: look again
            seen = f"unreadable ({error})"
        if isinstance(seen, list):
            if hidden and not seen:
                return 0
            if not hidden:
                for name, description, extents in seen:
                    if name == text and tooltip in (None, description):
                        print(*extents)
                        return 0
        if time.monotonic() >= end:
            break
        time.sleep(0.2)
    wanted = "no label on screen" if hidden else repr(tuple(sys.argv[1:]))
    print(f"waybar's labels: {seen!r}, not {wanted}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
