#!/usr/bin/env python3
"""completion_names_test.py PREFIX BINDIR

The bash completion installed under PREFIX, as a user meets it: an interactive bash on a
pseudo-terminal (bash --norc, bash-completion sourced, readline's own defaults through a HOME and
an INPUTRC of the test's own) is typed a command line up to the start of a table name, a Tab and
Enter. The database's table names are hostile: command substitutions, quotes of each kind,
history expansion, blanks, line breaks, glob, operator and COMP_WORDBREAKS characters, escapes
and characters outside ASCII. For every quoting context the name is typed in and every program
that completes table names (the table operand of kova-list and kova-export, the names of
kova-convert --tables), the line must run nothing (no file appears in the shell's empty folder)
and the program must get the table's own name: kova-list and kova-export write the table's own
field, and kova-convert's SQLite file holds that table alone.

The programs are BINDIR's (kova-list among them, which the completion calls); the database is
written by BINDIR's kova-named-tables. Every wait is for the shell's own output, with a deadline.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import termios
import time

# Seconds the shell may take to answer one keystroke sequence (a Tab runs kova-list, an Enter a
# conversion) before the test gives up on it.
DEADLINE = 60

# The tables: the start a user types (plain text, no quote or backslash), then the name. Each
# start is the only one of its kind, so that a Tab completes one name.
NAMES = [
    ("a", "a$(touch x1)"),
    ("b", "b`touch x2`"),
    ("c", "c'$(touch x3)'"),
    ("d", 'd"$(touch x4)"\\'),
    ("e", "e!!x"),
    ("f", "f*"),
    ("g", "g h\tk"),
    ("h", "h'"),
    ("i", "i\nj$(touch x5)"),
    ("j", 'j"'),
    ("k", "k?[l]"),
    ("m", "m;n&o|p<q>r(s)#t"),
    ("n", "n\\"),
    ("o", "o$"),
    ("u", "u=v"),
    ("w", "w:x"),
    ("~", "~y"),
    ("#", "#z"),
    ("Ç", "Ça ü"),
    ("E", "E\x1b]0;t\x07"),
    ("C", "C\x9b31m"),
    ("B", "B\u202etxt.exe"),
    ("P", "P\\x0a"),
    ("Q", "Q\n"),
    ("S", "S,t"),
    (" ", " V "),
]
# Two names that share their start, for the completion of the common part first.
SHARED = ["L$(touch x6)1", "L$(touch x6)2"]
TABLES = [name for _, name in NAMES] + SHARED

# How each quoting context writes the typed start.
CONTEXTS = {
    "unquoted": lambda start: "".join(c if c.isalnum() else "\\" + c for c in start),
    "single quote": lambda start: "'" + start,
    "double quote": lambda start: '"' + start,
    "$'": lambda start: "$'" + start,
}


class Shell:
    """An interactive bash on a pseudo-terminal, its prompt `@@ready STATUS NUMBER@@ ` (readline
    writes the prompt again after Ctrl-X Ctrl-L; the command's number tells a new one)."""

    def __init__(self, env, folder):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
        # A wide terminal: readline never wraps a line of the test.
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 1000, 0, 0))
        self.output = b""
        self.number = 0

    def expect(self, *patterns):
        """Waits for the first of `patterns` (bytes, regular expressions) in the output; returns
        its index and match, and drops the output up to the match's end."""
        deadline = time.monotonic() + DEADLINE
        while True:
            found = [(m.start(), i, m) for i, p in enumerate(patterns) if (m := re.search(p, self.output))]
            if found:
                _, index, match = min(found, key=lambda f: f[0])
                self.output = self.output[match.end():]
                return index, match
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise TimeoutError(f"no {patterns} from bash in {DEADLINE} s; it wrote {self.output[-2000:]!r}")
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            if not data:
                raise EOFError(f"bash ended; it wrote {self.output[-2000:]!r}")
            self.output += data

    def send(self, keys):
        os.write(self.fd, keys.encode() if isinstance(keys, str) else keys)

    def prompt(self):
        """Waits for the prompt, or for the one of a line that goes on (then ends that line with
        Ctrl-C): the status of the last command, or None when the line left a quote open."""
        while True:
            index, match = self.expect(rb"@@ready (\d+) (\d+)@@ ", rb"@@more@@ ")
            if index == 1:
                self.send("\x03")
                self.expect(rb"@@ready (\d+) (\d+)@@ ")
                return None
            if int(match.group(2)) > self.number:
                self.number = int(match.group(2))
                return int(match.group(1))

    def line(self):
        """The line being edited, as readline holds it, and whether the shell can read it as it
        is (no quote left open): Ctrl-X Ctrl-L writes both."""
        self.send("\x18\x0c")
        _, match = self.expect(rb"@@line ([0-9a-f]*) ([01])@@")
        return bytes.fromhex(match.group(1).decode()).decode(errors="backslashreplace"), match.group(2) == b"1"

    def close(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def main():
    prefix, bindir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    scratch = tempfile.mkdtemp()
    failures = []
    try:
        run(prefix, bindir, scratch, failures)
    finally:
        shutil.rmtree(scratch)
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


def run(prefix, bindir, scratch, failures):
    home, folder = os.path.join(scratch, "home"), os.path.join(scratch, "folder")
    os.mkdir(home)
    os.mkdir(folder)
    database = os.path.join(scratch, "names.mdb")
    subprocess.run([os.path.join(bindir, "kova-named-tables"), database, *TABLES], check=True)
    inputrc = os.path.join(home, "inputrc")
    open(inputrc, "w").close()
    setup = os.path.join(home, "setup.sh")
    with open(setup, "w") as f:
        f.write("source /usr/share/bash-completion/bash_completion\n"
                "PS2='@@more@@ '\n"
                "_line() {\n"
                "    local hex=$(printf %s \"$READLINE_LINE\" | od -An -tx1 -v | tr -d ' \\n') read=0\n"
                "    bash -n -c \"$READLINE_LINE\" 2>/dev/null && read=1\n"
                "    printf '\\n@@line %s %s@@\\n' \"$hex\" $read\n"
                "}\n"
                "bind -x '\"\\C-x\\C-l\": _line'\n")
    env = {
        "PATH": bindir + ":" + os.environ["PATH"],
        "HOME": home,
        "INPUTRC": inputrc,
        "HISTFILE": os.path.join(home, "history"),
        "TERM": "dumb",
        "LC_ALL": "C.UTF-8",
        "PS1": "@@ready $? \\#@@ ",
        "XDG_DATA_DIRS": os.path.join(prefix, "share"),
        "BASH_COMPLETION_USER_DIR": os.path.join(home, "none"),
    }
    shell = Shell(env, folder)
    try:
        shell.prompt()
        shell.send(f"source {setup}\r")
        if shell.prompt() != 0:
            failures.append("the setup of the shell failed")
            return
        out = os.path.join(scratch, "out")

        def case(what, command, keys, tables, after=""):
            """Types `command` (which ends in a blank), then `keys` (with their Tabs), reads the
            line, then adds `after` and a redirection of the output and runs it; the program must
            have read `tables` (one table, or kova-convert's list of them)."""
            for leftover in (out, out + ".sqlite"):
                if os.path.exists(leftover):
                    os.remove(leftover)
            shell.send(command + keys)
            line, readable = shell.line()
            where = f"{what}: the line [{line}]"
            if not readable:
                failures.append(f"{where} leaves a quote open")
                shell.send("\x15")
                return
            shell.send(f"{after} >{out} 2>&1\r")
            status = shell.prompt()
            ran = os.listdir(folder)
            if ran:
                failures.append(f"{where} ran something: {ran} in the shell's folder")
                for name in ran:
                    os.remove(os.path.join(folder, name))
            if status is None:
                failures.append(f"{where} goes on after Enter")
                return
            output = open(out, errors="backslashreplace").read() if os.path.exists(out) else ""
            if status != 0:
                failures.append(f"{where} ends with status {status}: {output!r}")
                return
            wanted = [f"F{TABLES.index(t) + 1}" for t in tables]
            if command.startswith("kova-convert"):
                with sqlite3.connect(out + ".sqlite") as target:
                    got = sorted(r[0] for r in target.execute("select name from sqlite_schema where type = 'table'")
                                 if not r[0].startswith("access_"))
                if got != sorted(tables):
                    failures.append(f"{where} converts {got}, not {tables}")
            elif output.split()[:1] != wanted:
                failures.append(f"{where} gives {output!r}, not table {tables[0]!r} ({wanted[0]})")

        # Every name, in every quoting context, by every program that completes table names.
        programs = {
            "kova-list": (f"kova-list {database} ", " 1"),
            "kova-export": (f"kova-export {database} ", ""),
            "kova-convert --tables": (f"kova-convert {database} {out}.sqlite --tables ", ""),
        }
        for program, (command, after) in programs.items():
            for context, typed in CONTEXTS.items():
                for start, name in NAMES:
                    case(f"{program}, {context}, {name!r}", command, typed(start) + "\t", [name], after)

        # The common start of two names first, then the rest of one.
        list_command, list_after = programs["kova-list"]
        case("common start, double quote", list_command, '"L\t1\t', [SHARED[0]], list_after)
        case("common start, unquoted", list_command, "L\t2\t", [SHARED[1]], list_after)
        case("common start, single quote", list_command, "'L\t2\t", [SHARED[1]], list_after)

        # Starts typed with escapes and quotes of their own, read as the shell reads them.
        for keys, name in [
            ("$'i\\nj\t", "i\nj$(touch x5)"),
            ("$'\\x45\t", "E\x1b]0;t\x07"),
            ("i$'\\n'\"j\\$\t", "i\nj$(touch x5)"),
            ("'c'\\''\t", "c'$(touch x3)'"),
            ("$\"a\t", "a$(touch x1)"),
        ]:
            case(f"typed {keys!r}", list_command, keys, [name], list_after)

        # A \' inside $'...' is a quote for the shell but ends the quoted text for readline,
        # which would put the rest of a name outside quotes: nothing is completed.
        shell.send(list_command + "$'c\\'\t")
        line, _ = shell.line()
        if line != list_command + "$'c\\'":
            failures.append(f"$'c\\' completes to [{line}]")
        shell.send("\x15")

        # A database whose path holds `:` and `=`, which readline breaks words at, completed
        # too, then a name of its tables.
        os.mkdir(os.path.join(scratch, "a:b"))
        shutil.copy(database, os.path.join(scratch, "a:b", "k=v.mdb"))
        case("a database path with : and =", "kova-list ", f"{scratch}/a:b/k=\t\"a\t", ["a$(touch x1)"], list_after)

        # With history expansion off, `!` stays inside double quotes.
        shell.send("set +H\r")
        shell.prompt()
        case("history expansion off", list_command, '"e\t', ["e!!x"], list_after)
        shell.send("set -H\r")
        shell.prompt()

        # kova-convert --tables: a list of names, the one being typed after those given, in the
        # shell's quotes or in the list's own double quotes, or both.
        convert, _ = programs["kova-convert --tables"]
        for keys, tables in [
            ('f*,"b\t', ["f*", "b`touch x2`"]),
            ("f\\*,a\t", ["f*", "a$(touch x1)"]),
            ("'f*,\"S\t", ["f*", "S,t"]),
            ('"\\"S\t', ["S,t"]),
            ('"d\t', ['d"$(touch x4)"\\']),
            ('S\t', ["S,t"]),
            ('\\"S,t\\",\\ \t', ["S,t", " V "]),
            ("'\" V \",g\t", [" V ", "g h\tk"]),
            ("u=v,w\t", ["u=v", "w:x"]),
            ("w:x,u\t", ["w:x", "u=v"]),
        ]:
            case(f"kova-convert --tables {keys!r}", convert, keys, tables)
    finally:
        shell.close()


if __name__ == "__main__":
    sys.exit(main())
