#!/usr/bin/python3
"""cfbcheck.py: checks a compound file ("structured storage", the container of AAF files).

Usage:
  cfbcheck.py [options] FILE

Options:
  --sector-size N        expect 512 or 4096-byte sectors (and major version 3 or 4)
  --header-clsid GUID    expect this class id in the header (offset 8)
  --root-clsid GUID      expect this class id on the root entry
  --digest               checksum every stream (SHA-256 of its bytes)
  --json                 print one JSON object instead of text
  --no-olefile           skip the cross-check with python3-olefile (for very large files)

The file is parsed here from the compound-file facts alone (header, DIFAT, FAT, mini FAT,
directory), independently of any writer, and then opened with Debian's python3-olefile, whose
view must agree. Checked: signature, versions, sector and mini-sector shifts, byte order,
reserved fields, mini stream cutoff; DIFAT chain and FAT sector list; every FAT / DIFAT sector
marked as such; every chain (directory, mini FAT, mini stream, each stream) in range, ending in
ENDOFCHAIN, of the length its size needs, and no sector used twice nor allocated but unused; the
range-lock sector of large 4 KiB files; the directory: root entry, every entry reached exactly
once, names (length field, terminator, at most 31 units, no '/', '\\', ':', '!'), sibling order
(length, then upper-cased UTF-16 units), red-black colours, storage/stream field rules; the mini
stream: root size, mini FAT chains, no mini sector used twice.

Text output (stable, one line each):
  file: sector_size=4096 major=4 minor=62 header_clsid=<guid> sectors=<n> size=<bytes>
  root: clsid=<guid> ministream=<bytes>
  storage: <path> clsid=<guid>
  stream: <path> size=<n> [sha256=<hex>]
  problem: <text>
  ok | FAILED (<n> problems)
Paths are storage names joined with '/', children in directory (compound-file) order, storages
before their contents. GUIDs are in text form from their stored (little-endian) bytes.

JSON output: {"sector_size", "major", "minor", "header_clsid", "root_clsid", "sectors",
"size", "mini_stream_size", "entries": [{"path", "type": "storage"|"stream", "clsid", "size",
"sha256"?, "created", "modified"}], "problems": [..]}.

Exit status: 0 when no problem was found, 1 when problems were found, 2 on bad usage.
"""

import argparse
import hashlib
import json
import os
import struct
import sys

FREESECT = 0xFFFFFFFF
ENDOFCHAIN = 0xFFFFFFFE
FATSECT = 0xFFFFFFFD
DIFSECT = 0xFFFFFFFC
MAXREGSECT = 0xFFFFFFFA
NOSTREAM = 0xFFFFFFFF
SIGNATURE = bytes.fromhex("d0cf11e0a1b11ae1")


def guid_text(b):
    d1, d2, d3 = struct.unpack("<IHH", b[:8])
    d4 = b[8:16].hex()
    return "%08x-%04x-%04x-%s-%s" % (d1, d2, d3, d4[:4], d4[4:])


def guid_bytes(text):
    parts = text.strip("{}").split("-")
    if len(parts) != 5:
        raise ValueError("bad GUID " + text)
    return struct.pack("<IHH", int(parts[0], 16), int(parts[1], 16), int(parts[2], 16)) + \
        bytes.fromhex(parts[3] + parts[4])


def upper(u):
    """Upper case of one UTF-16 code unit, simple mapping (a unit whose upper case is not a
    single BMP character keeps itself)."""
    if 0xD800 <= u <= 0xDFFF:
        return u
    s = chr(u).upper()
    return ord(s) if len(s) == 1 and ord(s) <= 0xFFFF else u


def name_key(units):
    return (len(units), [upper(u) for u in units])


