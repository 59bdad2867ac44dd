#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the running Kelbo as a screen reader does, through AT-SPI, and drives it with the keyboard.

Run by accessibility.sh on a private display and session bus, with Kelbo's main window on screen.
It finds the application "kelbo", prints the accessible tree of the main window (role, name,
description of every object) and checks the names a reader needs; asks every text of the window
for its pieces; walks the window with Tab, Enter and Space, checking where the focus is and the
message box a line opens; opens the configuration window from the keyboard, prints its tree,
checks its names and asks every text (each box, each browse bar) for the character, word,
sentence and line at, before and after every offset from 0 to its length, each answered within a
second; moves both browse bars with the right arrow key, checking that each step tells of a new
value and that the bar's text, which a screen reader reads out then, is the entry shown; and
leaves the window with "Quitter sans enregistrer".

Usage: accessibility.py BIRTHDAY_ENTRY... -- APPOINTMENT_ENTRY...
the texts expected of the birthday bar, then of the appointment bar, after each step right.
It exits 0 when every check holds, 1 (saying which) otherwise.
"""

import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

TIMEOUT = 15  # seconds to wait for anything Kelbo does after a key


class Failure(Exception):
    pass


def pump(seconds=0.0):
    """Lets AT-SPI deliver what has arrived, for at least SECONDS."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(what, find, timeout=TIMEOUT):
    """Calls FIND until it returns something, pumping events in between; fails after TIMEOUT."""
    end = time.monotonic() + timeout
    while True:
        pump()
        try:
            found = find()
        except Exception:  # an object that went away while being read: look again
            found = None
        if found:
            return found
        if time.monotonic() >= end:
            raise Failure("waited in vain for " + what)
        time.sleep(0.1)


def children(obj):
    try:
        return [c for c in obj if c is not None]
    except Exception:
        return []


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def walk(obj):
    yield obj
    for child in children(obj):
        yield from walk(child)


def kelbo_app():
    desktop = pyatspi.Registry.getDesktop(0)
    return next((a for a in children(desktop) if a.name.lower() == "kelbo"), None)


def window(app, role, name):
    """The showing top-level window of APP with that role and name."""
    return next((w for w in children(app)
                 if w.getRoleName() == role and w.name == name and showing(w)), None)


def describe(obj):
    text = f'{obj.getRoleName()} "{obj.name}"'
    if obj.description:
        text += f" — {obj.description}"
    if not showing(obj):
        text += " (caché)"
    return text


def dump(obj, depth=0):
    print("  " * depth + describe(obj))
    for child in children(obj):
        dump(child, depth + 1)


def find(root, role, name):
    return [o for o in walk(root) if o.getRoleName() == role and o.name == name]


def focused(root):
    """The last showing object of ROOT, in the tree's order, that says it holds the keyboard's
    focus, or None. Only good before the focus moves: a current tab says it is focused all
    along."""
    found = None
    for o in walk(root):
        if showing(o) and o.getState().contains(pyatspi.STATE_FOCUSED):
            found = o
    return found


class Focus:
    """Follows the focus as a screen reader does, by the events that say an object gained it."""

    def __init__(self):
        self.locus = None
        pyatspi.Registry.registerEventListener(self._changed, "object:state-changed:focused")

    def _changed(self, event):
        if event.detail1:
            self.locus = event.source

    def on(self, win):
        """The object holding the focus, when it is in WIN."""
        if self.locus is None:
            return focused(win)
        o = self.locus
        while o is not None:
            if o == win:
                return self.locus
            o = o.parent
        return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)


