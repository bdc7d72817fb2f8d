#!/usr/bin/python3
"""aafdump.py: reads an AAF file (structured storage) and prints its object tree.

Usage:
  aafdump.py [--json] [--skip-meta] [--no-cfb-check] [--extract ESSENCE OUT]...
             [--extract-index ESSENCE OUT]... FILE

--extract writes the Data stream of an essence data object (ESSENCE: its number from 0 in the
content storage's EssenceData set, in index order, or its MobID as the dump prints it) to the file
OUT, byte for byte (python3-olefile, or the piecewise reader for large streams); --extract-index
writes its SampleIndex stream. The tree is still read and checked; a missing essence data or
stream is an error line.

Written from the AAF stored-format facts alone; it shares no code with any writer. The compound
file is opened with Debian's python3-olefile (and checked by cfbcheck.py beside this script,
which also reads large streams in pieces); every "properties" stream is decoded, strong
references (singletons, vectors and sets with their index streams) are followed into their
storages, weak references (singletons, vectors, sets) are resolved through the "referenced
properties" stream of the root, data streams are reported as size and SHA-256.

Class, property and type names come from the file's own MetaDictionary merged over the built-in
model in aafdump-model.json (generated from the AAF model facts by gen-aafdump-model.py);
properties with dynamic ids (0x8000 and up) are known only through the file's MetaDictionary.

The file is rejected (error lines, exit status 1), not guessed at, when: the compound file fails
cfbcheck's checks; the header class id is not the AAF signature of its sector size; the root
storage's class id is not the root class; a "properties" stream has another byte order than 'L',
another version than 32, lengths that do not add up, a repeated or unknown property id, a
property its class does not have, a stored form that its type does not allow; a value has the
wrong size or does not decode (strings without their terminator, enumeration values outside the
type, indirect values of unknown type); a storage or stream named by a property is missing or
has another name than the property's mangled name; an index stream is malformed (sizes, free
keys, reference counts other than 1, set keys that differ from the element's key property,
duplicate keys); a child storage's class id is unknown, abstract or not of the referenced class;
a required property is missing; a weak reference's tag, key size or target path is wrong or its
target is not in the target set (a built-in class, type or property counts as present for
MetaDictionary targets); an entry of the compound file is referenced by no property.

Text output (stable; properties in ascending pid order, collection elements in index order):
  Root                                   the root object, its class name
    MetaDictionary: MetaDictionary       a strong reference: property name, then the class name
      ClassDefinitions: set of 2 (key 0x0005)
        [0]: ClassDefinition             elements numbered from 0 in index order
          Name: "Mob"                    strings quoted, non-ASCII and controls as \\uXXXX
          ParentClass: -> 0d010101-0101-0100-060e-2b3402060101 (InterchangeObject)
    Header: Header
      ByteOrder: 18761                   integers in decimal
      LastModified: 2026-12-18 21:54:52.00
      Version: 1.1                       VersionType major.minor
      EditRate: 25/1                     Rational
      MobID: mobid:060a2b340101010101010f00.13.000000.<material as AUID text>
      DataDefinition: -> 01030202-0200-0000-060e-2b3404010101 (DataDef_Sound)
      Value: aafInt32 7                  indirect: type name, then the value
      Data: stream Data-2702 size=1234 sha256=<hex> byteorder=0x55
      Summary: bytes(44) 52494646...     UInt8 arrays as hex (up to 256 bytes, else sha256)
      Flags: [1, 2, 3]                   other arrays and sets
      Kind: HardwareFlag_On (1)          enumerations: element name and value
      Usage: Usage_TopLevel              extendible enumerations: name when known, else the AUID
  error: <text>                          after the tree, one line per problem
A weak reference target is named by its Name property when it has one, else by the built-in name
of its id. AUIDs that name a known definition, class or type are followed by "(Name)".

JSON output (--json): {"file": {"sector_size", "major"}, "referenced_properties": [[pid, ...]],
"root": OBJECT, "errors": [...]}, where OBJECT = {"class": name, "class_id": auid, "storage":
path, "properties": {name: VALUE}} and VALUE is a number, a string (AUIDs, MobIDs, timestamps,
strings), a list (arrays, vectors and sets), an object (records as {field: VALUE}; references as
OBJECT; weak references as {"ref": key text, "target": name or null}; streams as {"stream":
name, "size": n, "sha256": hex, "byte_order": n}; indirect as {"type": name, "value": VALUE};
rationals as [numerator, denominator]; VersionType as [major, minor]).

--skip-meta leaves the MetaDictionary's contents out of the text output (still read and checked).
--all-bytes gives UInt8 arrays of any length as hex.
Exit status: 0 when the file was read without a problem, 1 otherwise, 2 on bad usage.
"""

import argparse
import hashlib
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cfbcheck  # noqa: E402  (the structural checks and the piecewise stream reader)

ROOT_CLASS = "b3b398a5-1c90-11d4-8053-080036210804"
SIGNATURES = {512: "42464141-000d-4d4f-060e-2b34010101ff",
              4096: "0d010201-0200-0000-060e-2b3403020101"}
AUID_TYPE = "01030100-0000-0000-060e-2b3401040101"
MOBID_TYPE = "01030200-0000-0000-060e-2b3401040101"
RATIONAL_TYPE = "03010100-0000-0000-060e-2b3401040101"
TIMESTAMP_TYPE = "03010700-0000-0000-060e-2b3401040101"
VERSION_TYPE = "03010300-0000-0000-060e-2b3401040101"
STRING_ARRAY_TYPE = "04010500-0000-0000-060e-2b3401040101"
UINT8_TYPE = "01010100-0000-0000-060e-2b3401040101"
PARAMETERS_PROPERTY = "06010104-060a-0000-060e-2b3401010102"  # OperationGroup::Parameters
PARAMETER_DEFINITION_PID = 0x4c01                            # Parameter::Definition
OBJCLASS_PID = 0x0101
BIG_STREAM = 16 << 20

