#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What scripts and status bars read from the real kelbo, parsed as they parse it.

Runs `kelbo --list --json` and `kelbo --waybar` against a data file of its own and reads their
output with Python's json module: one object on one line, the documented keys with their types,
each entry's date equal to the day of the run plus its days to go, the same lines as
`kelbo --list` prints, and waybar's text and tooltip as valid markup that shows the names as typed.

Usage: check_json_output.py KELBO_BINARY
"""

import datetime
import html
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

TODAY = datetime.date(2026, 3, 12)

BIRTHDAYS = [
    ("15", "03", "1970", "Marie"),
    ("12", "03", "1990", "Zoé"),  # today
    ("13", "03", "0", "<b>Léa & Co</b>"),  # tomorrow, year unknown
    ("27", "03", "1970", "Quinze"),  # 15 days ahead: beyond the fortnight
]
APPOINTMENTS = [
    ("20", "03", "2026", "Dentiste"),
    ("12", "03", "2026", "Impôts"),  # today
    ("03", "01", "2027", "Voeux"),  # 297 days ahead
    ("14", "03", "2025", "Passé"),  # another year: never listed
]

LIST_KEYS = {
    "today", "days", "summary", "tooltip",
    "birthdays", "birthdays_more", "birthdays_today", "birthdays_today_more",
    "appointments", "appointments_more", "unread_lines",
}
BIRTHDAY_KEYS = {"kind", "name", "date", "days", "age", "line"}
APPOINTMENT_KEYS = {"kind", "text", "date", "days", "line"}
# The headings of `kelbo --list` and the JSON arrays that hold the same lines.
SECTIONS = {
    "Anniversaire à souhaiter": "birthdays",
    "Aujourd'hui c'est l'anniversaire de": "birthdays_today",
    "R.D.V.": "appointments",
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def data_file():
    """The data file in Kelbo's own format: windows-1252, CR LF, one value per line."""
    lines = ["Kelbodates", "", "[Configuration]", " 5 ", " 1 ", " 1 ", "", "[Date Anniversaire]"]
    for record in BIRTHDAYS:
        lines += record
    lines += ["", "", "", "", "", "[Date RDV]"]
    for record in APPOINTMENTS:
        lines += record
    lines += ["", "", "", "", ""]
    return "\r\n".join(lines).encode("cp1252")


def kelbo(binary, config, *args):
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    run = subprocess.run([binary, *args], env=env, capture_output=True, timeout=30, check=False)
    check(run.returncode == 0, f"kelbo {' '.join(args)}: status {run.returncode}: {run.stderr!r}")
    check(run.stderr == b"", f"kelbo {' '.join(args)} wrote on stderr: {run.stderr!r}")
    return run.stdout.decode("utf-8")


def one_object(printed, what):
    """The JSON object of the one line printed; None when it is anything else."""
    if not check(printed.endswith("\n") and printed.count("\n") == 1,
                 f"{what}: not one line: {printed!r}"):
        return None
    try:
        value = json.loads(printed)
    except json.JSONDecodeError as error:
        check(False, f"{what}: not JSON ({error}): {printed!r}")
        return None
    return value if check(isinstance(value, dict), f"{what}: not an object") else None


def text_sections(printed):
    """The lines of `kelbo --list` under each heading, and the tooltip."""
    sections, current, tooltip = {}, None, None
    for line in printed.splitlines():
        if line.startswith("  "):
            sections[current].append(line[2:])
        elif line.startswith("Info-bulle : "):
            tooltip = line[len("Info-bulle : "):]
        else:
            current = SECTIONS[line]
            sections[current] = []
    return sections, tooltip


def check_entry(entry, array, today, days):
    where = f"{array}: {entry!r}"
    if not check(isinstance(entry, dict), f"{where}: not an object"):
        return
    kind = "appointment" if array == "appointments" else "birthday"
    check(entry.get("kind") == kind, f"{where}: kind is not {kind}")
    keys = APPOINTMENT_KEYS if kind == "appointment" else BIRTHDAY_KEYS
    check(set(entry) == keys, f"{where}: keys {sorted(entry)}, not {sorted(keys)}")
    to_go = entry.get("days")
    if not check(isinstance(to_go, int) and not isinstance(to_go, bool) and 0 <= to_go <= days,
                 f"{where}: days to go out of 0..{days}"):
        return
    if array != "appointments":
        check((to_go == 0) == (array == "birthdays_today"), f"{where}: in the wrong list")
    try:
        date = datetime.date.fromisoformat(entry.get("date", ""))
        check(len(entry["date"]) == 10, f"{where}: date not yyyy-mm-dd")
        check(date == today + datetime.timedelta(days=to_go), f"{where}: date is not today + days")
    except (TypeError, ValueError):
        check(False, f"{where}: date not ISO")
    label = entry.get("text" if kind == "appointment" else "name")
    check(isinstance(label, str) and label in entry.get("line", ""),
          f"{where}: the line does not name it")
    if kind == "birthday":
        age = entry.get("age")
        check(age is None or (isinstance(age, int) and str(age) in entry["line"]),
              f"{where}: age not a number the line tells, nor null")


