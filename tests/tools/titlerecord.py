#!/usr/bin/python3
"""titlerecord.py: the Avid title records of an AAF file (or one record's bytes), read and checked.

Usage:
  titlerecord.py [--charset NAME] [--hex] FILE.aaf
  titlerecord.py [--charset NAME] [--hex] --raw FILE

An Avid title record is the data block of parameter AvidGraphicFXAttr
(1fdd2907-e48c-11d3-a078-006094eb75cb): a QuickDraw picture of version 2, big-endian, whose long
picture comments (opcode 0x00a1) carry the title. This reader knows only the picture format and
the comments' tagged items:
  picture size u16, frame rect (4 x i16), version opcode 0x0011 0x02ff, header opcode 0x0c00 and
  24 bytes, then long comments {kind u16, size u16, data, a pad byte after odd data} up to the
  end opcode 0x00ff, which must be the last two bytes.
  A comment's data: "AVID", version u16, then for kind 101 a text to its end; for kind 100 a name
  (u16 length, the bytes, a pad byte when odd) and tagged items {tag u16, length u16, data, a pad
  byte when odd} filling the comment exactly.
  TitlePage items: 4 the text rectangle (4 x i16), 0x3c the font (u32, then a Pascal string in
  256 bytes, u32).
  TitleText items: 4 the text rectangle, 5 the colour (red, green, blue as u16), 0x3b the text
  (u16 count L, the L bytes, a pad byte when odd, then a style run: face at byte 14, size u16 at
  16), 0x24 the justification (i16), 0x41 the characters (u16 count, then zero bytes).

The file's records are found through aafdump.py --json --all-bytes (beside this script): every
OperationGroup's ConstantValue of that parameter, in the order of the file's tree. For each
record the lines
  record N size=BYTES operation=NAME (AUID) inputs=I   (--raw: record 1 size=BYTES)
    page rect=T,L,B,R font='NAME'
    text bytes=L lines=N text='TEXT'              TEXT decoded with the charset (mac_roman),
                                                  non-printing characters as \\xNN, CR as \\r
    text rect=T,L,B,R colour=R,G,B
    style face=F size=S justification=J characters=C
    hex HEX                                       with --hex: the record's bytes
and one "error: ..." line per problem found. Exit status 0, 1 when a record is malformed or the
picture size does not match, 2 on bad usage.
"""

import json
import os
import subprocess
import sys

TITLE_PARAMETER = "1fdd2907-e48c-11d3-a078-006094eb75cb"


class Bad(Exception):
    pass


def u16(b, at):
    if at + 2 > len(b):
        raise Bad("a word at %d past the end (%d bytes)" % (at, len(b)))
    return (b[at] << 8) | b[at + 1]


def i16(b, at):
    v = u16(b, at)
    return v - 0x10000 if v & 0x8000 else v


def rect(b, at):
    return tuple(i16(b, at + 2 * i) for i in range(4))


def items(data, at, end):
    """The tagged items of a comment from at to end: (tag, data)."""
    found = []
    while at < end:
        tag, length = u16(data, at), u16(data, at + 2)
        at += 4
        if at + length > end:
            raise Bad("item 0x%02x of %d bytes runs past its comment" % (tag, length))
        found.append((tag, data[at:at + length]))
        at += length + (length & 1)
    if at != end:
        raise Bad("items end at %d, their comment at %d" % (at, end))
    return found


def comment(data):
    """A long comment's data: (kind text, name, items)."""
    if data[:4] != b"AVID":
        raise Bad("comment without AVID")
    version = u16(data, 4)
    if version != 1:
        raise Bad("comment version %d" % version)
    return data[6:]


