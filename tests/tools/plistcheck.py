#!/usr/bin/python3
"""Reads a property list the way other programs do (Python's plistlib) and
prints its top-level dictionary: one line "key<TAB>value" per key in sorted
order, the value's type first ("string:", "integer:", ...), with backslash,
tab and line feed escaped. Exit status 1 when the file is not a plist whose
top level is a dictionary."""
import plistlib
import sys


def esc(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main():
    if len(sys.argv) != 2:
        print("usage: plistcheck.py FILE", file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], "rb") as f:
            data = plistlib.load(f, fmt=plistlib.FMT_XML)
    except Exception as e:  # noqa: BLE001 - any failure is a bad file
        print("bad plist: %s" % e, file=sys.stderr)
        return 1
    if not isinstance(data, dict):
        print("top level is not a dict", file=sys.stderr)
        return 1
    for key in sorted(data):
        value = data[key]
        kind = type(value).__name__
        if kind == "str":
            kind = "string"
        print("%s\t%s:%s" % (esc(key), kind, esc(str(value))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
