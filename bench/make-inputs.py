#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the benchmark inputs, the same bytes on every machine.

mixed.txt: source-like and manual-like text with tabs, form feeds and a few
lines over 999 bytes; log.txt: 80-column log lines; accented.txt: UTF-8
prose whose letters are mostly accented (three in five), with curly quotes,
dashes and ellipses, a few lines over 999 bytes; tabbed.txt: long lines
(200 to 990 bytes) of fields of four bytes, each ended by a TAB, so that
a TAB comes every five bytes. Sizes in megabytes.

Usage: make-inputs.py DIR [MEGABYTES [mixed|log|accented|tabbed|both|all]]
"""
import random
import sys

WORDS = ("the of and to in is that for it as with was on be by this are at from "
         "or an have not which but all were when we there can more if out so "
         "printer page line file buffer margin header footer value index count "
         "struct int char return static const void unsigned size_t while else").split()


def mixed_line(rng):
    kind = rng.random()
    if kind < 0.45:  # source code: indented with tabs
        depth = rng.randint(0, 4)
        words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 9)))
        sep = "\t" if rng.random() < 0.1 else " "
        return "\t" * depth + words + sep + "/* " + rng.choice(WORDS) + " */"
    if kind < 0.95:  # manual text
        return " ".join(rng.choice(WORDS) for _ in range(rng.randint(0, 14)))
    if kind < 0.99995:
        return ""
    return "x" * rng.randint(1000, 3000)


# Letters of the accented prose: the accented ones are drawn three times in
# five. Some are in both printer sets, some in one, some in neither (their
# plain form or "?" is printed).
PLAIN = "etaoinshrdlucmfwypvbgk"
ACCENTED = ("éèêëàâäçôöûüùîïíóúñãõåæœßÉÀÇ" "øðþýÿčšžřěůłőűćńśźżğışă")
PUNCTUATION = (", ", ". ", "; ", " – ", " — ", "… ", " “", "” ", "’", " «", "» ")


def accented_line(rng):
    if rng.random() < 0.00005:
        return "é" * rng.randint(500, 1500)
    words = []
    for _ in range(rng.randint(0, 12)):
        word = "".join(rng.choice(ACCENTED) if rng.random() < 0.6 else rng.choice(PLAIN)
                       for _ in range(rng.randint(1, 9)))
        words.append(word + (rng.choice(PUNCTUATION) if rng.random() < 0.15 else " "))
    return "".join(words).rstrip(" ")


def write(path, megabytes, make_line, seed):
    rng = random.Random(seed)
    limit = megabytes * 1000 * 1000
    size = 0
    lines = 0
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        chunk = []
        while size < limit:
            line = make_line(rng)
            lines += 1
            if lines % 200 == 0 and make_line is mixed_line:
                line = "\f" + line
            line += "\n"
            size += len(line.encode("utf-8"))
            chunk.append(line)
            if len(chunk) >= 10000:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))


def log_line(rng):
    n = rng.randint(0, 99999)
    text = " ".join(rng.choice(WORDS) for _ in range(12))
    return ("2026-12-22 16:%02d:%02d.%03d [%5d] INFO  %s" %
            (n % 60, n % 59, n % 1000, n, text))[:79].ljust(79)


FIELD = "abcdefghijklmnopqrstuvwxyz0123456789"


def tabbed_line(rng):
    fields = rng.randint(40, 198)
    return "".join("".join(rng.choice(FIELD) for _ in range(4)) + "\t" for _ in range(fields))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    mb = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    which = sys.argv[3] if len(sys.argv) > 3 else "both"
    if which in ("both", "all", "mixed"):
        write(out + "/mixed.txt", mb, mixed_line, 1)
    if which in ("both", "all", "log"):
        write(out + "/log.txt", mb, log_line, 2)
    if which in ("all", "accented"):
        write(out + "/accented.txt", mb, accented_line, 3)
    if which in ("all", "tabbed"):
        write(out + "/tabbed.txt", mb, tabbed_line, 4)
