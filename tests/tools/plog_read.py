#!/usr/bin/python3
"""Reads a scrambled diagnostic log of the exporter and prints it as text.

usage: plog_read.py LOGFILE [--key KEY]

The log keeps its lines: control bytes (0-31) and 127 are written as they
are, a tab as the byte 8. Every other byte b was replaced by
S[(index(b) + k) % 223], where S is the 223 byte values 32-126 and 128-255
in ascending order and k the key byte at the key position; the position
advances with each such byte over len(key) + 1 steps (the last step adds 0).
Each line is first decoded at the position the previous line left; when the
result does not begin like a line of the log, every key phase is tried.
The log ends at its first zero byte: a log that is still being written, or
whose writer was killed, is followed by zero bytes the file grows into.
"""
import sys

DEFAULT_KEY = b"Tarnwick Vantrel log key 7"
SET = bytes(list(range(32, 127)) + list(range(128, 256)))
INDEX = {b: i for i, b in enumerate(SET)}
PREFIXES = (b"\n", b"   ", b">> ", b"-- ", b"++ ", b"** ", b"***", b"---")


def looks_like_line(line):
    if line.startswith(PREFIXES):
        return True
    return line.startswith(b"\t\t") and b" " in line[2:]


def decode(raw, key, pos):
    out = bytearray()
    cycle = len(key) + 1
    for b in raw:
        if b == 8:
            out.append(9)
        elif b < 32 or b == 127:
            out.append(b)
        else:
            k = key[pos] if pos < len(key) else 0
            pos = (pos + 1) % cycle
            out.append(SET[(INDEX[b] - k) % len(SET)])
    return bytes(out), pos


def split_lines(data):
    lines, start, i = [], 0, 0
    while i < len(data):
        c = data[i]
        if c == 10 or c == 13:
            end = i
            i += 2 if (c == 13 and i + 1 < len(data) and data[i + 1] == 10) else 1
            lines.append(data[start:end] + b"\n")
            start = i
            continue
        i += 1
    if start < len(data):
        lines.append(data[start:])
    return lines


def read_log(data, key=DEFAULT_KEY):
    out, pos = [], 0
    for raw in split_lines(data):
        text, after = decode(raw, key, pos)
        if not looks_like_line(text):
            for phase in range(len(key) + 1):
                trial, p = decode(raw, key, phase)
                if looks_like_line(trial):
                    text, after = trial, p
                    break
        out.append(text)
        pos = after
    return b"".join(out)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    key = DEFAULT_KEY
    if len(argv) >= 4 and argv[2] == "--key":
        key = argv[3].encode("utf-8")
    with open(argv[1], "rb") as f:
        data = f.read().split(b"\0", 1)[0]
    sys.stdout.buffer.write(read_log(data, key))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