# Meta classes and the pids of their properties.
CLASSDEF = "0d010101-0201-0000-060e-2b3402060101"
TYPEDEF_CLASSES = {
    "0d010101-0204-0000-060e-2b3402060101": "integer",
    "0d010101-0205-0000-060e-2b3402060101": "strong_ref",
    "0d010101-0206-0000-060e-2b3402060101": "weak_ref",
    "0d010101-0207-0000-060e-2b3402060101": "enum",
    "0d010101-0208-0000-060e-2b3402060101": "fixed_array",
    "0d010101-0209-0000-060e-2b3402060101": "variable_array",
    "0d010101-020a-0000-060e-2b3402060101": "set",
    "0d010101-020b-0000-060e-2b3402060101": "string",
    "0d010101-020c-0000-060e-2b3402060101": "stream",
    "0d010101-020d-0000-060e-2b3402060101": "record",
    "0d010101-020e-0000-060e-2b3402060101": "rename",
    "0d010101-0220-0000-060e-2b3402060101": "extendible_enum",
    "0d010101-0221-0000-060e-2b3402060101": "indirect",
    "0d010101-0222-0000-060e-2b3402060101": "opaque",
    "0d010101-0223-0000-060e-2b3402060101": "character",
    "0e040101-0000-0000-060e-2b3402060101": "generic_character",
}


class Malformed(Exception):
    pass