def focus_x_window(title):
    """Gives the keyboard to the visible X window titled TITLE (no window manager does it)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout.split()
    if not ids:
        raise Failure(f'no visible X window "{title}"')
    subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=True)


def holder(obj):
    """The control holding the focus when OBJ has it: a list for its current line."""
    if obj is not None and obj.getRoleName() == "list item":
        return obj.parent
    return obj


def expect_focus(focus, win, role, name, why):
    """The focus is (or comes, within the timeout) on the object of WIN with ROLE and NAME."""
    def on_it():
        o = holder(focus.on(win))
        return o if o is not None and o.getRoleName() == role and o.name == name else None
    try:
        obj = wait_for(f'the focus on {role} "{name}"', on_it, timeout=5)
    except Failure:
        now = holder(focus.on(win))
        raise Failure(f'{why}: the focus is on {describe(now) if now else "nothing"}, '
                      f'not on {role} "{name}"')
    print(f"  focus: {describe(obj)}")
    return obj


def tab_to(focus, win, role, name, limit=20):
    """Presses Tab until the focus is on the object with ROLE and NAME; every stop on the way is
    named. Returns the object."""
    for _ in range(limit):
        before = focus.locus
        key("Tab")
        o = wait_for("the focus to move", lambda: focus.locus != before and holder(focus.on(win)),
                     timeout=5)
        print(f"  Tab → {describe(o)}")
        if not o.name:
            raise Failure(f"the focus stops on an unnamed {o.getRoleName()}")
        if o.getRoleName() == role and o.name == name:
            return o
    raise Failure(f'Tab never reaches {role} "{name}"')


def check_names(win, required, forbidden_text_names):
    missing = [f'{role} "{name}"' for role, name in required if not find(win, role, name)]
    if missing:
        raise Failure("missing from the tree: " + ", ".join(missing))
    for o in walk(win):
        if o.getRoleName() == "text" and o.name in forbidden_text_names:
            raise Failure(f'a text box is named after its frame: "{o.name}"')
        # A window inside the window: what Qt makes of a plain line (a QFrame).
        if o is not win and o.getRoleName() in ("frame", "dialog"):
            raise Failure(f"{describe(o)} inside the window")


class ValueChanges:
    """Counts the value changes each object tells of (object:property-change:accessible-value), the
    event on which a screen reader reads a spin button's text out."""

    def __init__(self):
        self.sources = []
        pyatspi.Registry.registerEventListener(
            self._changed, "object:property-change:accessible-value")

    def _changed(self, event):
        try:
            self.sources.append((event.source.getRoleName(), event.source.name))
        except Exception:
            pass

    def of(self, role, name):
        return self.sources.count((role, name))


# What a screen reader asks of a text: the character, word, sentence and line at, before and after
# an offset (Orca asks for the word at the caret as it moves by word, the end of the text included).
BOUNDARIES = [("character", pyatspi.TEXT_BOUNDARY_CHAR),
              ("word", pyatspi.TEXT_BOUNDARY_WORD_START),
              ("sentence", pyatspi.TEXT_BOUNDARY_SENTENCE_START),
              ("line", pyatspi.TEXT_BOUNDARY_LINE_START)]
ANSWER_SECONDS = 1.0


def read_text(o):
    """Asks O, an object that shows a text (a box, a browse bar), for the character, word,
    sentence and line at, before and after every offset from 0 to its length, each call answered
    within ANSWER_SECONDS; an answer must be a piece of the text at its place. Then O must still
    answer: a call that never returns leaves Kelbo spinning."""
    Atspi.set_timeout(int(ANSWER_SECONDS * 1000), -1)
    try:
        text = o.queryText()
        whole = text.getText(0, -1)
        for offset in range(0, len(whole) + 1):
            for what, boundary in BOUNDARIES:
                for where, ask in (("at", text.getTextAtOffset),
                                   ("before", text.getTextBeforeOffset),
                                   ("after", text.getTextAfterOffset)):
                    call = f'the {what} {where} offset {offset} of {describe(o)} ("{whole}")'
                    began = time.monotonic()
                    try:
                        piece, start, end = ask(offset, boundary)
                    except GLib.Error as error:
                        raise Failure(f"{call}: no answer ({error.message})")
                    took = time.monotonic() - began
                    if took > ANSWER_SECONDS:
                        raise Failure(f"{call}: answered after {took:.1f} s")
                    if piece and (start < 0 or whole[start:end] != piece):
                        raise Failure(f'{call}: "{piece}" is not the text from {start} to {end}')
        try:
            text.getText(0, -1)
        except GLib.Error as error:
            raise Failure(f"Kelbo no longer answers after {describe(o)} was read ({error.message})")
        print(f'  {describe(o)}: "{whole}", offsets 0 to {len(whole)} read')
    finally:
        Atspi.set_timeout(-1, -1)


