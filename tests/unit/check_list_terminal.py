#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A name with control characters in it, listed by the real kelbo on a terminal (a pseudo-terminal
from python3's pty): "kelbo --list" shows them as escapes ("\\e[31m") and never sends them to the
terminal, which would obey them (recolour the text, retitle the window); through a pipe the lines
stay as they are, and "--list --json" gives the name unchanged either way.

Usage: check_list_terminal.py KELBO_BINARY
"""

import json
import os
import pty
import subprocess
import sys
import tempfile

NAME = "\x1b[31mRouge\x1b]0;titre\x07"
SHOWN = "\\e[31mRouge\\e]0;titre\\a"
LINE = "C'est l'anniversaire de {} pour ses 36 ans"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def data_file():
    lines = ["Kelbodates", "", "[Configuration]", " 5 ", " 1 ", " 1 ", "", "[Date Anniversaire]",
             "12", "03", "1990", NAME, "", "", "", "", "", "[Date RDV]", "", "", "", "", ""]
    return "\r\n".join(lines).encode("cp1252")


def on_terminal(argv, env):
    """What argv writes on a pseudo-terminal, and its status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(argv[0], argv, env)
    out = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the terminal closed with the program
            break
        if not chunk:
            break
        out += chunk
    os.close(fd)
    _, status = os.waitpid(pid, 0)
    return out.decode("utf-8").replace("\r\n", "\n"), os.waitstatus_to_exitcode(status)


def main():
    kelbo = sys.argv[1]
    with tempfile.TemporaryDirectory() as config:
        os.makedirs(os.path.join(config, "kelbo"))
        with open(os.path.join(config, "kelbo", "Kelbconf.ini"), "wb") as file:
            file.write(data_file())
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_CONFIG_HOME"] = config
        listing = [kelbo, "--list", "--date", "2026-03-12"]

        shown, status = on_terminal(listing, env)
        check(status == 0, f"--list on a terminal: status {status}")
        check("\x1b" not in shown and "\x07" not in shown,
              f"--list sent control characters to the terminal: {shown!r}")
        check("  " + LINE.format(SHOWN) + "\n" in shown,
              f"--list on a terminal does not show the name's escapes: {shown!r}")

        piped = subprocess.run(listing, env=env, capture_output=True, timeout=30, check=False)
        check(piped.returncode == 0, f"--list through a pipe: status {piped.returncode}")
        check("  " + LINE.format(NAME) + "\n" in piped.stdout.decode("utf-8"),
              f"--list through a pipe changed the line: {piped.stdout!r}")

        printed, status = on_terminal(listing + ["--json"], env)
        check(status == 0, f"--list --json on a terminal: status {status}")
        try:
            names = [entry["name"] for entry in json.loads(printed)["birthdays_today"]]
            check(names == [NAME], f"--list --json: names {names!r}")
        except (ValueError, KeyError, TypeError) as error:
            check(False, f"--list --json on a terminal: {error}: {printed!r}")

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("PASS")


main()