def auid_text(b):
    return cfbcheck.guid_text(b)


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def utf16z(b, what):
    """A UTF-16LE string with exactly one NUL terminator at its end."""
    if len(b) < 2 or len(b) % 2:
        raise Malformed("%s: string of %d bytes" % (what, len(b)))
    units = struct.unpack("<%dH" % (len(b) // 2), b)
    if units[-1] != 0:
        raise Malformed("%s: string without its terminator" % what)
    if 0 in units[:-1]:
        raise Malformed("%s: string with a NUL inside" % what)
    try:
        return b[:-2].decode("utf-16-le")
    except UnicodeDecodeError:
        raise Malformed("%s: string is not valid UTF-16" % what)


def quote(s):
    out = '"'
    for ch in s:
        c = ord(ch)
        if ch in '"\\':
            out += "\\" + ch
        elif 0x20 <= c < 0x7F:
            out += ch
        elif c > 0xFFFF:
            c -= 0x10000
            out += "\\u%04x\\u%04x" % (0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF))
        else:
            out += "\\u%04x" % c
    return out + '"'


def squeeze(name, n):
    if len(name) <= n:
        return name
    return name[:n // 2] + "-" + name[len(name) - (n - n // 2 - 1):]


def mangle(name, pid, budget):
    hexpid = "%x" % pid
    return squeeze(name, budget - len(hexpid) - 2) + "-" + hexpid


class Model:
    """Classes, properties and types: the built-in table, then the file's MetaDictionary."""

    def __init__(self, path):
        data = json.load(open(path))
        self.classes = {a: dict(c) for a, c in data["classes"].items()}
        self.props = {a: dict(p) for a, p in data["properties"].items()}
        self.types = {a: dict(t) for a, t in data["types"].items()}
        self.names = dict(data["definitions"])
        self.builtin_classes = set(self.classes)
        self.builtin_types = set(self.types)
        self.builtin_props = set(self.props)
        self.reindex()

    def reindex(self):
        self.by_pid = {}
        for a, p in self.props.items():
            if p.get("pid") is not None:
                self.by_pid[p["pid"]] = a
        self.class_props = {a: set() for a in self.classes}
        for a, p in self.props.items():
            if p["owner"] in self.class_props:
                self.class_props[p["owner"]].add(a)

    def name_of(self, auid):
        for table in (self.names, self.classes, self.types, self.props):
            if auid in table:
                return table[auid] if table is self.names else table[auid]["name"]
        return None

    def ancestors(self, cls):
        out = []
        seen = set()
        while cls and cls not in seen and cls in self.classes:
            seen.add(cls)
            out.append(cls)
            parent = self.classes[cls].get("parent")
            cls = parent if parent != cls else None
        return out

    def is_a(self, cls, target):
        return target in self.ancestors(cls)

    def all_props(self, cls):
        out = set()
        for c in self.ancestors(cls):
            out |= self.class_props.get(c, set())
        return out

    def resolve(self, tauid):
        """Follows renames; returns the type dict."""
        seen = set()
        t = self.types.get(tauid)
        while t is not None and t["kind"] == "rename":
            if tauid in seen:
                raise Malformed("rename cycle at type %s" % tauid)
            seen.add(tauid)
            tauid = t.get("renamed_type")
            t = self.types.get(tauid)
        if t is None:
            raise Malformed("unknown type %s" % tauid)
        return tauid, t

    def fixed_size(self, tauid, depth=0):
        if depth > 20:
            raise Malformed("type nesting too deep at %s" % tauid)
        tauid, t = self.resolve(tauid)
        k = t["kind"]
        if k == "integer":
            return t["size"]
        if k == "enum":
            return self.fixed_size(t["element_type"], depth + 1)
        if k == "extendible_enum":
            return 16
        if k == "character":
            return 2
        if k == "generic_character":
            return t.get("size", 1)
        if k == "record":
            total = 0
            for _, ft in t["fields"]:
                s = self.fixed_size(ft, depth + 1)
                if s is None:
                    return None
                total += s
            return total
        if k == "fixed_array":
            s = self.fixed_size(t["element_type"], depth + 1)
            return None if s is None else s * t["count"]
        return None

    def stored_form(self, pauid):
        if pauid == PARAMETERS_PROPERTY:
            return 0x3A
        tauid, t = self.resolve(self.props[pauid]["type"])
        k = t["kind"]
        if k == "strong_ref":
            return 0x22
        if k == "weak_ref":
            return 0x02
        if k == "stream":
            return 0x42
        if k in ("variable_array", "set"):
            _, e = self.resolve(t["element_type"])
            if e["kind"] == "strong_ref":
                return 0x32 if k == "variable_array" else 0x3A
            if e["kind"] == "weak_ref":
                return 0x12 if k == "variable_array" else 0x1A
        return 0x82

    # ---- values -------------------------------------------------------------------------
    def decode(self, tauid, b, what, depth=0):
        """Decodes a whole value; returns (text, json)."""
        if depth > 20:
            raise Malformed("%s: type nesting too deep" % what)
        orig = tauid
        tauid, t = self.resolve(tauid)
        k = t["kind"]
        size = self.fixed_size(tauid)
        if size is not None and len(b) != size:
            raise Malformed("%s: %d bytes for %s, which takes %d" % (what, len(b), t["name"], size))
        if tauid == AUID_TYPE or orig == AUID_TYPE:
            a = auid_text(b)
            n = self.name_of(a)
            return (a + (" (%s)" % n if n else "")), a
        if tauid == MOBID_TYPE:
            s = "mobid:%s.%02x.%s.%s" % (b[:12].hex(), b[12], b[13:16].hex(), auid_text(b[16:32]))
            return s, s
        if tauid == RATIONAL_TYPE:
            n, d = struct.unpack("<ii", b)
            return "%d/%d" % (n, d), [n, d]
        if tauid == TIMESTAMP_TYPE:
            y, mo, d, h, mi, s, f = struct.unpack("<hBBBBBB", b)
            txt = "%04d-%02d-%02d %02d:%02d:%02d.%02d" % (y, mo, d, h, mi, s, f)
            return txt, txt
        if tauid == VERSION_TYPE:
            ma, mi = struct.unpack("<bb", b)
            return "%d.%d" % (ma, mi), [ma, mi]
        if k == "integer":
            v = int.from_bytes(b, "little", signed=bool(t["signed"]))
            return str(v), v
        if k == "enum":
            et, e = self.resolve(t["element_type"])
            v = int.from_bytes(b, "little", signed=bool(e.get("signed")))
            for name, value in t.get("elements", []):
                if value == v:
                    return "%s (%d)" % (name, v), name
            raise Malformed("%s: value %d is not an element of %s" % (what, v, t["name"]))
        if k == "extendible_enum":
            a = auid_text(b)
            for name, value in t.get("elements", []):
                if value == a:
                    return name, name
            n = self.name_of(a)
            return (a + (" (%s)" % n if n else "")), a
        if k == "character":
            c = u16(b, 0)
            return quote(chr(c)), chr(c)
        if k == "generic_character":
            return quote(b.decode("latin-1")), b.decode("latin-1")
        if k == "record":
            parts, js, at = [], {}, 0
            for fname, ft in t["fields"]:
                n = self.fixed_size(ft)
                txt, j = self.decode(ft, b[at:at + n], what + "." + fname, depth + 1)
                parts.append("%s: %s" % (fname, txt))
                js[fname] = j
                at += n
            return "{" + ", ".join(parts) + "}", js
        if k == "string":
            en = self.fixed_size(t["element_type"])
            if en == 2:
                s = utf16z(b, what)
            else:
                if not b or b[-1] != 0 or 0 in b[:-1]:
                    raise Malformed("%s: 8-bit string without its terminator" % what)
                s = b[:-1].decode("latin-1")
            return quote(s), s
        if tauid == STRING_ARRAY_TYPE:
            if not b:
                return "[]", []
            if len(b) % 2 or u16(b, len(b) - 2) != 0:
                raise Malformed("%s: string array without its last terminator" % what)
            units = struct.unpack("<%dH" % (len(b) // 2), b)
            out, cur = [], []
            for c in units:
                if c == 0:
                    out.append(struct.pack("<%dH" % len(cur), *cur).decode("utf-16-le", "strict"))
                    cur = []
                else:
                    cur.append(c)
            return "[" + ", ".join(quote(s) for s in out) + "]", out
        if k in ("fixed_array", "variable_array", "set"):
            et = t["element_type"]
            en = self.fixed_size(et)
            if en is None or en == 0:
                raise Malformed("%s: array of variable-size elements (%s)" % (what, t["name"]))
            if len(b) % en:
                raise Malformed("%s: %d bytes are not whole %s elements" % (what, len(b), t["name"]))
            if self.resolve(et)[0] == UINT8_TYPE:
                if len(b) <= 256 or getattr(self, "all_bytes", False):
                    return "bytes(%d) %s" % (len(b), b.hex()), b.hex()
                h = hashlib.sha256(b).hexdigest()
                return "bytes(%d) sha256=%s" % (len(b), h), {"size": len(b), "sha256": h}
            items = [self.decode(et, b[i:i + en], "%s[%d]" % (what, i // en), depth + 1)
                     for i in range(0, len(b), en)]
            return "[" + ", ".join(x[0] for x in items) + "]", [x[1] for x in items]
        if k in ("indirect", "opaque"):
            if len(b) < 17:
                raise Malformed("%s: indirect value of %d bytes" % (what, len(b)))
            if b[0] != 0x4C:
                raise Malformed("%s: indirect value with byte order %#x" % (what, b[0]))
            vt = auid_text(b[1:17])
            if vt not in self.types:
                if k == "opaque":
                    return "opaque %s %s" % (vt, b[17:].hex()), {"type": vt, "value": b[17:].hex()}
                raise Malformed("%s: indirect value of unknown type %s" % (what, vt))
            if self.resolve(vt)[1]["kind"] in ("indirect", "opaque", "strong_ref", "weak_ref", "stream"):
                raise Malformed("%s: indirect value of type %s" % (what, self.types[vt]["name"]))
            txt, j = self.decode(vt, b[17:], what, depth + 1)
            return "%s %s" % (self.types[vt]["name"], txt), {"type": self.types[vt]["name"], "value": j}
        raise Malformed("%s: a %s value cannot be stored as data" % (what, k))


class Obj:
    def __init__(self, path, cls):
        self.path = path      # tuple of storage names from the root
        self.cls = cls
        self.props = {}       # pid -> (property auid, value)
        self.raw = {}         # pid -> (stored form, stored bytes)


class Weak:
    def __init__(self, tag, key_pid, key, pauid, what):
        self.tag, self.key_pid, self.key, self.pauid, self.what = tag, key_pid, key, pauid, what
        self.target = None    # the target Obj, or the built-in name
        self.builtin = None


class Coll:
    def __init__(self, kind, name, items, key_pid=None):
        self.kind, self.name, self.items, self.key_pid = kind, name, items, key_pid


class Stream:
    def __init__(self, name, size, sha256, byte_order, path=None):
        self.name, self.size, self.sha256, self.byte_order = name, size, sha256, byte_order
        self.path = path      # the stream's entry path in the compound file


def _fast_duplicate_check(olefile):
    """olefile checks each stream's first sector against a list of those before it, which is
    quadratic in a file of many thousand streams: the same check, with the same defect, through a
    set kept beside that list."""
    cls = olefile.OleFileIO
    if getattr(cls, "_aafdump_fast_check", False):
        return
    skipped = (olefile.DIFSECT, olefile.FATSECT, olefile.ENDOFCHAIN, olefile.FREESECT)

    def check(self, first_sect, minifat=False):
        if minifat:
            used, key = self._used_streams_minifat, "_aafdump_seen_minifat"
        else:
            if first_sect in skipped:
                return
            used, key = self._used_streams_fat, "_aafdump_seen_fat"
        pair = self.__dict__.get(key)
        if pair is None or pair[0] is not used:  # olefile starts a new list when it opens a file
            pair = (used, set(used))
            self.__dict__[key] = pair
        if first_sect in pair[1]:
            self._raise_defect(olefile.DEFECT_INCORRECT, "Stream referenced twice")
        else:
            used.append(first_sect)
            pair[1].add(first_sect)

    cls._check_duplicate_stream = check
    cls._aafdump_fast_check = True


class Reader:
    def __init__(self, path, model, cfb_check=True):
        self.path = path
        self.model = model
        self.errors = []
        self.used = set()
        self.weaks = []
        import olefile
        self.checker = cfbcheck.Checker(path, False)
        self.checker.run(False)
        if cfb_check:
            for p in self.checker.problems:
                self.errors.append("cfb: " + p)
        self.ok_cfb = hasattr(self.checker, "dir")
        self.by_path = {}
        if self.ok_cfb:
            for e in self.checker.entries:
                self.by_path[tuple(e["path"].split("/"))] = e
        self.entries = {}
        _fast_duplicate_check(olefile)
        try:
            self.ole = olefile.OleFileIO(path)
        except Exception as exc:  # olefile raises several kinds on broken files
            self.ole = None
            self.errors.append("olefile cannot open the file: %s" % exc)
            return
        # olefile finds a path by walking each storage's children in a list; a storage with
        # thousands of elements makes that quadratic, so entries are found through this map.
        self.ole_entry = {}

        def walk(entry, prefix):
            for kid in entry.kids:
                p = prefix + (kid.name,)
                self.ole_entry[p] = kid
                self.entries[p] = kid.entry_type
                if kid.entry_type == 1:
                    walk(kid, p)
        walk(self.ole.root, ())

    def error(self, text):
        self.errors.append(text)

    def clsid(self, path):
        c = self.ole_entry[path].clsid if path else self.ole.root.clsid
        return c.lower() if c else None

    def open_ole(self, path):
        """olefile's stream at path (what openstream gives, without its path search)."""
        e = self.ole_entry[path]
        return self.ole._open(e.isectStart, e.size)

    def stream(self, path):
        if self.entries.get(path) != 2:
            raise Malformed("missing stream %s" % "/".join(path))
        self.used.add(path)
        return self.open_ole(path).read()

    def stream_digest(self, path):
        if self.entries.get(path) != 2:
            raise Malformed("missing stream %s" % "/".join(path))
        self.used.add(path)
        size = self.ole_entry[path].size
        h = hashlib.sha256()
        e = self.by_path.get(path)
        if size > BIG_STREAM and e is not None:
            self.checker.stream_bytes(e, h.update)
        else:
            h.update(self.open_ole(path).read())
        return size, h.hexdigest()

    def copy_stream(self, path, out):
        """Writes the bytes of the stream at path to the open binary file out, piece by piece."""
        size = self.ole_entry[path].size
        e = self.by_path.get(path)
        if size > BIG_STREAM and e is not None:
            self.checker.stream_bytes(e, out.write)
            return
        s = self.open_ole(path)
        while True:
            b = s.read(1 << 20)
            if not b:
                break
            out.write(b)

    # ---- objects ------------------------------------------------------------------------
    def read_object(self, path, expect_class=None, depth=0):
        if depth > 100:
            raise Malformed("object tree deeper than 100 at %s" % "/".join(path))
        where = "/".join(path) or "/"
        if path and self.entries.get(path) != 1:
            raise Malformed("missing storage %s" % where)
        self.used.add(path)
        cls = self.clsid(path)
        if not path:
            if cls != ROOT_CLASS:
                raise Malformed("root storage has class id %s, not the root class" % cls)
        elif cls is None or cls not in self.model.classes:
            raise Malformed("%s: unknown class id %s" % (where, cls))
        elif not self.model.classes[cls]["concrete"]:
            self.error("%s: class %s is abstract" % (where, self.model.classes[cls]["name"]))
        if expect_class and cls and not self.model.is_a(cls, expect_class):
            self.error("%s: class %s is not a %s" % (where, self.model.classes[cls]["name"],
                                                    self.model.name_of(expect_class)))
        obj = Obj(path, cls)
        b = self.stream(path + ("properties",))
        if len(b) < 4:
            raise Malformed("%s: properties stream of %d bytes" % (where, len(b)))
        if b[0] != 0x4C:
            raise Malformed("%s: properties byte order %#x, not 'L'" % (where, b[0]))
        if b[1] != 0x20:
            raise Malformed("%s: properties version %d, not 32" % (where, b[1]))
        n = u16(b, 2)
        head = 4 + 6 * n
        if len(b) < head:
            raise Malformed("%s: properties index cut short" % where)
        entries = [struct.unpack_from("<HHH", b, 4 + 6 * i) for i in range(n)]
        if head + sum(e[2] for e in entries) != len(b):
            raise Malformed("%s: property lengths add up to %d, stream holds %d"
                            % (where, sum(e[2] for e in entries), len(b) - head))
        allowed = self.model.all_props(cls)
        at = head
        for pid, form, length in entries:
            value = b[at:at + length]
            at += length
            pwhere = "%s: property %#06x" % (where, pid)
            if pid in obj.raw:
                raise Malformed("%s appears twice" % pwhere)
            obj.raw[pid] = (form, value)
            pa = self.model.by_pid.get(pid)
            if pa is None:
                raise Malformed("%s is not defined (dynamic ids need the file's MetaDictionary)" % pwhere)
            pdef = self.model.props[pa]
            pwhere = "%s: %s" % (where, pdef["name"])
            if pa not in allowed:
                self.error("%s is not a property of %s" % (pwhere, self.model.name_of(cls)))
            want = self.model.stored_form(pa)
            if form != want:
                raise Malformed("%s stored as %#04x, its type needs %#04x" % (pwhere, form, want))
            obj.props[pid] = (pa, self.read_value(obj, pa, form, value, pwhere, depth))
        for pa in allowed:
            p = self.model.props[pa]
            if not p["optional"] and p.get("pid") not in obj.props and p.get("pid") != OBJCLASS_PID:
                self.error("%s: required property %s is missing" % (where, p["name"]))
        return obj

    def read_value(self, obj, pa, form, value, what, depth):
        pdef = self.model.props[pa]
        pid = pdef["pid"]
        tauid, t = self.model.resolve(pdef["type"])
        if form == 0x82:
            return self.model.decode(pdef["type"], value, what)
        if form == 0x02:
            return self.weak(value, pa, what)
        name = utf16z(value[1:] if form == 0x42 else value, what)
        budget = 32 if form in (0x22, 0x42) else 22
        expect = mangle(pdef["name"], pid, budget)
        if name != expect and not (form == 0x12 and name == mangle(pdef["name"], pid, 32)):
            self.error("%s is stored under %r, its mangled name is %r" % (what, name, expect))
        if form == 0x42:
            if value[0] not in (0x4C, 0x42, 0x55):
                raise Malformed("%s: data stream byte order %#x" % (what, value[0]))
            size, digest = self.stream_digest(obj.path + (name,))
            return Stream(name, size, digest, value[0], obj.path + (name,))
        if form == 0x22:
            return self.read_object(obj.path + (name,), t.get("target_class"), depth + 1)
        _, et = self.model.resolve(t["element_type"])
        index = self.stream(obj.path + (name + " index",))
        if form == 0x32:
            if len(index) < 12:
                raise Malformed("%s: vector index of %d bytes" % (what, len(index)))
            count, first_free, last_free = struct.unpack_from("<III", index, 0)
            if len(index) != 12 + 4 * count:
                raise Malformed("%s: vector index of %d bytes for %d elements" % (what, len(index), count))
            if last_free != 0xFFFFFFFF:
                self.error("%s: vector index last free key %#x" % (what, last_free))
            keys = struct.unpack_from("<%dI" % count, index, 12)
            if len(set(keys)) != len(keys):
                raise Malformed("%s: vector index repeats a local key" % what)
            if any(k >= first_free for k in keys):
                self.error("%s: a local key is not below the first free key %d" % (what, first_free))
            items = [self.read_object(obj.path + ("%s{%x}" % (name, k),), et.get("target_class"), depth + 1)
                     for k in keys]
            return Coll("vector", name, items)
        if form == 0x3A:
            if len(index) < 15:
                raise Malformed("%s: set index of %d bytes" % (what, len(index)))
            count, first_free, last_free, key_pid, key_size = struct.unpack_from("<IIIHB", index, 0)
            if key_size not in (16, 32):
                raise Malformed("%s: set key size %d" % (what, key_size))
            if len(index) != 15 + count * (8 + key_size):
                raise Malformed("%s: set index of %d bytes for %d elements" % (what, len(index), count))
            if last_free != 0xFFFFFFFF:
                self.error("%s: set index last free key %#x" % (what, last_free))
            items, seen_keys, seen_local = [], set(), set()
            for i in range(count):
                at = 15 + i * (8 + key_size)
                local, refs = struct.unpack_from("<II", index, at)
                key = index[at + 8:at + 8 + key_size]
                if refs != 1:
                    self.error("%s: element %d has reference count %d, not 1" % (what, i, refs))
                if key in seen_keys:
                    raise Malformed("%s: key %s appears twice" % (what, key.hex()))
                if local in seen_local:
                    raise Malformed("%s: local key %d appears twice" % (what, local))
                if local >= first_free:
                    self.error("%s: local key %d is not below the first free key %d" % (what, local, first_free))
                seen_keys.add(key)
                seen_local.add(local)
                el = self.read_object(obj.path + ("%s{%x}" % (name, local),), et.get("target_class"), depth + 1)
                own = PARAMETER_DEFINITION_PID if pa == PARAMETERS_PROPERTY else key_pid
                kp = el.props.get(own)
                raw = self.raw_data(el, own)
                if kp is None or raw != key:
                    self.error("%s: element %d key %s differs from its property %#06x"
                               % (what, i, key.hex(), own))
                items.append(el)
            return Coll("set", name, items, key_pid)
        if form in (0x12, 0x1A):
            if len(index) < 9:
                raise Malformed("%s: weak index of %d bytes" % (what, len(index)))
            count, tag, key_pid, key_size = struct.unpack_from("<IHHB", index, 0)
            if key_size not in (16, 32):
                raise Malformed("%s: weak key size %d" % (what, key_size))
            if len(index) != 9 + count * key_size:
                raise Malformed("%s: weak index of %d bytes for %d keys" % (what, len(index), count))
            items = []
            for i in range(count):
                key = index[9 + i * key_size:9 + (i + 1) * key_size]
                w = Weak(tag, key_pid, key, pa, "%s[%d]" % (what, i))
                w.type = t["element_type"]
                self.weaks.append(w)
                items.append(w)
            return Coll("weak vector" if form == 0x12 else "weak set", name, items, key_pid)
        raise Malformed("%s: stored form %#x" % (what, form))

    def raw_data(self, obj, pid):
        """The stored bytes of a data property."""
        form, value = obj.raw.get(pid, (None, None))
        return value if form == 0x82 else None

    def weak(self, value, pa, what):
        if len(value) < 5:
            raise Malformed("%s: weak reference of %d bytes" % (what, len(value)))
        tag, key_pid, key_size = struct.unpack_from("<HHB", value, 0)
        if key_size not in (16, 32) or len(value) != 5 + key_size:
            raise Malformed("%s: weak reference with key size %d in %d bytes" % (what, key_size, len(value)))
        w = Weak(tag, key_pid, value[5:], pa, what)
        w.type = self.model.props[pa]["type"]
        self.weaks.append(w)
        return w

    # ---- referenced properties and weak references ----------------------------------------
    def referenced_properties(self):
        path = ("referenced properties",)
        if self.entries.get(path) != 2:
            return None
        b = self.stream(path)
        if len(b) < 7 or b[0] != 0x4C:
            raise Malformed("referenced properties: bad header")
        count, pids = struct.unpack_from("<HI", b, 1)
        if len(b) != 7 + 2 * pids:
            raise Malformed("referenced properties: %d bytes for %d pids" % (len(b), pids))
        vals = struct.unpack_from("<%dH" % pids, b, 7)
        paths, cur = [], []
        for v in vals:
            if v == 0:
                if not cur:
                    raise Malformed("referenced properties: empty path")
                paths.append(cur)
                cur = []
            else:
                cur.append(v)
        if cur or len(paths) != count:
            raise Malformed("referenced properties: %d paths, header says %d" % (len(paths), count))
        return paths

    def targets(self, root, pids):
        objs = [root]
        for pid in pids:
            nxt = []
            for o in objs:
                if pid not in o.props:
                    continue
                v = o.props[pid][1]
                if isinstance(v, Obj):
                    nxt.append(v)
                elif isinstance(v, Coll) and v.kind in ("vector", "set"):
                    nxt.extend(v.items)
            objs = nxt
        return objs

    def resolve_weaks(self, root, paths):
        cache = {}
        for w in self.weaks:
            if paths is None or w.tag >= len(paths):
                self.error("%s: tag %d is not in the referenced properties" % (w.what, w.tag))
                continue
            path = paths[w.tag]
            _, t = self.model.resolve(w.type)
            want = t.get("target_set_pid_path")
            if want and list(want) != list(path):
                self.error("%s: tag %d names path %s, the type's target set is %s"
                           % (w.what, w.tag, ["%#06x" % p for p in path], ["%#06x" % p for p in want]))
            key_path = tuple(path) + (w.key_pid,)
            if key_path not in cache:
                table = {}
                for o in self.targets(root, path):
                    raw = self.raw_data(o, w.key_pid)
                    if raw is not None:
                        table[raw] = o
                cache[key_path] = table
            o = cache[key_path].get(w.key)
            if o is not None:
                w.target = o
                continue
            a = auid_text(w.key) if len(w.key) == 16 else None
            if path and path[0] == 0x0001 and a and (a in self.model.builtin_classes or
                                                     a in self.model.builtin_types or
                                                     a in self.model.builtin_props):
                w.builtin = self.model.name_of(a)
                continue
            self.error("%s: target %s is not in its target set" % (w.what, a or w.key.hex()))

    # ---- MetaDictionary ---------------------------------------------------------------------
    def merge_meta(self, meta):
        """Adds the file's class, property and type definitions to the model."""
        m = self.model

        def data(o, pid):
            return o.props[pid][1] if pid in o.props else None

        def text(o, pid):
            v = data(o, pid)
            return v[1] if isinstance(v, tuple) else None

        def weak_key(o, pid):
            v = data(o, pid)
            return auid_text(v.key) if isinstance(v, Weak) and len(v.key) == 16 else None

        for pid, kind in ((0x0003, "classes"), (0x0004, "types")):
            coll = data(meta, pid)
            if not isinstance(coll, Coll):
                continue
            for o in coll.items:
                ident = text(o, 0x0005)
                name = text(o, 0x0006)
                if ident is None:
                    continue
                if kind == "classes":
                    parent = weak_key(o, 0x0008)
                    concrete = text(o, 0x000a)
                    c = m.classes.setdefault(ident, {"name": name, "parent": parent, "concrete": True})
                    if ident not in m.builtin_classes:
                        c.update(name=name, parent=parent if parent != ident else None,
                                 concrete=concrete == "True")
                    props = data(o, 0x0009)
                    for p in (props.items if isinstance(props, Coll) else []):
                        pident = text(p, 0x0005)
                        ppid = text(p, 0x000d)
                        if pident is None or ppid is None:
                            continue
                        old = m.by_pid.get(ppid)
                        known = m.props.get(pident, {}).get("pid")
                        if known is not None and known != ppid:
                            self.error("MetaDictionary: property %s has pid %#06x, not %#06x"
                                       % (m.props[pident]["name"], ppid, known))
                            continue
                        if old is not None and old != pident:
                            self.error("MetaDictionary: pid %#06x is given to %s and %s"
                                       % (ppid, m.props[old]["name"], text(p, 0x0006)))
                            continue
                        entry = m.props.setdefault(pident, {})
                        # A property of the format's own model keeps the model's type: a writer's
                        # MetaDictionary may give a StringArray as a String (Media Composer does
                        # for MemberNames).
                        ptype = entry.get("type") if pident in m.builtin_props else None
                        entry.update(name=text(p, 0x0006) or entry.get("name"), pid=ppid, owner=ident,
                                     type=ptype or text(p, 0x000b) or entry.get("type"),
                                     optional=text(p, 0x000c) == "True",
                                     unique=text(p, 0x000e) == "True")
                        m.by_pid[ppid] = pident
                else:
                    if ident in m.builtin_types:
                        continue
                    k = TYPEDEF_CLASSES.get(o.cls)
                    if k is None:
                        continue
                    t = {"name": name, "kind": k}
                    if k == "integer":
                        t["size"] = text(o, 0x000f)
                        t["signed"] = text(o, 0x0010) == "True"
                    elif k in ("strong_ref", "weak_ref"):
                        t["target_class"] = weak_key(o, 0x0011 if k == "strong_ref" else 0x0012)
                        if k == "weak_ref":
                            t["target_set_auids"] = text(o, 0x0013) or []
                    elif k == "enum":
                        t["element_type"] = weak_key(o, 0x0014)
                        t["elements"] = list(zip(text(o, 0x0015) or [], text(o, 0x0016) or []))
                    elif k == "fixed_array":
                        t["element_type"] = weak_key(o, 0x0017)
                        t["count"] = text(o, 0x0018)
                    elif k in ("variable_array", "set", "string"):
                        t["element_type"] = weak_key(o, {"variable_array": 0x0019, "set": 0x001a,
                                                         "string": 0x001b}[k])
                    elif k == "record":
                        mt = data(o, 0x001c)
                        names = text(o, 0x001d) or []
                        keys = [auid_text(w.key) for w in mt.items] if isinstance(mt, Coll) else []
                        t["fields"] = [list(x) for x in zip(names, keys)]
                    elif k == "rename":
                        t["renamed_type"] = weak_key(o, 0x001e)
                    elif k == "extendible_enum":
                        t["elements"] = list(zip(text(o, 0x001f) or [], text(o, 0x0020) or []))
                    m.types[ident] = t
        # Weak-reference target paths from their property AUIDs.
        for a, t in m.types.items():
            if t["kind"] == "weak_ref" and "target_set_auids" in t and "target_set_pid_path" not in t:
                pids = [m.props.get(x, {}).get("pid") for x in t["target_set_auids"]]
                if None not in pids:
                    t["target_set_pid_path"] = pids
        m.reindex()
        for pa, p in m.props.items():
            if p.get("pid") is not None and p.get("type") not in m.types:
                self.error("MetaDictionary: property %s has unknown type %s" % (p["name"], p.get("type")))

    def read(self):
        if not self.ok_cfb or self.ole is None:
            raise Malformed("not a readable compound file")
        ss = self.checker.ss
        sig = cfbcheck.guid_text(self.checker.header_clsid)
        if SIGNATURES.get(ss) != sig:
            self.error("header class id %s is not the AAF signature for %d-byte sectors" % (sig, ss))
        # First pass: the MetaDictionary with the built-in model, to learn the file's definitions.
        root_props = self.ole.openstream("properties").read() if self.entries.get(("properties",)) == 2 else None
        if root_props is None:
            raise Malformed("the root has no properties stream")
        if (("MetaDictionary-1",)) in self.entries:
            saved = list(self.errors)
            meta = self.read_object(("MetaDictionary-1",), "0d010101-0225-0000-060e-2b3402060101")
            self.errors = saved      # reported again by the full pass
            self.weaks = []
            self.merge_meta(meta)
        self.used = set()
        root = self.read_object(())
        paths = self.referenced_properties()
        self.paths = paths
        self.resolve_weaks(root, paths)
        for p, kind in sorted(self.entries.items()):
            if p not in self.used:
                self.error("%s %s is referenced by no property"
                           % ("storage" if kind == 1 else "stream", "/".join(p)))
        return root


# ---- output -----------------------------------------------------------------------------------
def weak_text(reader, w):
    key = auid_text(w.key) if len(w.key) == 16 else "mobid:%s.%02x.%s.%s" % (
        w.key[:12].hex(), w.key[12], w.key[13:16].hex(), auid_text(w.key[16:32]))
    name = target_name(reader, w)
    return key, name


def target_name(reader, w):
    if w.target is not None:
        for pid in (0x0006, 0x1b02, 0x4402):  # MetaDefinition / DefinitionObject / Mob Name
            if pid in w.target.props and isinstance(w.target.props[pid][1], tuple):
                return w.target.props[pid][1][1]
        if len(w.key) == 16:
            return reader.model.name_of(auid_text(w.key))
        return None
    return w.builtin


def value_text(reader, v, indent, lines, skip_meta):
    if isinstance(v, tuple):
        return v[0]
    if isinstance(v, Stream):
        return "stream %s size=%d sha256=%s byteorder=%#04x" % (v.name, v.size, v.sha256, v.byte_order)
    if isinstance(v, Weak):
        key, name = weak_text(reader, v)
        return "-> " + key + (" (%s)" % name if name else "")
    if isinstance(v, Coll):
        if v.kind in ("weak vector", "weak set"):
            return "[" + ", ".join(value_text(reader, w, indent, lines, skip_meta) for w in v.items) + "]"
        return None
    return None


def dump_text(reader, obj, indent, lines, skip_meta, label=None):
    m = reader.model
    name = m.classes[obj.cls]["name"] if obj.cls in m.classes else "Root"
    lines.append("  " * indent + (label + ": " if label else "") + name)
    if skip_meta and obj.cls == "0d010101-0225-0000-060e-2b3402060101":
        lines.append("  " * (indent + 1) + "(MetaDictionary contents skipped)")
        return
    for pid in sorted(obj.props):
        pa, v = obj.props[pid]
        pname = m.props[pa]["name"]
        if isinstance(v, Obj):
            dump_text(reader, v, indent + 1, lines, skip_meta, pname)
        elif isinstance(v, Coll) and v.kind in ("vector", "set"):
            extra = " (key %#06x)" % v.key_pid if v.kind == "set" else ""
            lines.append("  " * (indent + 1) + "%s: %s of %d%s" % (pname, v.kind, len(v.items), extra))
            for i, el in enumerate(v.items):
                dump_text(reader, el, indent + 2, lines, skip_meta, "[%d]" % i)
        else:
            lines.append("  " * (indent + 1) + "%s: %s" % (pname, value_text(reader, v, indent, lines, skip_meta)))


def to_json(reader, v):
    m = reader.model
    if isinstance(v, Obj):
        props = {}
        for pid in sorted(v.props):
            pa, pv = v.props[pid]
            props[m.props[pa]["name"]] = to_json(reader, pv)
        return {"class": m.classes[v.cls]["name"] if v.cls in m.classes else "Root",
                "class_id": v.cls, "storage": "/".join(v.path), "properties": props}
    if isinstance(v, tuple):
        return v[1]
    if isinstance(v, Stream):
        return {"stream": v.name, "size": v.size, "sha256": v.sha256, "byte_order": v.byte_order}
    if isinstance(v, Weak):
        key, name = weak_text(reader, v)
        return {"ref": key, "target": name}
    if isinstance(v, Coll):
        return [to_json(reader, x) for x in v.items]
    return None


def prop_value(reader, obj, name):
    for pid in obj.props:
        pa, pv = obj.props[pid]
        if reader.model.props[pa]["name"] == name:
            return pv
    return None


def essence_data(reader, root):
    """The EssenceData objects of the content storage, in their set's index order."""
    header = prop_value(reader, root, "Header")
    content = prop_value(reader, header, "Content") if isinstance(header, Obj) else None
    found = prop_value(reader, content, "EssenceData") if isinstance(content, Obj) else None
    return found.items if isinstance(found, Coll) else []


def extract(reader, root, which, prop, out_path):
    """Writes stream prop ("Data" or "SampleIndex") of the essence data `which` (its number from 0
    in the content storage's set, or its MobID text) to out_path; returns an error text or None."""
    items = essence_data(reader, root)
    chosen = None
    if which.isdigit():
        if int(which) < len(items):
            chosen = items[int(which)]
    else:
        for e in items:
            mob = prop_value(reader, e, "MobID")
            if isinstance(mob, tuple) and mob[1] == which:
                chosen = e
    if chosen is None:
        return "no essence data %s (the file holds %d)" % (which, len(items))
    st = prop_value(reader, chosen, prop)
    if not isinstance(st, Stream):
        return "essence data %s has no %s stream" % (which, prop)
    with open(out_path, "wb") as out:
        reader.copy_stream(st.path, out)
    return None


def main():
    ap = argparse.ArgumentParser(description="dump the object tree of an AAF file")
    ap.add_argument("file")
    ap.add_argument("--json", action="store_true")
    ap.add_argument("--skip-meta", action="store_true")
    ap.add_argument("--no-cfb-check", action="store_true")
    ap.add_argument("--all-bytes", action="store_true",
                    help="UInt8 arrays of every length as hex (a data-block parameter's bytes)")
    ap.add_argument("--extract", nargs=2, action="append", default=[], metavar=("ESSENCE", "OUT"),
                    help="write the Data stream of essence data ESSENCE (its number from 0, or its "
                         "MobID) to the file OUT")
    ap.add_argument("--extract-index", nargs=2, action="append", default=[], metavar=("ESSENCE", "OUT"),
                    help="write the SampleIndex stream of essence data ESSENCE to the file OUT")
    args = ap.parse_args()
    model = Model(os.path.join(os.path.dirname(os.path.abspath(__file__)), "aafdump-model.json"))
    root = None
    reader = None
    try:
        model.all_bytes = args.all_bytes
        reader = Reader(args.file, model, not args.no_cfb_check)
        root = reader.read()
    except Malformed as exc:
        (reader.errors if reader else []).append(str(exc))
        if reader is None:
            print("error: " + str(exc))
            return 1
    except Exception as exc:  # olefile and struct raise several kinds on broken files
        if reader is None:
            print("error: cannot read %s: %s" % (args.file, exc))
            return 1
        reader.errors.append("cannot read: %s: %s" % (type(exc).__name__, exc))
    errors = reader.errors
    if root is not None:
        for prop, pairs in (("Data", args.extract), ("SampleIndex", args.extract_index)):
            for which, out_path in pairs:
                problem = extract(reader, root, which, prop, out_path)
                if problem:
                    errors.append(problem)
    if args.json:
        doc = {"errors": errors, "root": to_json(reader, root) if root else None,
               "referenced_properties": getattr(reader, "paths", None),
               "file": {"sector_size": getattr(reader.checker, "ss", None),
                        "major": getattr(reader.checker, "major", None)}}
        print(json.dumps(doc, indent=1, sort_keys=True, ensure_ascii=True))
    else:
        lines = []
        if root is not None:
            dump_text(reader, root, 0, lines, args.skip_meta)
        for e in errors:
            lines.append("error: " + e)
        print("\n".join(lines))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