def read_every_text(win):
    """Reads every object of WIN that shows a text (read_text); returns how many there were."""
    texts = [o for o in walk(win) if "Text" in pyatspi.listInterfaces(o)]
    for o in texts:
        read_text(o)
    return len(texts)


def type_and_read_by_word(focus, win, name, typed):
    """With the focus on the empty box NAME of WIN, types TYPED, reads the box at every offset
    (the caret at the end) and moves the caret one word back with Ctrl+Left, as Orca then reads
    the word at the caret."""
    box = holder(focus.on(win))
    if box is None or box.getRoleName() != "text" or box.name != name:
        on = describe(box) if box else "nothing"
        raise Failure(f'the focus is not on the box "{name}" but on {on}')
    subprocess.run(["xdotool", "type", "--delay", "40", typed], check=True)
    wait_for(f'"{typed}" in "{name}"', lambda: box.queryText().getText(0, -1) == typed)
    read_text(box)
    key("ctrl+Left")
    text = box.queryText()
    wait_for("the caret one word back", lambda: text.caretOffset < len(typed))
    piece, start, end = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_WORD_START)
    print(f'  Ctrl+Left in "{name}" → caret at {text.caretOffset}, word "{piece}"')
    read_text(box)


def first_line_heard(focus, win, list_name):
    """The keyboard has just come into the list LIST_NAME of WIN: its first line is the one a
    screen reader is told has the focus, so that it is read before Down goes on."""
    lst = find(win, "list", list_name)[0]
    items = [c for c in children(lst) if c.getRoleName() == "list item"]
    if not items:
        return
    first = items[0].name

    def on_first():
        o = focus.locus
        return o is not None and o.getRoleName() == "list item" and o.name == first

    try:
        wait_for(f'the focus on the first line of "{list_name}"', on_first, timeout=5)
    except Failure:
        now = describe(focus.locus) if focus.locus is not None else "nothing"
        raise Failure(f'entering "{list_name}": the focus is on {now}, not on its first line '
                      f'"{first}"')
    print(f'  first line: "{first}"')


def open_line(app, main, list_name, key_name):
    """The focus is on the list LIST_NAME: KEY_NAME opens a box with its current line, Return
    closes it."""
    lst = find(main, "list", list_name)[0]
    items = [c for c in children(lst) if c.getRoleName() == "list item"]
    if not items:
        raise Failure(f'the list "{list_name}" shows no line')
    line = items[0].name
    key(key_name)
    box = wait_for(f'a box showing "{line}"', lambda: window(app, "alert", "Kelbo"))
    shown = [o.name for o in walk(box) if o.getRoleName() == "label"]
    print(f'  {key_name} on "{list_name}" → alert "Kelbo": {shown}')
    if line not in shown:
        raise Failure(f'{key_name} opened a box showing {shown}, not "{line}"')
    focus_x_window("Kelbo")
    key("Return")
    wait_for("the box to close", lambda: not window(app, "alert", "Kelbo"))


def move_bar(win, changes, bar_name, expected):
    """The focus is on the browse bar BAR_NAME: each step right tells of a new value, and the bar's
    text, which a screen reader reads out then, is the next expected entry."""
    bar = find(win, "spin button", bar_name)[0]
    before = changes.of("spin button", bar_name)
    for n, text in enumerate(expected, start=1):
        key("Right")
        wait_for(f'a new value of "{bar_name}"',
                 lambda: changes.of("spin button", bar_name) >= before + n)
        said = bar.queryText().getText(0, -1)
        print(f'  Right on "{bar_name}" → value {bar.queryValue().currentValue:g}, text "{said}"')
        if said != text:
            raise Failure(f'"{bar_name}" shows "{said}", not "{text}"')
    pump(0.5)
    if changes.of("spin button", bar_name) != before + len(expected):
        raise Failure(f'"{bar_name}" told of {changes.of("spin button", bar_name) - before} '
                      f"changes for {len(expected)} steps")


