#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The password of "kelbo --account-add" typed on a terminal: the echo is off while it is typed,
and back on however the prompt ends: Enter, Ctrl-C, the quit key, a hang-up, a kill.
Usage: check_password_prompt.py KELBO_BINARY"""
import os
import pty
import signal
import sys
import tempfile
import termios
import time

kelbo = sys.argv[1]


def read_until(fd, text, seconds=10):
    seen = b""
    end = time.monotonic() + seconds
    while text not in seen:
        if time.monotonic() > end:
            sys.exit(f"no {text!r} in {seen!r}")
        try:
            seen += os.read(fd, 1024)
        except OSError:
            sys.exit(f"the terminal closed before {text!r}: {seen!r}")
    return seen


def echo_on(fd):
    return bool(termios.tcgetattr(fd)[3] & termios.ECHO)


# (how the prompt ends, what is done, the signal that must end kelbo or None for a normal end)
cases = [
    ("Enter on an empty password", lambda pid, fd: os.write(fd, b"\r"), None),
    ("Ctrl-C", lambda pid, fd: os.write(fd, b"\x03"), signal.SIGINT),
    ("the quit key", lambda pid, fd: os.write(fd, b"\x1c"), signal.SIGQUIT),
    ("a kill", lambda pid, fd: os.kill(pid, signal.SIGTERM), signal.SIGTERM),
    ("a hang-up", lambda pid, fd: os.kill(pid, signal.SIGHUP), signal.SIGHUP),
]
failures = []
with tempfile.TemporaryDirectory() as config:
    for name, action, expected in cases:
        pid, fd = pty.fork()
        if pid == 0:
            os.environ.update(XDG_CONFIG_HOME=config, XDG_CACHE_HOME=config,
                              XDG_STATE_HOME=config, LANG="C.UTF-8")
            os.execv(kelbo, [kelbo, "--account-add", "https://dav.example.org/", "--user", "alice"])
        read_until(fd, "Mot de passe de alice sur dav.example.org".encode())
        time.sleep(0.2)
        if echo_on(fd):
            failures.append(f"{name}: the password would be shown as typed")
        action(pid, fd)
        _, status = os.waitpid(pid, 0)
        if expected is None:
            ended = os.WIFEXITED(status)
        else:
            ended = os.WIFSIGNALED(status) and os.WTERMSIG(status) == expected
        if not ended:
            failures.append(f"{name}: kelbo ended with status {status:#x}")
        try:
            if not echo_on(fd):
                failures.append(f"{name}: the terminal was left without echo")
        finally:
            os.close(fd)
        print(f"{name}: checked")
if failures:
    sys.exit("\n".join(failures))
print("PASS")