def check_listing(binary, config, days):
    args = ["--list", "--date", TODAY.isoformat()] + (["--days", str(days)] if days else [])
    days = days or 14
    what = " ".join(args)
    listing = one_object(kelbo(binary, config, *args, "--json"), what + " --json")
    if listing is None:
        return None
    check(set(listing) == LIST_KEYS, f"{what}: keys {sorted(listing)}")
    check(listing.get("today") == TODAY.isoformat(), f"{what}: today is {listing.get('today')}")
    check(listing.get("days") == days, f"{what}: days is {listing.get('days')}")
    check(listing.get("unread_lines") == [], f"{what}: unread_lines is {listing.get('unread_lines')}")
    sections, tooltip = text_sections(kelbo(binary, config, *args))
    for array in SECTIONS.values():
        entries = listing.get(array)
        if not check(isinstance(entries, list), f"{what}: {array} is not an array"):
            continue
        check(listing.get(array + "_more") == 0, f"{what}: {array}_more is not 0")
        for entry in entries:
            check_entry(entry, array, TODAY, days)
        lines = [entry.get("line") for entry in entries if isinstance(entry, dict)]
        check(lines == sections.get(array), f"{what}: {array} {lines} != --list {sections.get(array)}")
    check(listing.get("tooltip") == tooltip, f"{what}: tooltip {listing.get('tooltip')!r}")
    return listing


def check_waybar(binary, config, date, days, expected_class, expected_lines):
    args = ["--waybar", "--date", date.isoformat()] + (["--days", str(days)] if days else [])
    what = " ".join(args)
    bar = one_object(kelbo(binary, config, *args), what)
    if bar is None:
        return None
    check(set(bar) == {"text", "tooltip", "class"}, f"{what}: keys {sorted(bar)}")
    check(bar.get("class") == expected_class, f"{what}: class {bar.get('class')!r}")
    plain = {}
    for key in ("text", "tooltip"):
        # waybar reads both as Pango markup: it must parse, and show the names as typed.
        try:
            element = ElementTree.fromstring(f"<markup>{bar.get(key)}</markup>")
        except ElementTree.ParseError as error:
            check(False, f"{what}: {key} is not valid markup ({error}): {bar.get(key)!r}")
            continue
        check(len(element) == 0, f"{what}: {key} holds markup elements: {bar.get(key)!r}")
        plain[key] = "".join(element.itertext())
        check(plain[key] == html.unescape(bar.get(key)), f"{what}: {key} escaped oddly")
    check(plain.get("tooltip", "").split("\n") == expected_lines,
          f"{what}: tooltip lines {plain.get('tooltip')!r} != {expected_lines!r}")
    return plain.get("text")


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as config:
        os.makedirs(os.path.join(config, "kelbo"))
        with open(os.path.join(config, "kelbo", "Kelbconf.ini"), "wb") as file:
            file.write(data_file())

        fortnight = check_listing(binary, config, None)
        year = check_listing(binary, config, 366)
        if fortnight and year:
            def names(listing):
                return sorted(entry.get("name", entry.get("text")) for array in SECTIONS.values()
                              for entry in listing.get(array, []))
            check(names(fortnight) == sorted(["Marie", "Zoé", "<b>Léa & Co</b>", "Dentiste",
                                              "Impôts"]), f"fortnight: {names(fortnight)}")
            check(names(year) == sorted(names(fortnight) + ["Quinze", "Voeux"]),
                  f"366 days: {names(year)}")
            check(fortnight.get("summary") == "Aujourd'hui : Zoé (+1)",
                  f"summary {fortnight.get('summary')!r}")

        # Today: the lines of the fortnight from the nearest day on.
        text = check_waybar(binary, config, TODAY, None, "today", [
            "C'est l'anniversaire de Zoé pour ses 36 ans",
            "Aujourd'hui dernier jour pour : Impôts",
            "Dans 1 jours, on fetera l'anniversaire de <b>Léa & Co</b>",
            "Dans 3 jours, on fetera les 56 ans de Marie",
            "Plus que 8 jours pour : Dentiste",
        ])
        check(text == "Aujourd'hui : Zoé (+1)", f"waybar text {text!r}")
        # The day before: the next date is tomorrow, and its name is shown as typed.
        text = check_waybar(binary, config, TODAY - datetime.timedelta(days=1), 1, "upcoming", [
            "Dans 1 jours, on fetera les 36 ans de Zoé",
            "Plus que 1 jours pour : Impôts",
        ])
        check(text == "Demain : Zoé (+1)", f"waybar text {text!r}")
        text = check_waybar(binary, config, datetime.date(2026, 3, 13), 1, "today", [
            "C'est l'anniversaire <b>Léa & Co</b> aujourd'hui !",
        ])
        check(text == "Aujourd'hui : <b>Léa & Co</b>", f"waybar text {text!r}")
        # Nothing in the days looked ahead: an empty module.
        text = check_waybar(binary, config, datetime.date(2026, 6, 1), None, "none", [""])
        check(text == "", f"waybar text {text!r}")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print("json output: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
