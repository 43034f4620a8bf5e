#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the benchmark inputs, the same bytes on every machine.

mixed.txt: source-like and manual-like text with tabs, form feeds and a few
lines over 999 bytes; log.txt: 80-column log lines; accented.txt: UTF-8
prose whose letters are mostly accented (three in five), with curly quotes,
dashes and ellipses, a few lines over 999 bytes; tabbed.txt: long lines
(200 to 990 bytes) of fields of four bytes, each ended by a TAB, so that
a TAB comes every five bytes; prose.txt: ordinary English prose in
paragraphs wrapped at 72 columns, real words with now and then one of
French or German origin (café, naïve, Zürich), apostrophes, quotes and
dashes as typeset (’ “ ” – — …). Sizes in megabytes.

Usage: make-inputs.py DIR [MEGABYTES [mixed|log|accented|tabbed|prose|both|all]]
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


# The prose's words: common English ones, and a few borrowed ones whose
# accents stay (about one word in sixty).
PROSE_WORDS = ("the of and to a in that it was he for on is with as his they at be "
               "this from have or by one had not but what all were when we there "
               "can an your which their said if do will each about how up out them "
               "then she many some so these would other into has more her two like "
               "him see time could no make than first been its who now people my "
               "made over did down only way find use may water long little very "
               "after words called just where most know get through back much go "
               "good new write our me man too any day same right look think also "
               "around another came come work three word must because does part "
               "even place well such here take why things help put years different "
               "away again off went old number great tell men say small every found "
               "still between name should home big give air line set own under read "
               "last never us left end along while might next sound below saw "
               "something thought both few those always looked show large often "
               "together asked house world going want school important until form "
               "food keep children feet land side without boy once animals life enough "
               "took sometimes four head above kind began almost live page got earth "
               "need far hand high year mother light parts country father let night "
               "following picture being study second eyes soon times story boys since "
               "white days ever paper hard near sentence better best across during "
               "today others however sure means knew try told young miles sun ways "
               "thing whole hear example heard several change answer room sea against "
               "top turned learn point city play toward five using himself usually").split()
BORROWED = ("café cafés naïve résumé façade déjà fiancée cliché crème brûlée "
            "Zürich Köln São Ångström jalapeño piñata doppelgänger über protégé "
            "soirée rôle élite coöperate Noël Beyoncé Montréal Bogotá").split()
CONTRACTIONS = ("it’s don’t isn’t wasn’t couldn’t we’re they’ve I’d you’ll "
                "children’s father’s world’s").split()


def prose_sentence(rng):
    words = []
    for _ in range(rng.randint(5, 24)):
        roll = rng.random()
        if roll < 0.017:
            words.append(rng.choice(BORROWED))
        elif roll < 0.04:
            words.append(rng.choice(CONTRACTIONS))
        else:
            words.append(rng.choice(PROSE_WORDS))
    words[0] = words[0][0].upper() + words[0][1:]
    if rng.random() < 0.12:  # a quoted phrase
        at = rng.randint(0, len(words) - 1)
        end = min(len(words) - 1, at + rng.randint(0, 3))
        words[at] = "“" + words[at]
        words[end] += "”"
    if rng.random() < 0.1:
        words.insert(rng.randint(1, len(words)), rng.choice(("—", "–")))
    elif rng.random() < 0.15:
        at = rng.randint(0, len(words) - 2)
        words[at] += ","
    text = " ".join(words)
    return text + rng.choice((".", ".", ".", ".", "?", "!", "…", ";"))


def prose_lines(seed):
    """Returns a function giving the prose a line at a time: paragraphs of
    sentences wrapped at 72 columns, a blank line between them."""
    rng = random.Random(seed)
    pending = []

    def next_line(_rng):
        if not pending:
            paragraph = " ".join(prose_sentence(rng) for _ in range(rng.randint(2, 9)))
            line = ""
            for word in paragraph.split(" "):
                if line and len(line) + 1 + len(word) > 72:
                    pending.append(line)
                    line = word
                else:
                    line = line + " " + word if line else word
            pending.append(line)
            pending.append("")
        return pending.pop(0)
    return next_line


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
    if which in ("all", "prose"):
        write(out + "/prose.txt", mb, prose_lines(5), 5)