def main(argv):
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    birthdays = argv[:argv.index("--")]
    appointments = argv[argv.index("--") + 1:]
    changes = ValueChanges()
    focus = Focus()

    app = wait_for('the application "kelbo" on the accessibility bus', kelbo_app)
    main_window = wait_for('the frame "Kelbo"', lambda: window(app, "frame", "Kelbo"))
    print("=== Fenêtre principale")
    dump(main_window)
    check_names(main_window, [
        ("frame", "Kelbo"),
        ("list", "Anniversaire à souhaiter"),
        ("list", "Aujourd'hui c'est l'anniversaire de"),
        ("list", "R.D.V."),
        ("push button", "Masquer"),
        ("push button", "Configuration"),
    ], [])
    print("=== Textes de la fenêtre principale")
    read_every_text(main_window)

    print("=== Au clavier")
    focus_x_window("Kelbo")
    expect_focus(focus, main_window, "push button", "Configuration", "at the start")
    # Tab goes round the window and back to "Configuration"; on the way, Enter on a line of the
    # first list and Space on a line of the second open it as a click does.
    tab_order = [
        ("push button", "Masquer", None),
        ("list", "Anniversaire à souhaiter", "Return"),
        ("list", "Aujourd'hui c'est l'anniversaire de", "space"),
        ("list", "R.D.V.", None),
        ("push button", "Configuration", None),
    ]
    previous = "Configuration"
    for role, name, opening_key in tab_order:
        key("Tab")
        expect_focus(focus, main_window, role, name, "Tab from " + previous)
        if role == "list":
            first_line_heard(focus, main_window, name)
        if opening_key:
            open_line(app, main_window, name, opening_key)
            focus_x_window("Kelbo")
        previous = name
    key("space")

    config = wait_for('the dialog "Configuration Kelbo"',
                      lambda: window(app, "dialog", "Configuration Kelbo"))
    print("=== Configuration")
    dump(config)
    check_names(config, [
        ("dialog", "Configuration Kelbo"),
        ("page tab", "Options"),
        ("page tab", "Anniversaires à souhaiter"),
        ("page tab", "Rendez-Vous"),
        ("check box", "Désactiver Kelbo"),
        ("check box", "Visible au démarrage pendant"),
        ("scroll bar", "Délai au démarrage en secondes"),
        ("check box", "Prévenir aussi à l'avance"),
        ("text", "Jours avant"),
        ("text", "Nom"),
        ("text", "Jour"),
        ("text", "Mois"),
        ("text", "Année"),
        ("spin button", "Anniversaire affiché"),
        ("image", "Nombre d'anniversaires"),
        ("text", "Rendez-vous"),
        ("spin button", "Rendez-vous affiché"),
        ("image", "Nombre de rendez-vous"),
        ("push button", "Quitter sans enregistrer"),
        ("push button", "Enregistrer config"),
    ], ["Date à fêter", "Rendez-vous à  signaler"])
    for role, name in (("text", "Jour"), ("text", "Mois"), ("text", "Année")):
        if len(find(config, role, name)) != 2:
            raise Failure(f'not one {role} "{name}" on each tab')
    print("=== Textes de la configuration")
    if read_every_text(config) < 10:
        raise Failure("fewer than the eight boxes and two browse bars of the record views were "
                      "read")

    print("=== Au clavier")
    focus_x_window("Configuration Kelbo")
    key("ctrl+Tab")
    tab_to(focus, config, "spin button", "Anniversaire affiché")
    move_bar(config, changes, "Anniversaire affiché", birthdays)
    # A name typed in, then read by word: what froze Kelbo under Orca.
    tab_to(focus, config, "push button", "Ajouter")
    key("space")
    expect_focus(focus, config, "text", "Nom", '"Ajouter"')
    type_and_read_by_word(focus, config, "Nom", "Jean Dupont")
    tab_to(focus, config, "push button", "Annuler")
    key("space")
    expect_focus(focus, config, "push button", "Supprimer", '"Annuler"')
    key("ctrl+Tab")
    tab_to(focus, config, "spin button", "Rendez-vous affiché")
    move_bar(config, changes, "Rendez-vous affiché", appointments)
    tab_to(focus, config, "push button", "Quitter sans enregistrer")
    key("space")
    wait_for("the configuration window to close",
             lambda: not window(app, "dialog", "Configuration Kelbo"))
    print("PASS accessibility.py")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