def parse(b, charset):
    out = {}
    if len(b) < 14:
        raise Bad("picture of %d bytes" % len(b))
    out["size"] = u16(b, 0)
    if out["size"] != len(b) & 0xffff:
        raise Bad("picture size %d for %d bytes" % (out["size"], len(b)))
    if rect(b, 2) != (0, 0, 16, 16):
        raise Bad("frame %s" % (rect(b, 2),))
    if u16(b, 10) != 0x0011 or u16(b, 12) != 0x02ff:
        raise Bad("not a version 2 picture")
    at = 14
    comments = []
    while True:
        op = u16(b, at)
        at += 2
        if op == 0x00ff:
            if at != len(b):
                raise Bad("end opcode at %d of %d bytes" % (at - 2, len(b)))
            break
        if op == 0x0c00:
            at += 24
        elif op == 0x00a1:
            kind, size = u16(b, at), u16(b, at + 2)
            at += 4
            if at + size > len(b):
                raise Bad("comment %d of %d bytes past the end" % (kind, size))
            comments.append((kind, b[at:at + size]))
            at += size + (size & 1)
        else:
            raise Bad("opcode 0x%04x at %d" % (op, at - 2))
    if [k for k, _ in comments] != [101, 100, 100]:
        raise Bad("comments %s" % [k for k, _ in comments])
    machine = comment(comments[0][1])
    if machine != b"1 MAC MC":
        raise Bad("machine comment %r" % machine)
    named = {}
    for kind, data in comments[1:]:
        body = comment(data)
        n = u16(body, 0)
        name = body[2:2 + n].decode("ascii")
        start = 6 + 2 + n + (n & 1)
        named[name] = dict(items(data, start, len(data)))
    page, text = named.get("TitlePage"), named.get("TitleText")
    if page is None or text is None:
        raise Bad("comments %s" % sorted(named))
    out["page_rect"] = rect(page[4], 0)
    font = page[0x3c]
    if len(font) != 264:
        raise Bad("font item of %d bytes" % len(font))
    out["font"] = font[5:5 + font[4]].decode("mac_roman")
    out["text_rect"] = rect(text[4], 0)
    colour = text[5]
    out["colour"] = (u16(colour, 0), u16(colour, 2), u16(colour, 4))
    t = text[0x3b]
    count = u16(t, 0)
    pad = count & 1
    if len(t) != 2 + count + pad + 24:
        raise Bad("text item of %d bytes for %d characters" % (len(t), count))
    raw = t[2:2 + count]
    out["text_bytes"] = raw
    out["lines"] = raw.count(b"\r") + 1 if raw else 0
    style = t[2 + count + pad:]
    out["face"] = style[14]
    out["style_size"] = u16(style, 16)
    out["justification"] = i16(text[0x24], 0)
    chars = text[0x41]
    out["characters"] = u16(chars, 0)
    if out["characters"] != count or len(chars) != 2 + count + pad + 2 or any(chars[2:]):
        raise Bad("character item of %d bytes for %d characters" % (len(chars), count))
    try:
        out["text"] = raw.decode(charset)
    except (UnicodeDecodeError, LookupError) as exc:
        raise Bad("text not in %s: %s" % (charset, exc))
    return out


def shown(text):
    parts = []
    for ch in text:
        if ch == "\r":
            parts.append("\\r")
        elif ord(ch) < 32 or ch == "\\" or ch == "'":
            parts.append("\\x%02x" % ord(ch))
        else:
            parts.append(ch)
    return "".join(parts)


def report(number, b, charset, extra, show_hex, errors):
    print("record %d size=%d%s" % (number, len(b), extra))
    try:
        r = parse(b, charset)
    except Bad as exc:
        errors.append("record %d: %s" % (number, exc))
        return
    print("  page rect=%d,%d,%d,%d font=%r" % (r["page_rect"] + (r["font"],)))
    print("  text bytes=%d lines=%d text='%s'" % (len(r["text_bytes"]), r["lines"], shown(r["text"])))
    print("  text rect=%d,%d,%d,%d colour=%d,%d,%d" % (r["text_rect"] + r["colour"]))
    print("  style face=%d size=%d justification=%d characters=%d" % (r["face"], r["style_size"],
                                                                     r["justification"], r["characters"]))
    if show_hex:
        print("  hex " + b.hex())


def props(obj):
    return obj.get("properties", {}) if isinstance(obj, dict) else {}


def records_of(doc):
    """(bytes, operation name, input count) for every title record, in the tree's order."""
    found = []

    def walk(obj):
        if isinstance(obj, list):
            for x in obj:
                walk(x)
            return
        if not isinstance(obj, dict):
            return
        if obj.get("class") == "OperationGroup":
            p = props(obj)
            for parm in p.get("Parameters") or []:
                pp = props(parm)
                definition = pp.get("Definition")
                ref = definition.get("ref") if isinstance(definition, dict) else definition
                value = pp.get("Value")
                if parm.get("class") == "ConstantValue" and ref == TITLE_PARAMETER and isinstance(value, dict):
                    operation = p.get("Operation") or {}
                    found.append((bytes.fromhex(value.get("value") or ""),
                                  "%s (%s)" % (operation.get("target"), operation.get("ref")),
                                  len(p.get("InputSegments") or [])))
        for value in (props(obj).values() if "class" in obj else obj.values()):
            walk(value)

    walk(doc.get("root"))
    return found


def main(argv):
    args = argv[1:]
    charset, show_hex, raw = "mac_roman", False, False
    while args and args[0].startswith("--"):
        flag = args.pop(0)
        if flag == "--charset" and args:
            charset = args.pop(0)
        elif flag == "--hex":
            show_hex = True
        elif flag == "--raw":
            raw = True
        else:
            print(__doc__.strip().splitlines()[2], file=sys.stderr)
            return 2
    if len(args) != 1:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    errors = []
    if raw:
        with open(args[0], "rb") as f:
            report(1, f.read(), charset, "", show_hex, errors)
    else:
        dump = os.path.join(os.path.dirname(os.path.abspath(__file__)), "aafdump.py")
        out = subprocess.run([sys.executable, dump, "--json", "--all-bytes", args[0]], stdout=subprocess.PIPE)
        doc = json.loads(out.stdout.decode("utf-8"))
        for e in doc.get("errors") or []:
            errors.append("aafdump: " + e)
        for i, (b, operation, inputs) in enumerate(records_of(doc)):
            report(i + 1, b, charset, " operation=%s inputs=%d" % (operation, inputs), show_hex, errors)
    for e in errors:
        print("error: " + e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