class Checker:
    def __init__(self, path, digest):
        self.path = path
        self.digest = digest
        self.problems = []
        self.entries = []
        self.f = open(path, "rb")
        self.size = os.fstat(self.f.fileno()).st_size

    def problem(self, text):
        self.problems.append(text)

    def read_sector(self, s):
        self.f.seek((s + 1) * self.ss)
        return self.f.read(self.ss)

    # ---- header -------------------------------------------------------------------------
    def header(self):
        self.f.seek(0)
        h = self.f.read(512)
        if len(h) < 512:
            self.problem("file shorter than a header")
            return False
        if h[:8] != SIGNATURE:
            self.problem("not a compound file (bad signature)")
            return False
        self.header_clsid = h[8:24]
        (self.minor, self.major, byte_order, shift, mini_shift) = struct.unpack("<HHHHH", h[24:34])
        (self.n_dir, self.n_fat, self.dir_start, self.transaction, self.cutoff,
         self.minifat_start, self.n_minifat, self.difat_start, self.n_difat) = \
            struct.unpack("<IIIIIIIII", h[40:76])
        self.header_difat = list(struct.unpack("<109I", h[76:512]))
        if self.minor != 0x3E:
            self.problem("minor version %#x, not 0x3e" % self.minor)
        if byte_order != 0xFFFE:
            self.problem("byte order mark %#x, not 0xfffe" % byte_order)
        if (self.major, shift) not in ((3, 9), (4, 12)):
            self.problem("major version %d with sector shift %d" % (self.major, shift))
            return False
        self.ss = 1 << shift
        self.per = self.ss // 4
        if mini_shift != 6:
            self.problem("mini sector shift %d, not 6" % mini_shift)
            return False
        if h[34:40] != bytes(6):
            self.problem("reserved header bytes are not zero")
        if self.major == 3 and self.n_dir != 0:
            self.problem("version 3 file with a directory sector count of %d" % self.n_dir)
        if self.cutoff != 4096:
            self.problem("mini stream cutoff %d, not 4096" % self.cutoff)
        if self.transaction != 0:
            self.problem("transaction signature %d, not 0" % self.transaction)
        if self.major == 4:
            self.f.seek(512)
            if self.f.read(self.ss - 512) != bytes(self.ss - 512):
                self.problem("rest of the 4096-byte header sector is not zero")
        if self.size % self.ss != 0:
            self.problem("file size %d is not a whole number of sectors" % self.size)
        self.n_sectors = self.size // self.ss - 1
        if self.major == 3 and self.size > 0x7FFFFF00:
            self.problem("version 3 file larger than 2 GiB")
        return True

    # ---- FAT and DIFAT ------------------------------------------------------------------
    def fat_tables(self):
        fat_list = self.header_difat[:min(self.n_fat, 109)]
        for i, v in enumerate(self.header_difat[min(self.n_fat, 109):]):
            if v != FREESECT:
                self.problem("header DIFAT entry %d beyond the FAT sector count is %#x"
                             % (i + min(self.n_fat, 109), v))
                break
        difat_sectors = []
        s = self.difat_start
        if self.n_difat == 0 and s not in (ENDOFCHAIN, FREESECT):
            self.problem("no DIFAT sectors but first DIFAT sector is %#x" % s)
        need = self.n_fat - len(fat_list)
        for k in range(self.n_difat):
            if s >= self.n_sectors:
                self.problem("DIFAT sector %d number %#x out of range" % (k, s))
                return False
            if s in difat_sectors:
                self.problem("DIFAT chain loops at sector %d" % s)
                return False
            difat_sectors.append(s)
            vals = struct.unpack("<%dI" % self.per, self.read_sector(s))
            for v in vals[:-1]:
                if need > 0:
                    fat_list.append(v)
                    need -= 1
                elif v != FREESECT:
                    self.problem("DIFAT entry beyond the FAT sector count is %#x" % v)
            s = vals[-1]
        if self.n_difat and s != ENDOFCHAIN:
            self.problem("last DIFAT sector does not end with ENDOFCHAIN (%#x)" % s)
        if need > 0:
            self.problem("DIFAT lists %d FAT sectors, header says %d" % (len(fat_list), self.n_fat))
            return False
        for v in fat_list:
            if v >= self.n_sectors:
                self.problem("FAT sector number %#x out of range" % v)
                return False
        self.fat = []
        for v in fat_list:
            self.fat.extend(struct.unpack("<%dI" % self.per, self.read_sector(v)))
        if len(self.fat) < self.n_sectors:
            self.problem("FAT covers %d sectors, file has %d" % (len(self.fat), self.n_sectors))
            return False
        for i in range(self.n_sectors, len(self.fat)):
            if self.fat[i] != FREESECT:
                self.problem("FAT entry %d beyond the end of the file is %#x" % (i, self.fat[i]))
                break
        self.owner = bytearray(self.n_sectors)  # 0 free, 1 used by a chain, 2 FAT/DIFAT/lock
        fat_set = set(fat_list)
        difat_set = set(difat_sectors)
        if len(fat_set) != len(fat_list) or (fat_set & difat_set):
            self.problem("a FAT or DIFAT sector is listed twice")
        for s in fat_list:
            if self.fat[s] != FATSECT:
                self.problem("FAT sector %d is marked %#x, not FATSECT" % (s, self.fat[s]))
            self.owner[s] = 2
        for s in difat_sectors:
            if self.fat[s] != DIFSECT:
                self.problem("DIFAT sector %d is marked %#x, not DIFSECT" % (s, self.fat[s]))
            self.owner[s] = 2
        for s in range(self.n_sectors):
            v = self.fat[s]
            if v == FATSECT and s not in fat_set:
                self.problem("sector %d is marked FATSECT but is no FAT sector" % s)
            if v == DIFSECT and s not in difat_set:
                self.problem("sector %d is marked DIFSECT but is no DIFAT sector" % s)
        self.range_lock = None
        if self.ss == 4096 and self.size > 0x7FFFFF00:
            self.range_lock = 0x7FFFFF00 // 4096 - 1
            if self.fat[self.range_lock] != ENDOFCHAIN:
                self.problem("range-lock sector is marked %#x, not ENDOFCHAIN"
                             % self.fat[self.range_lock])
            self.owner[self.range_lock] = 2
        return True

    def chain(self, start, what, expect=None):
        """Follows a FAT chain; returns its sectors (empty on error)."""
        out = []
        s = start
        while s != ENDOFCHAIN:
            if s > MAXREGSECT or s >= self.n_sectors:
                self.problem("%s: sector number %#x out of range" % (what, s))
                return []
            if self.owner[s]:
                self.problem("%s: sector %d used twice" % (what, s))
                return []
            self.owner[s] = 1
            out.append(s)
            s = self.fat[s]
            if expect is not None and len(out) > expect:
                self.problem("%s: chain longer than the %d sectors its size needs" % (what, expect))
                return []
        if expect is not None and len(out) != expect:
            self.problem("%s: chain of %d sectors, its size needs %d" % (what, len(out), expect))
        return out

    def read_chain(self, sectors, size, sink):
        """Feeds size bytes of a chain to sink, reading runs of consecutive sectors at once."""
        i = 0
        left = size
        while i < len(sectors) and left > 0:
            j = i
            while j + 1 < len(sectors) and sectors[j + 1] == sectors[j] + 1 and j - i < 255:
                j += 1
            self.f.seek((sectors[i] + 1) * self.ss)
            data = self.f.read(min(left, (j - i + 1) * self.ss))
            sink(data)
            left -= len(data)
            i = j + 1
        if left > 0:
            self.problem("stream data runs past the end of the file")

    # ---- directory ----------------------------------------------------------------------
    def directory(self):
        expect = self.n_dir if self.major == 4 else None
        if self.dir_start in (ENDOFCHAIN, FREESECT):
            self.problem("no directory")
            return False
        dsec = self.chain(self.dir_start, "directory", expect)
        if not dsec:
            return False
        raw = b"".join(self.read_sector(s) for s in dsec)
        self.dir = []
        for i in range(len(raw) // 128):
            e = raw[i * 128:(i + 1) * 128]
            namelen, etype, colour, left, right, child = struct.unpack("<HBBIII", e[64:80])
            created, modified, start, size = struct.unpack("<QQIQ", e[100:128])
            self.dir.append(dict(index=i, raw=e, namelen=namelen, type=etype, colour=colour,
                                 left=left, right=right, child=child, clsid=e[80:96],
                                 state=e[96:100], created=created, modified=modified,
                                 start=start, size=size))
        root = self.dir[0]
        if root["type"] != 5:
            self.problem("entry 0 has type %d, not root (5)" % root["type"])
            return False
        for d in self.dir:
            self.entry_fields(d)
        self.reached = [False] * len(self.dir)
        self.reached[0] = True
        self.walk(0, "")
        for d in self.dir:
            if d["type"] != 0 and not self.reached[d["index"]]:
                self.problem("entry %d (%s) is not reachable from the root"
                             % (d["index"], d.get("name", "?")))
        return True

    def entry_fields(self, d):
        e = d["raw"]
        i = d["index"]
        if d["type"] == 0:
            if e[:64] != bytes(64) or d["namelen"] or d["child"] != NOSTREAM or \
                    d["left"] != NOSTREAM or d["right"] != NOSTREAM:
                self.problem("unused entry %d is not blank" % i)
            return
        if d["type"] not in (1, 2, 5):
            self.problem("entry %d has unknown type %d" % (i, d["type"]))
        if d["type"] == 5 and i != 0:
            self.problem("entry %d is a second root entry" % i)
        n = d["namelen"]
        if n < 2 or n > 64 or n % 2:
            self.problem("entry %d has name length %d" % (i, n))
            d["units"] = []
            d["name"] = "?"
            return
        units = list(struct.unpack("<%dH" % (n // 2), e[:n]))
        if units[-1] != 0:
            self.problem("entry %d name is not NUL-terminated" % i)
        units = units[:-1]
        if 0 in units:
            self.problem("entry %d name holds a NUL" % i)
        if any(c in units for c in (0x2F, 0x5C, 0x3A, 0x21)):
            self.problem("entry %d name holds one of / \\ : !" % i)
        if e[n:64] != bytes(64 - n):
            self.problem("entry %d has bytes after its name" % i)
        d["units"] = units
        d["name"] = struct.pack("<%dH" % len(units), *units).decode("utf-16-le", "replace")
        if d["colour"] not in (0, 1):
            self.problem("entry %d has colour %d" % (i, d["colour"]))
        if d["state"] != bytes(4):
            self.problem("entry %d has state bits set" % i)
        if d["type"] == 1 and (d["start"] != 0 or d["size"] != 0):
            self.problem("storage %s has a start sector or size" % d["name"])
        if d["type"] == 2:
            if d["child"] != NOSTREAM:
                self.problem("stream %s has children" % d["name"])
            if d["clsid"] != bytes(16):
                self.problem("stream %s has a class id" % d["name"])
            if d["created"] or d["modified"]:
                self.problem("stream %s has times" % d["name"])
            if self.major == 3 and d["size"] >> 32:
                self.problem("stream %s size has high bits in a version 3 file" % d["name"])
        if d["type"] == 5:
            if d["name"] != "Root Entry":
                self.problem("root entry is named %r" % d["name"])
            if d["created"]:
                self.problem("root entry has a creation time")
            if d["left"] != NOSTREAM or d["right"] != NOSTREAM:
                self.problem("root entry has siblings")

    def walk(self, index, path):
        """Checks the child tree of a storage and walks into its children."""
        d = self.dir[index]
        kids = []
        if d["child"] != NOSTREAM:
            black = self.tree(d["child"], None, None, kids, path or "/")
            if black is not None and self.dir[d["child"]]["colour"] != 1:
                self.problem("tree root of %s is red" % (path or "/"))
        for k in kids:
            e = self.dir[k]
            p = (path + "/" if path else "") + e["name"]
            e["path"] = p
            if e["type"] == 1:
                self.entries.append(e)
                self.walk(k, p)
            elif e["type"] == 2:
                self.entries.append(e)
            else:
                self.problem("entry %d of type %d inside a storage" % (k, e["type"]))

    def tree(self, index, lo, hi, out, where):
        """In-order walk of a sibling tree with order and red-black checks; returns the black
        height, or None after a problem."""
        if index == NOSTREAM:
            return 1
        if index >= len(self.dir):
            self.problem("%s: sibling id %#x out of range" % (where, index))
            return None
        if self.reached[index]:
            self.problem("%s: entry %d reached twice" % (where, index))
            return None
        self.reached[index] = True
        d = self.dir[index]
        if d["type"] == 0 or "units" not in d:
            self.problem("%s: tree reaches unused entry %d" % (where, index))
            return None
        key = name_key(d["units"])
        if (lo is not None and not key > lo) or (hi is not None and not key < hi):
            self.problem("%s: entry %s is out of order (or a duplicate name)" % (where, d["name"]))
        red = d["colour"] == 0
        for side in ("left", "right"):
            c = d[side]
            if red and c != NOSTREAM and c < len(self.dir) and self.dir[c]["colour"] == 0:
                self.problem("%s: red entry %s has a red child" % (where, d["name"]))
        bl = self.tree(d["left"], lo, key, out, where)
        out.append(index)
        br = self.tree(d["right"], key, hi, out, where)
        if bl is None or br is None:
            return None
        if bl != br:
            self.problem("%s: black heights differ below %s" % (where, d["name"]))
            return None
        return bl + (0 if red else 1)

    # ---- streams ------------------------------------------------------------------------
    def streams(self):
        root = self.dir[0]
        self.mini_size = root["size"]
        mini_sectors_n = (self.mini_size + self.ss - 1) // self.ss
        if self.mini_size == 0:
            if root["start"] not in (ENDOFCHAIN, FREESECT):
                self.problem("empty mini stream with start sector %#x" % root["start"])
            mini_chain = []
        else:
            mini_chain = self.chain(root["start"], "mini stream", mini_sectors_n)
        minifat = []
        if self.n_minifat:
            mf = self.chain(self.minifat_start, "mini FAT", self.n_minifat)
            for s in mf:
                minifat.extend(struct.unpack("<%dI" % self.per, self.read_sector(s)))
        elif self.minifat_start not in (ENDOFCHAIN, FREESECT):
            self.problem("no mini FAT sectors but first mini FAT sector is %#x" % self.minifat_start)
        if self.mini_size % 64:
            self.problem("mini stream size %d is not a whole number of mini sectors"
                         % self.mini_size)
        n_mini = self.mini_size // 64
        if n_mini > len(minifat):
            self.problem("mini stream has %d mini sectors, mini FAT covers %d"
                         % (n_mini, len(minifat)))
        mini_used = bytearray(max(n_mini, len(minifat)))
        self.mini_chain = mini_chain
        for e in self.entries:
            if e["type"] != 2:
                continue
            size = e["size"]
            what = "stream " + e["path"]
            if size == 0:
                if e["start"] != ENDOFCHAIN:
                    self.problem("%s is empty but starts at %#x" % (what, e["start"]))
                e["chain"] = []
                continue
            if size < self.cutoff:
                mchain = []
                m = e["start"]
                while m != ENDOFCHAIN:
                    if m >= n_mini or m >= len(minifat):
                        self.problem("%s: mini sector %#x out of range" % (what, m))
                        mchain = None
                        break
                    if mini_used[m]:
                        self.problem("%s: mini sector %d used twice" % (what, m))
                        mchain = None
                        break
                    mini_used[m] = 1
                    mchain.append(m)
                    m = minifat[m]
                if mchain is not None and len(mchain) != (size + 63) // 64:
                    self.problem("%s: mini chain of %d, its size needs %d"
                                 % (what, len(mchain), (size + 63) // 64))
                e["mini"] = mchain or []
            else:
                e["chain"] = self.chain(e["start"], what, (size + self.ss - 1) // self.ss)
        for m in range(len(minifat)):
            if minifat[m] != FREESECT and not (m < len(mini_used) and mini_used[m]):
                self.problem("mini sector %d is allocated but belongs to no stream" % m)
                break
        for s in range(self.n_sectors):
            if self.fat[s] != FREESECT and not self.owner[s]:
                self.problem("sector %d is allocated (%#x) but belongs to no chain" % (s, self.fat[s]))
                break

    def stream_bytes(self, e, sink):
        size = e["size"]
        if size == 0:
            return
        if size < self.cutoff:
            ms = e.get("mini", [])
            per_sector = self.ss // 64
            out = bytearray()
            for m in ms:
                sector = self.mini_chain[m // per_sector] if m // per_sector < len(self.mini_chain) else None
                if sector is None:
                    self.problem("stream %s: mini sector %d beyond the mini stream" % (e["path"], m))
                    return
                self.f.seek((sector + 1) * self.ss + (m % per_sector) * 64)
                out += self.f.read(64)
            sink(bytes(out[:size]))
        else:
            self.read_chain(e.get("chain", []), size, sink)

    # ---- olefile cross-check ------------------------------------------------------------
    def olefile_view(self):
        try:
            import olefile
        except ImportError:
            self.problem("python3-olefile is not installed")
            return
        try:
            ole = olefile.OleFileIO(self.path)
        except Exception as exc:  # olefile raises several kinds on fatal defects
            self.problem("olefile cannot open the file: %s" % exc)
            return
        try:
            for _, msg in ole.parsing_issues:
                # AAF files carry their signature in the header class id on purpose.
                if msg != "incorrect CLSID in OLE header":
                    self.problem("olefile: %s" % msg)
            theirs = {}
            for parts in ole.listdir(streams=True, storages=True):
                p = "/".join(parts)
                theirs[p] = ole.get_type(parts)
            ours = {e["path"]: (2 if e["type"] == 2 else 1) for e in self.entries}
            if set(theirs) != set(ours):
                self.problem("olefile lists other entries: only olefile %s, only here %s"
                             % (sorted(set(theirs) - set(ours))[:5], sorted(set(ours) - set(theirs))[:5]))
            if ole.root.clsid != guid_text(self.dir[0]["clsid"]).upper() and ole.root.clsid:
                self.problem("olefile reads root class id %s" % ole.root.clsid)
            for e in self.entries:
                if e["path"] not in theirs:
                    continue
                if e["type"] == 2:
                    if ole.get_size(e["path"]) != e["size"]:
                        self.problem("olefile reads size %d for %s" % (ole.get_size(e["path"]), e["path"]))
                    elif e["size"] <= (64 << 20):
                        data = ole.openstream(e["path"]).read()
                        mine = bytearray()
                        self.stream_bytes(e, mine.extend)
                        if data != bytes(mine):
                            self.problem("olefile reads other bytes for %s" % e["path"])
                else:
                    c = ole.getclsid(e["path"])
                    if c and c != guid_text(e["clsid"]).upper():
                        self.problem("olefile reads class id %s for %s" % (c, e["path"]))
        finally:
            ole.close()

    def run(self, use_olefile):
        if not self.header():
            return
        if not self.fat_tables():
            return
        if not self.directory():
            return
        self.streams()
        if self.digest:
            for e in self.entries:
                if e["type"] == 2:
                    h = hashlib.sha256()
                    self.stream_bytes(e, h.update)
                    e["sha256"] = h.hexdigest()
        if use_olefile:
            self.olefile_view()


def main():
    ap = argparse.ArgumentParser(description="check a compound file")
    ap.add_argument("file")
    ap.add_argument("--sector-size", type=int)
    ap.add_argument("--header-clsid")
    ap.add_argument("--root-clsid")
    ap.add_argument("--digest", action="store_true")
    ap.add_argument("--json", action="store_true")
    ap.add_argument("--no-olefile", action="store_true")
    args = ap.parse_args()

    try:
        c = Checker(args.file, args.digest)
    except OSError as exc:
        print("problem: cannot open: %s" % exc)
        print("FAILED (1 problems)")
        return 1
    c.run(not args.no_olefile)
    ok_header = hasattr(c, "ss")
    if ok_header:
        if args.sector_size and args.sector_size != c.ss:
            c.problem("sector size %d, expected %d" % (c.ss, args.sector_size))
        if args.sector_size and c.major != (4 if args.sector_size == 4096 else 3):
            c.problem("major version %d, expected %d" % (c.major, 4 if args.sector_size == 4096 else 3))
        if args.header_clsid and guid_text(c.header_clsid) != args.header_clsid.lower().strip("{}"):
            c.problem("header class id %s, expected %s" % (guid_text(c.header_clsid), args.header_clsid))
        if args.root_clsid and hasattr(c, "dir") and \
                guid_text(c.dir[0]["clsid"]) != args.root_clsid.lower().strip("{}"):
            c.problem("root class id %s, expected %s" % (guid_text(c.dir[0]["clsid"]), args.root_clsid))

    if args.json:
        doc = {"problems": c.problems}
        if ok_header:
            doc.update(sector_size=c.ss, major=c.major, minor=c.minor,
                       header_clsid=guid_text(c.header_clsid), size=c.size,
                       sectors=getattr(c, "n_sectors", 0))
        if hasattr(c, "dir"):
            doc.update(root_clsid=guid_text(c.dir[0]["clsid"]), mini_stream_size=c.dir[0]["size"])
            ents = []
            for e in c.entries:
                j = {"path": e["path"], "type": "storage" if e["type"] == 1 else "stream",
                     "created": e["created"], "modified": e["modified"]}
                if e["type"] == 1:
                    j["clsid"] = guid_text(e["clsid"])
                else:
                    j["size"] = e["size"]
                    if "sha256" in e:
                        j["sha256"] = e["sha256"]
                ents.append(j)
            doc["entries"] = ents
        print(json.dumps(doc, indent=1, sort_keys=True))
    else:
        if ok_header:
            print("file: sector_size=%d major=%d minor=%d header_clsid=%s sectors=%d size=%d"
                  % (c.ss, c.major, c.minor, guid_text(c.header_clsid),
                     getattr(c, "n_sectors", 0), c.size))
        if hasattr(c, "dir"):
            print("root: clsid=%s ministream=%d" % (guid_text(c.dir[0]["clsid"]), c.dir[0]["size"]))
            for e in c.entries:
                if e["type"] == 1:
                    print("storage: %s clsid=%s" % (e["path"], guid_text(e["clsid"])))
                else:
                    line = "stream: %s size=%d" % (e["path"], e["size"])
                    if "sha256" in e:
                        line += " sha256=" + e["sha256"]
                    print(line)
        for p in c.problems:
            print("problem: " + p)
        print("ok" if not c.problems else "FAILED (%d problems)" % len(c.problems))
    return 0 if not c.problems else 1


if __name__ == "__main__":
    sys.exit(main())
