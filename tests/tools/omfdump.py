#!/usr/bin/python3
"""omfdump.py: reads an OMF Interchange file (a Bento container) and checks it.

Usage:
  omfdump.py [options] FILE

Options:
  --extract DIR    write the bytes of every media data object to DIR (media-<n>.aif/.wav/...)
  --no-tree        print only the summary lines and the problems
  --json           print one JSON object (objects, properties, problems) instead of text
  --strict         also hold the file to the rules a new writer follows: every
                   references-recording value written as one 8-byte segment per pair, every
                   reference array stored outside the TOC, ExplicitGen at each block start

The container is parsed here from the Bento and OMF facts alone, independently of any
writer: the 24-byte label at the end of the file, the table of contents in both formats
(1.0d5 codes in blocks for OMF 2.x, 24-byte 1.0d4 entries for OMF 1.x) and both byte orders,
property and type names from their name objects, object references through the
references-recording objects (2.x) or as object ids (1.x).

Checked (each failure is one "error:" line and makes the exit status 1):
  container: label magic and versions; TOC offset + size + 24 = file size, TOC aligned to 4;
    the 1.0d5 grammar and block rule (no entry crosses a block boundary, a block ends with
    EndOfBufr and 0xFF bytes, the last block ends on a multiple of 4); every offset segment
    inside the file; the TOC object's seed above every id, minimum seed, TOC and container
    values; every property and type id named; strings never immediate; every reference
    resolving; recording values as one 8-byte segment per pair;
  OMF: object 1 is the HEAD; every object's first property is its class; HEAD Version 2.0
    (2.x) or 1.0 (1.x), ByteOrder present, ToolkitVersion neither 2.0.0 nor major 3 or
    above; a DDEF in DefinitionObjects for every data kind used and an EDEF for every
    effect; a CLSD for every class that is not built in; every mob in the mob index; the
    required properties of the common classes; sequence length = segments - transitions;
    nested-scope slots of the nest's length; a file mob's sound tracks = its descriptor's
    channels; source clips into mobs of the file naming tracks they have; media data
    naming file mobs of the file; 1.x mob indexes agreeing with the mobs' ids.

Text output (stable):
  file: size=<n> format=<1.0d5|1.0d4> order=<LE|BE> flags=0x<hex> toc=<off>+<size> blocks=<n>
  objects: <n> omf, <n> bento (names <n>, references <n>)
  classes: CLSS=<n> ...
  then the object tree from the HEAD, two spaces per level:
    <CLSS> @<id>
      <property> (<type>) = <value>
    a reference to an object printed before is "-> <CLSS> @<id>", to a definition
    "-> DDEF <kind>" / "-> EDEF <effect>";
  unreferenced: <CLSS> @<id> ...   (OMF objects no reference reaches)
  error: <text>
  ok | FAILED (<n> problems)

Exit status: 0 without problems, 1 with problems or an unreadable file, 2 on bad usage.
"""

import hashlib
import json
import os
import struct
import sys

MAGIC = bytes([0xA4, 0x43, 0x4D, 0xA5, 0x48, 0x64, 0x72, 0xD7])

# Classes built into OMF 2.x and their parents (omf2-model.tsv).
BUILTIN_2X = {
    'OOBJ': None, 'HEAD': 'OOBJ', 'CLSD': 'OOBJ', 'DDEF': 'OOBJ', 'MOBJ': 'OOBJ',
    'MSLT': 'OOBJ', 'CPNT': 'OOBJ', 'SEGM': 'CPNT', 'TRAN': 'CPNT', 'SEQU': 'SEGM',
    'FILL': 'SEGM', 'SCLP': 'SEGM', 'TCCP': 'SEGM', 'ECCP': 'SEGM', 'EFFE': 'SEGM',
    'ESLT': 'OOBJ', 'EDEF': 'OOBJ', 'CVAL': 'SEGM', 'VVAL': 'SEGM', 'CTLP': 'OOBJ',
    'NEST': 'SEGM', 'SREF': 'SEGM', 'SLCT': 'SEGM', 'CMOB': 'MOBJ', 'ERAT': 'SEGM',
    'LOCR': 'OOBJ', 'MMOB': 'MOBJ', 'SMOB': 'MOBJ', 'MDFM': 'MDES', 'MGRP': 'SEGM',
    'MDTP': 'MDES', 'TRKD': 'OOBJ', 'DOSL': 'LOCR', 'UNXL': 'LOCR', 'MACL': 'LOCR',
    'TXTL': 'LOCR', 'WINL': 'LOCR', 'MDES': 'OOBJ', 'MDFL': 'MDES', 'MDAT': 'OOBJ',
    'ATTB': 'OOBJ', 'ATTR': 'OOBJ', 'DIDD': 'MDFL', 'TIFF': 'MDAT', 'TIFD': 'MDFL',
    'WAVE': 'MDAT', 'WAVD': 'MDFL', 'IDAT': 'MDAT', 'RGBA': 'DIDD', 'AIFC': 'MDAT',
    'AIFD': 'MDFL', 'CDCI': 'DIDD', 'JPEG': 'IDAT', 'IDNT': 'OOBJ', 'NETL': 'LOCR',
    'PDWN': 'SEGM',
}
# Classes standard in OMF 1.x (the private ones need a CLSD).
BUILTIN_1X = {
    'CPNT': None, 'CLIP': 'CPNT', 'ATCP': 'CLIP', 'FILL': 'CLIP', 'ECCP': 'CLIP',
    'TCCP': 'CLIP', 'SCLP': 'CLIP', 'TRKR': 'CLIP', 'SEQU': 'CPNT', 'TRKG': 'CPNT',
    'MOBJ': 'TRKG', 'TRAN': 'TRKG', 'SLCT': 'TRKG', 'WARP': 'TRKG', 'SPED': 'WARP',
    'MASK': 'WARP', 'REPT': 'WARP', 'HEAD': None, 'CLSD': None, 'TRAK': None,
    'ATTR': None, 'ATTB': None, 'MDES': None, 'MDFL': 'MDES', 'MDTP': 'MDES',
    'MDFM': 'MDES', 'MDNG': 'MDES', 'DOSL': None, 'MACL': None, 'UNXL': None,
    'TXTL': None, 'TIFF': None, 'TIFD': 'MDFL', 'WAVE': None, 'WAVD': 'MDFL',
    'AIFC': None, 'AIFD': 'MDFL',
}

# Required properties of the common 2.x classes (omf-notes.md), checked on every object of
# the class or of a class below it.
REQUIRED_2X = {
    'MOBJ': ['OMFI:MOBJ:MobID', 'OMFI:MOBJ:LastModified', 'OMFI:MOBJ:CreationTime',
             'OMFI:MOBJ:Slots'],
    'SMOB': ['OMFI:SMOB:MediaDescription'],
    'MSLT': ['OMFI:MSLT:EditRate', 'OMFI:MSLT:Segment'],
    'TRKD': ['OMFI:TRKD:Origin', 'OMFI:TRKD:TrackID'],
    'CPNT': ['OMFI:CPNT:DataKind', 'OMFI:CPNT:Length'],
    'SEQU': ['OMFI:SEQU:Components'],
    'SCLP': ['OMFI:SCLP:SourceTrackID', 'OMFI:SCLP:StartTime'],
    'TCCP': ['OMFI:TCCP:Start', 'OMFI:TCCP:FPS', 'OMFI:TCCP:Drop'],
    'TRAN': ['OMFI:TRAN:CutPoint', 'OMFI:TRAN:Effect'],
    'EFFE': ['OMFI:EFFE:EffectKind'],
    'ESLT': ['OMFI:ESLT:ArgID', 'OMFI:ESLT:ArgValue'],
    'EDEF': ['OMFI:EDEF:EffectID'],
    'DDEF': ['OMFI:DDEF:DataKindID'],
    'CVAL': ['OMFI:CVAL:Value'],
    'VVAL': ['OMFI:VVAL:Interpolation', 'OMFI:VVAL:PointList'],
    'CTLP': ['OMFI:CTLP:Time', 'OMFI:CTLP:DataKind', 'OMFI:CTLP:Value'],
    'NEST': ['OMFI:NEST:Slots'],
    'SREF': ['OMFI:SREF:RelativeScope', 'OMFI:SREF:RelativeSlot'],
    'SLCT': ['OMFI:SLCT:Selected'],
    'MDFL': ['OMFI:MDFL:IsOMFI', 'OMFI:MDFL:SampleRate', 'OMFI:MDFL:Length'],
    'WAVD': ['OMFI:WAVD:Summary'],
    'AIFD': ['OMFI:AIFD:Summary'],
    'DIDD': ['OMFI:DIDD:StoredHeight', 'OMFI:DIDD:StoredWidth', 'OMFI:DIDD:FrameLayout',
             'OMFI:DIDD:VideoLineMap', 'OMFI:DIDD:ImageAspectRatio'],
    'MDAT': ['OMFI:MDAT:MobID'],
    'WAVE': ['OMFI:WAVE:AudioData'],
    'AIFC': ['OMFI:AIFC:AudioData'],
    'ATTB': ['OMFI:ATTB:Kind', 'OMFI:ATTB:Name'],
    'ATTR': ['OMFI:ATTR:AttrRefs'],
    'CLSD': ['OMFI:CLSD:Class'],
    'IDNT': ['OMFI:IDNT:ProductVersion', 'OMFI:IDNT:ProductID', 'OMFI:IDNT:Date',
             'OMFI:IDNT:ToolkitVersion', 'OMFI:IDNT:Platform', 'OMFI:IDNT:IDByteOrder'],
}
REQUIRED_1X = {
    'MOBJ': ['OMFI:MOBJ:MobID', 'OMFI:MOBJ:LastModified', 'OMFI:TRKG:Tracks',
             'OMFI:TRKG:GroupLength', 'OMFI:CPNT:EditRate', 'OMFI:CPNT:TrackKind'],
    'TRAK': ['OMFI:TRAK:TrackComponent'],
    'CPNT': ['OMFI:CPNT:TrackKind', 'OMFI:CPNT:EditRate'],
    'CLIP': ['OMFI:CLIP:Length'],
    'SCLP': ['OMFI:SCLP:SourceTrack', 'OMFI:SCLP:SourcePosition'],
    'TCCP': ['OMFI:TCCP:Flags', 'OMFI:TCCP:FPS', 'OMFI:TCCP:StartTC'],
    'SEQU': ['OMFI:SEQU:Sequence'],
    'MDES': ['OMFI:MDES:MobKind'],
    'MDFL': ['OMFI:MDFL:IsOMFI', 'OMFI:MDFL:SampleRate', 'OMFI:MDFL:Length'],
    'WAVD': ['OMFI:WAVD:Summary'],
    'AIFD': ['OMFI:AIFD:Summary'],
    'WAVE': ['OMFI:WAVE:MobID', 'OMFI:WAVE:Data'],
    'AIFC': ['OMFI:AIFC:MobID', 'OMFI:AIFC:Data'],
    'CLSD': ['OMFI:CLSD:ClassID'],
}

INT_TYPES = {  # type name: (size, signed)
    'omfi:Boolean': (1, False), 'omfi:Int8': (1, True), 'omfi:Char': (1, True),
    'omfi:UInt8': (1, False), 'omfi:Uchar': (1, False),
    'omfi:Int16': (2, True), 'omfi:Short': (2, True), 'omfi:UInt16': (2, False),
    'omfi:Ushort': (2, False), 'omfi:Int32': (4, True), 'omfi:Long': (4, True),
    'omfi:UInt32': (4, False), 'omfi:Ulong': (4, False), 'omfi:Int64': (8, True),
    'omfi:Position32': (4, True), 'omfi:Length32': (4, True), 'omfi:Position64': (8, True),
    'omfi:Length64': (8, True), 'omfi:ArgIDType': (4, True), 'omfi:JPEGTableIDType': (4, True),
    'omfi:UsageCodeType': (4, True), 'omfi:ColorSitingType': (4, True),
    'omfi:AttrKind': (2, False), 'omfi:TrackType': (2, False), 'omfi:FadeType': (2, False),
    'omfi:InterpKind': (2, False), 'omfi:EditHintType': (2, False),
    'omfi:LayoutType': (2, False), 'omfi:TapeCaseType': (2, False),
    'omfi:VideoSignalType': (2, False), 'omfi:TapeFormatType': (2, False),
    'omfi:EdgeType': (2, False), 'omfi:FilmType': (2, False),
    'omfi:PhysicalMobType': (2, False), 'omfi:CharSetType': (2, False),
    'omfi:DirectionCode': (2, False), 'omfi:ColorSpace': (2, False),
    'omfi:PulldownKindType': (2, False), 'omfi:PulldownDirectionType': (2, False),
    'omfi:PhaseFrameType': (2, True),
}
STRING_TYPES = ('omfi:String', 'omfi:UniqueName')
LENGTH_TYPES = ('omfi:Length32', 'omfi:Length64', 'omfi:Long')
MEDIA_EXT = {'AIFC': 'aif', 'WAVE': 'wav', 'TIFF': 'tif', 'JPEG': 'jpg'}
BIG_VALUE = 64
STRICT = False  # --strict: the rules a new writer follows (see the usage text)


class Malformed(Exception):
    pass


class Segment:
    __slots__ = ('imm', 'offset', 'length')

    def __init__(self, imm=None, offset=0, length=0):
        self.imm, self.offset, self.length = imm, offset, length


class Value:
    __slots__ = ('obj', 'prop', 'type', 'segs', 'reflist')

    def __init__(self, obj, prop, typ):
        self.obj, self.prop, self.type, self.segs, self.reflist = obj, prop, typ, [], None

    def size(self):
        return sum(len(s.imm) if s.imm is not None else s.length for s in self.segs)


class Container:
    def __init__(self, path):
        self.path = path
        self.f = open(path, 'rb')
        self.f.seek(0, 2)
        self.size = self.f.tell()
        self.problems = []
        self.objects = {}  # id -> list of Value in TOC order
        self.blocks = 0
        self.read_label()
        self.read_toc()

    def problem(self, text):
        self.problems.append(text)

    def read_at(self, offset, length):
        self.f.seek(offset)
        data = self.f.read(length)
        if len(data) != length:
            raise Malformed('value bytes past the end of the file at %d' % offset)
        return data

    def read_label(self):
        if self.size < 24:
            raise Malformed('file of %d bytes has no container label' % self.size)
        label = self.read_at(self.size - 24, 24)
        if label[:8] != MAGIC:
            raise Malformed('no Bento label magic at the end of the file')
        major_le = struct.unpack_from('<H', label, 12)[0]
        if major_le in (1, 2):
            self.end = '<'
        elif major_le in (0x100, 0x200):
            self.end = '>'
        else:
            raise Malformed('unknown container version word 0x%04x' % major_le)
        e = self.end
        self.flags, self.bufsize, self.major, self.minor, self.toc_off, self.toc_size = \
            struct.unpack_from(e + 'HHHHII', label, 8)
        self.format = '1.0d5' if self.major == 2 else '1.0d4'
        if self.minor != 0:
            self.problem('label minor version %d (extended label) not expected' % self.minor)
        if self.major == 2 and self.bufsize < 1:
            raise Malformed('label TOC buffer size %d' % self.bufsize)
        if self.toc_off + self.toc_size + 24 != self.size:
            self.problem('TOC offset %d + size %d + 24 != file size %d'
                         % (self.toc_off, self.toc_size, self.size))
        if self.toc_off % 4:
            self.problem('TOC offset %d not a multiple of 4' % self.toc_off)
        if self.toc_off + self.toc_size > self.size - 24:
            raise Malformed('TOC runs past the label')
        if self.major == 2 and self.flags not in (0x0101, 0):
            self.problem('label flags 0x%04x' % self.flags)

    def u32(self, b, o):
        return struct.unpack_from(self.end + 'I', b, o)[0]

    def add_value(self, obj, prop, typ):
        v = Value(obj, prop, typ)
        self.objects.setdefault(obj, []).append(v)
        return v

    def read_toc(self):
        toc = self.read_at(self.toc_off, self.toc_size)
        if self.major == 2:
            self.read_toc_d5(toc)
        else:
            self.read_toc_d4(toc)

    def read_toc_d4(self, toc):
        if len(toc) % 24:
            self.problem('1.0d4 TOC size %d not a multiple of 24' % len(toc))
        cur = None
        e = self.end
        for pos in range(0, len(toc) - len(toc) % 24, 24):
            obj, prop, typ, off, length, gen, flags = struct.unpack_from(e + 'IIIIIHH', toc, pos)
            if cur is None or (cur.obj, cur.prop, cur.type) != (obj, prop, typ) or not cur_contd:
                cur = self.add_value(obj, prop, typ)
            if flags & 1:
                if length > 4:
                    self.problem('immediate of %d bytes at TOC entry %d' % (length, pos // 24))
                cur.segs.append(Segment(imm=toc[pos + 12:pos + 12 + min(length, 4)]))
            else:
                cur.segs.append(Segment(offset=off, length=length))
            cur_contd = bool(flags & 2)
        self.blocks = 0

    def read_toc_d5(self, toc):
        block = self.bufsize * 1024
        payload = {1: 12, 2: 8, 3: 4, 4: 4, 5: 8, 6: 8, 7: 12, 8: 12, 9: 0, 10: 4, 11: 4,
                   12: 4, 13: 4, 14: 4, 15: 4, 16: 4, 17: 4, 18: 8, 19: 8, 20: 8, 21: 12,
                   22: 12, 23: 12, 24: 0, 25: 16, 26: 16, 0xFF: 0}
        pos = 0
        obj = prop = typ = None
        cur = None
        pending_ref = None
        contd = False
        first = True
        gen_block = -1      # the block whose first triple was followed by ExplicitGen
        want_gen = None     # the block whose first triple still waits for it
        n = len(toc)
        self.blocks = (n + block - 1) // block if n else 0
        while pos < n:
            code = toc[pos]
            if code not in payload:
                raise Malformed('unknown TOC code %d at TOC byte %d' % (code, pos))
            size = 1 + payload[code]
            block_end = (pos // block + 1) * block
            if pos + size > block_end:
                self.problem('TOC entry (code %d) at byte %d crosses the block boundary at %d'
                             % (code, pos, block_end))
            if pos + size > n:
                raise Malformed('TOC entry at byte %d runs past the TOC' % pos)
            p = toc[pos + 1:pos + size]
            pos += size
            if code == 0xFF:
                continue
            if code == 24:
                rest = toc[pos:min(block_end, n)]
                if any(b != 0xFF for b in rest):
                    self.problem('bytes other than 0xFF after EndOfBufr in block at %d'
                                 % (block_end - block))
                pos = block_end
                continue
            if first and code != 1:
                self.problem('the TOC does not start with NewObject')
            first = False
            if code in (1, 2, 3):
                if cur is not None and contd:
                    self.problem('value of object 0x%x ends with a continued segment' % cur.obj)
                if code == 1:
                    obj, prop, typ = self.u32(p, 0), self.u32(p, 4), self.u32(p, 8)
                elif code == 2:
                    if obj is None:
                        raise Malformed('NewProperty before any object')
                    prop, typ = self.u32(p, 0), self.u32(p, 4)
                else:
                    if prop is None:
                        raise Malformed('NewType before any property')
                    typ = self.u32(p, 0)
                cur = None
                pending_ref = None
                contd = False
                blk = (pos - size) // block
                if blk != gen_block and want_gen != blk:
                    want_gen = blk
                continue
            if code == 4:
                if want_gen is not None:
                    gen_block, want_gen = want_gen, None
                continue
            if want_gen is not None:
                if STRICT:
                    self.problem('the first entry of TOC block %d has no ExplicitGen' % want_gen)
                gen_block, want_gen = want_gen, None
            if code == 15:
                pending_ref = self.u32(p, 0)
                continue
            if code in (16, 17, 18, 19, 20, 21, 22, 23):
                continue
            if obj is None or prop is None:
                raise Malformed('value segment before any object at TOC byte %d' % (pos - size))
            if cur is None or not contd:
                cur = self.add_value(obj, prop, typ)
                cur.reflist = pending_ref
                pending_ref = None
            if code in (5, 6):
                cur.segs.append(Segment(offset=self.u32(p, 0), length=self.u32(p, 4)))
            elif code in (7, 8):
                hi, lo = self.u32(p, 0), self.u32(p, 4)
                cur.segs.append(Segment(offset=(hi << 32) | lo, length=self.u32(p, 8)))
                self.problem('8-byte offset segment (code %d) in a file below 4 GiB' % code)
            elif code in (25, 26):
                hi, lo, lh, ll = (self.u32(p, 0), self.u32(p, 4), self.u32(p, 8),
                                  self.u32(p, 12))
                cur.segs.append(Segment(offset=(hi << 32) | lo, length=(lh << 32) | ll))
            elif code == 9:
                cur.segs.append(Segment(imm=b''))
            elif code in (10, 11, 12, 13, 14):
                length = {10: 1, 11: 2, 12: 3, 13: 4, 14: 4}[code]
                cur.segs.append(Segment(imm=p[:length]))
            contd = code in (6, 8, 14, 26)
        if contd:
            self.problem('the last value ends with a continued segment')
        if n % 4:
            self.problem('TOC size %d not a multiple of 4' % n)

    def value_bytes(self, v, limit=None):
        out = []
        total = 0
        for s in v.segs:
            if s.imm is not None:
                out.append(s.imm)
                total += len(s.imm)
            else:
                take = s.length if limit is None else min(s.length, max(0, limit - total))
                if s.offset + s.length > self.size:
                    raise Malformed('segment %d+%d past the end of the file' % (s.offset, s.length))
                if take:
                    out.append(self.read_at(s.offset, take))
                total += take
            if limit is not None and total >= limit:
                break
        return b''.join(out)

    def stream_value(self, v, sink):
        for s in v.segs:
            if s.imm is not None:
                sink(s.imm)
                continue
            done = 0
            while done < s.length:
                n = min(1 << 20, s.length - done)
                sink(self.read_at(s.offset + done, n))
                done += n


class OmfFile:
    def __init__(self, path):
        self.c = Container(path)
        self.problems = self.c.problems
        c = self.c
        self.prop_names = {}
        self.type_names = {}
        self.name_objects = set()
        self.ref_objects = set()
        for oid, values in c.objects.items():
            for v in values:
                if v.prop == 24 and v.type == 21:
                    self.prop_names[oid] = self.name_of(v)
                    self.name_objects.add(oid)
                elif v.prop == 23 and v.type == 21:
                    self.type_names[oid] = self.name_of(v)
                    self.name_objects.add(oid)
                elif v.prop == 31 and v.type == 32:
                    self.ref_objects.add(oid)
        self.check_container()
        # OMF objects: property name -> (type name, Value), in TOC order.
        self.props = {}
        for oid, values in c.objects.items():
            if oid in self.name_objects or oid in self.ref_objects:
                continue
            d = {}
            for v in values:
                if oid == 1 and 2 <= v.prop <= 10:
                    continue
                pname = self.prop_names.get(v.prop, '#%d' % v.prop)
                tname = self.type_names.get(v.type, '#%d' % v.type)
                d[pname] = (tname, v)
            self.props[oid] = d
        head = self.props.get(1)
        if not head:
            raise Malformed('object 1 carries no OMF header')
        self.rev1 = 'OMFI:ObjID' in head
        if 'OMFI:HEAD:ByteOrder' in head or 'OMFI:ByteOrder' in head:
            bo = self.raw(1, 'OMFI:HEAD:ByteOrder' if not self.rev1 else 'OMFI:ByteOrder')
            if bo[:2] == b'II':
                self.vend = '<'
            elif bo[:2] == b'MM':
                self.vend = '>'
            else:
                self.problem('HEAD ByteOrder %r' % bo)
                self.vend = '<'
        else:
            self.problem('HEAD has no ByteOrder')
            self.vend = '<'
        self.classes = {}
        for oid, d in self.props.items():
            key = 'OMFI:ObjID' if self.rev1 else 'OMFI:OOBJ:ObjClass'
            if key in d:
                self.classes[oid] = self.raw(oid, key)[:4].decode('latin-1')
            else:
                self.classes[oid] = '????'
        self.clsd_parents = {}

    def problem(self, text):
        self.problems.append(text)

    def name_of(self, v):
        b = self.c.value_bytes(v)
        if not b.endswith(b'\0'):
            self.problem('name value of object 0x%x without NUL' % v.obj)
        return b.rstrip(b'\0').decode('latin-1')

    def check_container(self):
        c = self.c
        top = c.objects.get(1)
        if not top:
            raise Malformed('the container has no TOC object (id 1)')
        toc_vals = {v.prop: v for v in top if v.type == 19}
        for p in (2, 3, 4, 5, 6):
            if p not in toc_vals:
                self.problem('TOC object lacks property %d' % p)
        ids = set(c.objects)
        for values in c.objects.values():
            for v in values:
                ids.add(v.prop)
                ids.add(v.type)
                if v.reflist is not None:
                    ids.add(v.reflist)
        if 2 in toc_vals:
            seed = struct.unpack(c.end + 'I', c.value_bytes(toc_vals[2]))[0]
            if ids and seed <= max(ids):
                self.problem('seed 0x%x not above the highest id 0x%x' % (seed, max(ids)))
        if 3 in toc_vals:
            ms = struct.unpack(c.end + 'I', c.value_bytes(toc_vals[3]))[0]
            if ms != 0x10000:
                self.problem('minimum seed 0x%x' % ms)
        for p, want in ((4, (c.toc_off, c.toc_size)), (5, (0, c.size))):
            if p in toc_vals:
                segs = toc_vals[p].segs
                got = (segs[0].offset, segs[0].length) if len(segs) == 1 and segs[0].imm is None else None
                if got != want:
                    self.problem('TOC object property %d is %s, expected %s' % (p, got, want))
        for values in c.objects.values():
            for v in values:
                for s in v.segs:
                    if s.imm is None and s.offset + s.length > c.size:
                        self.problem('segment %d+%d of object 0x%x past the end of the file'
                                     % (s.offset, s.length, v.obj))
                for ident, what in ((v.prop, 'property'), (v.type, 'type')):
                    if ident >= 0x10000 and ident not in (self.prop_names if what == 'property'
                                                          else self.type_names):
                        self.problem('%s id 0x%x has no name object' % (what, ident))
                if v.reflist is not None and v.reflist not in self.ref_objects:
                    self.problem('references-recording object 0x%x of object 0x%x missing'
                                 % (v.reflist, v.obj))
                if v.prop == 31 and v.type == 32:
                    for s in v.segs:
                        n = len(s.imm) if s.imm is not None else s.length
                        if n % 8 or (STRICT and n != 8):
                            self.problem('recording value of object 0x%x with a segment of %d '
                                         'bytes' % (v.obj, n))

    # --- value access -------------------------------------------------------------------
    def has(self, oid, pname):
        return pname in self.props.get(oid, {})

    def raw(self, oid, pname, limit=None):
        return self.c.value_bytes(self.props[oid][pname][1], limit)

    def type_of(self, oid, pname):
        return self.props[oid][pname][0]

    def int_value(self, oid, pname):
        tname = self.type_of(oid, pname)
        b = self.raw(oid, pname)
        size, signed = INT_TYPES.get(tname, (len(b), True))
        if len(b) != size:
            raise Malformed('%s of object 0x%x is %d bytes, type %s needs %d'
                            % (pname, oid, len(b), tname, size))
        return int.from_bytes(b, 'little' if self.vend == '<' else 'big', signed=signed)

    def rational(self, oid, pname):
        b = self.raw(oid, pname)
        if len(b) != 8:
            raise Malformed('%s of object 0x%x: rational of %d bytes' % (pname, oid, len(b)))
        return struct.unpack(self.vend + 'ii', b)

    def string(self, oid, pname):
        return self.raw(oid, pname).split(b'\0')[0].decode('latin-1')

    def uid(self, oid, pname):
        b = self.raw(oid, pname)
        if len(b) != 12:
            raise Malformed('%s of object 0x%x: UID of %d bytes' % (pname, oid, len(b)))
        return struct.unpack(self.vend + 'iII', b)

    def key_map(self, v):
        if v.reflist is None:
            return None
        rec = [x for x in self.c.objects.get(v.reflist, []) if x.prop == 31 and x.type == 32]
        if not rec:
            return None
        b = self.c.value_bytes(rec[0])
        if len(b) % 8:
            self.problem('recording value of object 0x%x of %d bytes' % (v.reflist, len(b)))
        m = {}
        for i in range(0, len(b) - len(b) % 8, 8):
            key, target = struct.unpack_from(self.c.end + 'II', b, i)
            m[key] = target
        return m

    def resolve(self, v, key):
        if self.rev1:
            return key
        m = self.key_map(v)
        if m is None:
            self.problem('reference of object 0x%x without a recording object' % v.obj)
            return key
        if key not in m:
            self.problem('reference key 0x%x of object 0x%x not recorded' % (key, v.obj))
            return key
        return m[key]

    def refs(self, oid, pname):
        """The objects an ObjRef or ObjRefArray names, in order."""
        tname, v = self.props[oid][pname]
        b = self.c.value_bytes(v)
        e = self.c.end
        if tname == 'omfi:ObjRef':
            if self.rev1:
                if len(b) != 8:
                    raise Malformed('1.x reference of %d bytes in 0x%x' % (len(b), oid))
                return [struct.unpack_from(e + 'I', b, 0)[0]]
            if len(b) != 4:
                raise Malformed('reference of %d bytes in object 0x%x' % (len(b), oid))
            return [self.resolve(v, struct.unpack(e + 'I', b)[0])]
        if tname == 'omfi:ObjRefArray':
            if len(b) < 2:
                raise Malformed('reference array of %d bytes in object 0x%x' % (len(b), oid))
            count = struct.unpack_from(self.vend + 'H', b, 0)[0]
            width = 8 if self.rev1 else 4
            if (len(b) - 2) % width or (len(b) - 2) // width != count:
                self.problem('%s of object 0x%x: count %d for %d bytes' % (pname, oid, count,
                                                                           len(b)))
            keys = [struct.unpack_from(e + 'I', b, 2 + i * width)[0]
                    for i in range((len(b) - 2) // width)]
            return [k if self.rev1 else self.resolve(v, k) for k in keys]
        if tname == 'omfi:MobIndex':
            return [t for _, t in self.mob_index(oid, pname)]
        return []

    def mob_index(self, oid, pname):
        b = self.raw(oid, pname)
        count = struct.unpack_from(self.vend + 'H', b, 0)[0]
        if (len(b) - 2) % 20 or (len(b) - 2) // 20 != count:
            self.problem('%s: count %d for %d bytes' % (pname, count, len(b)))
        out = []
        for i in range((len(b) - 2) // 20):
            uid = struct.unpack_from(self.vend + 'iII', b, 2 + 20 * i)
            target = struct.unpack_from(self.c.end + 'I', b, 14 + 20 * i)[0]
            out.append((uid, target))
        return out

    def is_a(self, oid, cls):
        c = self.classes.get(oid)
        table = BUILTIN_1X if self.rev1 else BUILTIN_2X
        seen = set()
        while c and c not in seen:
            if c == cls:
                return True
            seen.add(c)
            c = table.get(c, self.clsd_parents.get(c))
        return False

    # --- formatting ---------------------------------------------------------------------
    def format_value(self, oid, pname):
        tname, v = self.props[oid][pname]
        size = v.size()
        vend = 'little' if self.vend == '<' else 'big'
        if tname in INT_TYPES:
            b = self.raw(oid, pname)
            want = INT_TYPES[tname][0]
            if len(b) != want:
                return '<%d bytes> %s' % (len(b), b.hex())
            return str(int.from_bytes(b, vend, signed=INT_TYPES[tname][1]))
        if tname in STRING_TYPES:
            b = self.raw(oid, pname)
            return json.dumps(b.split(b'\0')[0].decode('latin-1'))
        if tname in ('omfi:ClassID', 'omfi:ObjectTag'):
            return self.raw(oid, pname).decode('latin-1')
        if tname == 'omfi:VersionType':
            b = self.raw(oid, pname)
            return '%d.%d' % (b[0], b[1]) if len(b) == 2 else b.hex()
        if tname in ('omfi:Rational', 'omfi:ExactEditRate'):
            b = self.raw(oid, pname)
            return '%d/%d' % struct.unpack(self.vend + 'ii', b) if len(b) == 8 else b.hex()
        if tname == 'omfi:UID':
            b = self.raw(oid, pname)
            return '%d.%u.%u' % struct.unpack(self.vend + 'iII', b) if len(b) == 12 else b.hex()
        if tname == 'omfi:TimeStamp':
            b = self.raw(oid, pname)
            if len(b) != 5:
                return b.hex()
            return '%u gmt=%d' % (struct.unpack(self.vend + 'I', b[:4])[0], b[4])
        if tname == 'omfi:ProductVersion':
            b = self.raw(oid, pname)
            if len(b) != 10:
                return b.hex()
            return '%d.%d.%d type=%d patch=%d' % struct.unpack(self.vend + 'HHHHH', b)
        if tname == 'omfi:Int32Array':
            b = self.raw(oid, pname)
            if len(b) % 4:
                return '<%d bytes> %s' % (len(b), b.hex())
            return '[' + ', '.join(str(x) for x in struct.unpack(self.vend + '%di' % (len(b) // 4), b)) + ']'
        if tname in ('omfi:Position32Array', 'omfi:Position64Array'):
            b = self.raw(oid, pname)
            w = 4 if tname == 'omfi:Position32Array' else 8
            n = struct.unpack_from(self.vend + 'H', b, 0)[0] if len(b) >= 2 else 0
            vals = [int.from_bytes(b[2 + i * w:2 + i * w + w], vend, signed=True)
                    for i in range((len(b) - 2) // w)]
            return 'count=%d %s' % (n, vals[:16])
        if size <= BIG_VALUE:
            b = self.raw(oid, pname)
            return '<%d bytes> %s' % (len(b), b.hex())
        h = hashlib.md5()
        self.c.stream_value(v, h.update)
        head = self.raw(oid, pname, 16)
        return '<%d bytes> %s... md5=%s' % (size, head.hex(), h.hexdigest())

    def label(self, oid):
        cls = self.classes.get(oid, '????')
        d = self.props.get(oid, {})
        if cls == 'DDEF' and 'OMFI:DDEF:DataKindID' in d:
            return 'DDEF ' + self.string(oid, 'OMFI:DDEF:DataKindID')
        if cls == 'EDEF' and 'OMFI:EDEF:EffectID' in d:
            return 'EDEF ' + self.string(oid, 'OMFI:EDEF:EffectID')
        return '%s @0x%x' % (cls, oid)

    def dump(self, out):
        printed = set()
        lines = out

        def emit(oid, depth):
            pad = '  ' * depth
            if oid not in self.props:
                lines.append('%s-> missing object 0x%x' % (pad, oid))
                return
            if oid in printed:
                lines.append('%s-> %s' % (pad, self.label(oid)))
                return
            printed.add(oid)
            lines.append('%s%s @0x%x' % (pad, self.classes.get(oid, '????'), oid))
            for pname, (tname, v) in self.props[oid].items():
                if tname in ('omfi:ObjRef', 'omfi:ObjRefArray', 'omfi:MobIndex'):
                    try:
                        targets = self.refs(oid, pname)
                    except Malformed as e:
                        self.problem(str(e))
                        continue
                    if tname == 'omfi:MobIndex':
                        entries = self.mob_index(oid, pname)
                        lines.append('%s  %s (%s) [%d]' % (pad, pname, tname, len(entries)))
                        for uid, t in entries:
                            lines.append('%s    %d.%u.%u' % ((pad,) + uid))
                            emit(t, depth + 3)
                        continue
                    if tname == 'omfi:ObjRefArray':
                        lines.append('%s  %s (%s) [%d]' % (pad, pname, tname, len(targets)))
                    else:
                        lines.append('%s  %s (%s)' % (pad, pname, tname))
                    for t in targets:
                        emit(t, depth + 2)
                    continue
                try:
                    text = self.format_value(oid, pname)
                except Malformed as e:
                    self.problem(str(e))
                    text = '<unreadable>'
                lines.append('%s  %s (%s) = %s' % (pad, pname, tname, text))

        emit(1, 0)
        return printed


def check_omf(o, reached):
    p = o.problem
    head = o.props[1]
    if o.classes[1] != 'HEAD':
        p('object 1 is of class %s, not HEAD' % o.classes[1])
    for oid, d in o.props.items():
        first = next(iter(d), None)
        want = 'OMFI:ObjID' if o.rev1 else 'OMFI:OOBJ:ObjClass'
        if first != want:
            p('first property of object 0x%x is %s' % (oid, first))
    for oid, d in o.props.items():
        for pname, (tname, v) in d.items():
            if tname in STRING_TYPES and any(s.imm is not None for s in v.segs):
                p('%s of object 0x%x stored as an immediate' % (pname, oid))
            if tname in STRING_TYPES and v.size() < 5:
                p('%s of object 0x%x shorter than 5 bytes' % (pname, oid))
            if (STRICT and tname in ('omfi:ObjRefArray', 'omfi:MobIndex') and
                    any(s.imm is not None for s in v.segs)):
                p('%s of object 0x%x stored as an immediate' % (pname, oid))
    if o.rev1:
        check_1x(o)
    else:
        check_2x(o)
    # Required properties.
    req = REQUIRED_1X if o.rev1 else REQUIRED_2X
    for oid in o.props:
        if oid == 1:
            continue
        for cls, names in req.items():
            if o.is_a(oid, cls):
                for n in names:
                    if n not in o.props[oid]:
                        p('%s @0x%x lacks %s' % (o.classes[oid], oid, n))
    # References resolve to objects.
    for oid, d in o.props.items():
        for pname, (tname, v) in d.items():
            if tname in ('omfi:ObjRef', 'omfi:ObjRefArray', 'omfi:MobIndex'):
                try:
                    for t in o.refs(oid, pname):
                        if t not in o.props:
                            p('%s of object 0x%x names object 0x%x, which is not in the file'
                              % (pname, oid, t))
                except Malformed as e:
                    p(str(e))


def length_of(o, oid):
    d = o.props[oid]
    for name in ('OMFI:CPNT:Length', 'OMFI:CLIP:Length', 'OMFI:TRKG:GroupLength'):
        if name in d:
            return o.int_value(oid, name)
    if o.rev1 and o.classes.get(oid) == 'SEQU' and 'OMFI:SEQU:Sequence' in d:
        return seq_sum(o, oid, 'OMFI:SEQU:Sequence')
    return None


def seq_sum(o, oid, pname):
    total = 0
    for c in o.refs(oid, pname):
        if c not in o.props:
            continue
        n = length_of(o, c) or 0
        total += -n if o.classes.get(c) == 'TRAN' else n
    return total


def sound_channels(o, desc):
    cls = o.classes.get(desc)
    name = 'OMFI:%s:Summary' % cls
    if name not in o.props.get(desc, {}):
        return None
    b = o.raw(desc, name, 4096)
    if cls == 'WAVD':
        # RIFF: find "fmt " and its channel count.
        i = 12
        while i + 8 <= len(b):
            cid, size = b[i:i + 4], struct.unpack_from('<I', b, i + 4)[0]
            if cid == b'fmt ' and i + 12 <= len(b):
                return struct.unpack_from('<H', b, i + 10)[0]
            i += 8 + size + (size & 1)
        return None
    if cls == 'AIFD':
        i = 12
        while i + 8 <= len(b):
            cid, size = b[i:i + 4], struct.unpack_from('>I', b, i + 4)[0]
            if cid == b'COMM' and i + 10 <= len(b):
                return struct.unpack_from('>h', b, i + 8)[0]
            i += 8 + size + (size & 1)
        return None
    return None


def kind_name(o, ddef):
    if ddef in o.props and o.has(ddef, 'OMFI:DDEF:DataKindID'):
        return o.string(ddef, 'OMFI:DDEF:DataKindID')
    return None


def check_2x(o):
    p = o.problem
    head = o.props[1]
    if 'OMFI:HEAD:Version' not in head:
        p('HEAD has no Version')
    else:
        b = o.raw(1, 'OMFI:HEAD:Version')
        if b != b'\x02\x00':
            p('HEAD Version %s, readers take only 2.0' % b.hex())
    if 'OMFI:HEAD:ToolkitVersion' in head:
        b = o.raw(1, 'OMFI:HEAD:ToolkitVersion')
        if len(b) >= 12:
            v = struct.unpack_from(o.vend + 'iii', b)
            if v == (2, 0, 0) or v[0] >= 3:
                p('HEAD ToolkitVersion %d.%d.%d is refused by readers' % v)
    for n in ('OMFI:HEAD:LastModified', 'OMFI:HEAD:Mobs', 'OMFI:HEAD:DefinitionObjects'):
        if n not in head:
            p('HEAD lacks %s' % n)
    defs = set(o.refs(1, 'OMFI:HEAD:DefinitionObjects')) if 'OMFI:HEAD:DefinitionObjects' in head else set()
    mobs = o.refs(1, 'OMFI:HEAD:Mobs') if 'OMFI:HEAD:Mobs' in head else []
    if len(set(mobs)) != len(mobs):
        p('HEAD Mobs lists a mob twice')
    mobset = set(mobs)
    # Class dictionary.
    clsd = {}
    if 'OMFI:HEAD:ClassDictionary' in head:
        for c in o.refs(1, 'OMFI:HEAD:ClassDictionary'):
            if c in o.props and o.has(c, 'OMFI:CLSD:Class'):
                code = o.raw(c, 'OMFI:CLSD:Class')[:4].decode('latin-1')
                clsd[c] = code
        for c, code in clsd.items():
            if o.has(c, 'OMFI:CLSD:ParentClass'):
                parent = o.refs(c, 'OMFI:CLSD:ParentClass')[0]
                if parent in clsd:
                    o.clsd_parents[code] = clsd[parent]
                else:
                    p('CLSD %s names a parent that is not in the class dictionary' % code)
            elif code not in BUILTIN_2X:
                p('CLSD %s without a parent class' % code)
    for oid, cls in o.classes.items():
        if cls not in BUILTIN_2X and cls not in o.clsd_parents:
            p('object 0x%x of class %s, which is not built in and has no CLSD' % (oid, cls))
    by_id = {}
    for oid in o.props:
        if o.is_a(oid, 'MOBJ'):
            if oid not in mobset:
                p('%s @0x%x is not in HEAD Mobs' % (o.classes[oid], oid))
            if o.has(oid, 'OMFI:MOBJ:MobID'):
                uid = o.uid(oid, 'OMFI:MOBJ:MobID')
                if uid in by_id:
                    p('mob id %d.%u.%u used twice' % uid)
                by_id[uid] = oid
    for oid, d in o.props.items():
        cls = o.classes[oid]
        for name in ('OMFI:CPNT:DataKind', 'OMFI:CTLP:DataKind'):
            if name in d:
                t = o.refs(oid, name)[0]
                if o.classes.get(t) != 'DDEF':
                    p('%s of 0x%x names a %s' % (name, oid, o.classes.get(t)))
                elif t not in defs:
                    p('DDEF %s used by 0x%x is not in DefinitionObjects' % (kind_name(o, t), oid))
        if 'OMFI:EFFE:EffectKind' in d:
            t = o.refs(oid, 'OMFI:EFFE:EffectKind')[0]
            if o.classes.get(t) != 'EDEF':
                p('EffectKind of 0x%x names a %s' % (oid, o.classes.get(t)))
            elif t not in defs:
                p('EDEF of effect 0x%x is not in DefinitionObjects' % oid)
        if cls == 'SEQU' and 'OMFI:SEQU:Components' in d and 'OMFI:CPNT:Length' in d:
            want = o.int_value(oid, 'OMFI:CPNT:Length')
            got = seq_sum(o, oid, 'OMFI:SEQU:Components')
            if want != got:
                p('SEQU @0x%x has length %d, its segments minus transitions give %d'
                  % (oid, want, got))
            comps = o.refs(oid, 'OMFI:SEQU:Components')
            for i, c in enumerate(comps):
                if o.classes.get(c) == 'TRAN' and (i == 0 or i == len(comps) - 1 or
                                                    o.classes.get(comps[i - 1]) == 'TRAN'):
                    p('TRAN @0x%x of SEQU @0x%x is not between two segments' % (c, oid))
        if cls == 'NEST' and 'OMFI:NEST:Slots' in d and 'OMFI:CPNT:Length' in d:
            want = o.int_value(oid, 'OMFI:CPNT:Length')
            for s in o.refs(oid, 'OMFI:NEST:Slots'):
                if s in o.props and length_of(o, s) != want:
                    p('NEST @0x%x of length %d holds a slot of length %s'
                      % (oid, want, length_of(o, s)))
        if cls == 'SCLP' and o.has(oid, 'OMFI:SCLP:SourceID'):
            uid = o.uid(oid, 'OMFI:SCLP:SourceID')
            if uid != (0, 0, 0) and uid in by_id:
                track = o.int_value(oid, 'OMFI:SCLP:SourceTrackID')
                if track not in track_ids(o, by_id[uid]):
                    p('SCLP @0x%x names track %d of mob %d.%u.%u, which has no such track'
                      % ((oid, track) + uid))
    # File mobs: sound tracks against the descriptor's channels.
    for oid in o.props:
        if o.classes[oid] == 'SMOB' and o.has(oid, 'OMFI:SMOB:MediaDescription'):
            desc = o.refs(oid, 'OMFI:SMOB:MediaDescription')[0]
            ch = sound_channels(o, desc) if desc in o.props else None
            if ch is None:
                continue
            sound = 0
            for s in o.refs(oid, 'OMFI:MOBJ:Slots') if o.has(oid, 'OMFI:MOBJ:Slots') else []:
                if s in o.props and o.has(s, 'OMFI:MSLT:Segment'):
                    seg = o.refs(s, 'OMFI:MSLT:Segment')[0]
                    if seg in o.props and o.has(seg, 'OMFI:CPNT:DataKind'):
                        k = kind_name(o, o.refs(seg, 'OMFI:CPNT:DataKind')[0])
                        if k in ('omfi:data:Sound', 'omfi:data:StereoSound'):
                            sound += 1
            if sound != ch:
                p('file mob @0x%x has %d sound tracks, its %s %d channels'
                  % (oid, sound, o.classes[desc], ch))
    if 'OMFI:HEAD:MediaData' in head:
        for m in o.refs(1, 'OMFI:HEAD:MediaData'):
            if m in o.props and o.has(m, 'OMFI:MDAT:MobID'):
                uid = o.uid(m, 'OMFI:MDAT:MobID')
                if uid not in by_id:
                    p('%s @0x%x names mob %d.%u.%u, which is not in the file'
                      % ((o.classes[m], m) + uid))


def track_ids(o, mob):
    out = set()
    if o.rev1:
        return out
    if not o.has(mob, 'OMFI:MOBJ:Slots'):
        return out
    for s in o.refs(mob, 'OMFI:MOBJ:Slots'):
        if s in o.props and o.has(s, 'OMFI:MSLT:TrackDesc'):
            t = o.refs(s, 'OMFI:MSLT:TrackDesc')[0]
            if t in o.props and o.has(t, 'OMFI:TRKD:TrackID'):
                out.add(o.int_value(t, 'OMFI:TRKD:TrackID'))
    return out


def check_1x(o):
    p = o.problem
    head = o.props[1]
    if 'OMFI:Version' in head and o.raw(1, 'OMFI:Version') != b'\x01\x00':
        p('1.x HEAD Version %s' % o.raw(1, 'OMFI:Version').hex())
    if 'OMFI:ObjectSpine' not in head:
        p('1.x HEAD lacks ObjectSpine')
    spine = set(o.refs(1, 'OMFI:ObjectSpine')) if 'OMFI:ObjectSpine' in head else set()
    clsd = {}
    if 'OMFI:ClassDictionary' in head:
        for c in o.refs(1, 'OMFI:ClassDictionary'):
            if c in o.props and o.has(c, 'OMFI:CLSD:ClassID'):
                clsd[c] = o.raw(c, 'OMFI:CLSD:ClassID')[:4].decode('latin-1')
        for c, code in clsd.items():
            if o.has(c, 'OMFI:CLSD:ParentClass'):
                parent = o.refs(c, 'OMFI:CLSD:ParentClass')[0]
                if parent in clsd:
                    o.clsd_parents[code] = clsd[parent]
    for oid, cls in o.classes.items():
        if cls not in BUILTIN_1X and cls not in o.clsd_parents and cls not in clsd.values():
            p('object 0x%x of class %s, which is not standard in 1.x and has no CLSD'
              % (oid, cls))
    mobs = {}
    for oid in o.props:
        if o.classes[oid] == 'MOBJ' and o.has(oid, 'OMFI:MOBJ:MobID'):
            mobs[o.uid(oid, 'OMFI:MOBJ:MobID')] = oid
            if oid not in spine:
                p('mob @0x%x is not in ObjectSpine' % oid)
    for index in ('OMFI:CompositionMobs', 'OMFI:SourceMobs', 'OMFI:MediaData'):
        if index not in head:
            continue
        for uid, t in o.mob_index(1, index):
            if t not in o.props:
                continue
            if index == 'OMFI:MediaData':
                cls = o.classes[t]
                name = 'OMFI:%s:MobID' % cls
                if not o.has(t, name) or o.uid(t, name) != uid:
                    p('MediaData entry %d.%u.%u does not match its object @0x%x' % (uid + (t,)))
                if uid not in mobs:
                    p('MediaData entry %d.%u.%u names no mob of the file' % uid)
            elif not o.has(t, 'OMFI:MOBJ:MobID') or o.uid(t, 'OMFI:MOBJ:MobID') != uid:
                p('%s entry %d.%u.%u does not match mob @0x%x' % ((index,) + uid + (t,)))
            if t not in spine:
                p('object @0x%x of %s is not in ObjectSpine' % (t, index))
    indexed = set()
    for index in ('OMFI:CompositionMobs', 'OMFI:SourceMobs'):
        if index in head:
            indexed.update(t for _, t in o.mob_index(1, index))
    for uid, oid in mobs.items():
        if oid not in indexed:
            p('mob @0x%x is in no mob index' % oid)
    # Tracks, labels, lengths and channels.
    for uid, oid in mobs.items():
        tracks = o.refs(oid, 'OMFI:TRKG:Tracks') if o.has(oid, 'OMFI:TRKG:Tracks') else []
        labels = set()
        longest = 0
        sound = 0
        mob_rate = o.rational(oid, 'OMFI:CPNT:EditRate') if o.has(oid, 'OMFI:CPNT:EditRate') else None
        for t in tracks:
            if t not in o.props or not o.has(t, 'OMFI:TRAK:TrackComponent'):
                continue
            c = o.refs(t, 'OMFI:TRAK:TrackComponent')[0]
            kind = o.int_value(c, 'OMFI:CPNT:TrackKind') if o.has(c, 'OMFI:CPNT:TrackKind') else 0
            label = o.int_value(t, 'OMFI:TRAK:LabelNumber') if o.has(t, 'OMFI:TRAK:LabelNumber') else None
            if (kind, label) in labels:
                p('mob @0x%x has two tracks of kind %d with label %s' % (oid, kind, label))
            labels.add((kind, label))
            if kind == 2:
                sound += 1
            n = length_of(o, c)
            if n is not None:
                # A track's length in the mob's edit rate (its first track's).
                rate = o.rational(c, 'OMFI:CPNT:EditRate') if o.has(c, 'OMFI:CPNT:EditRate') else None
                if mob_rate and rate and rate[0] > 0 and rate[1] > 0 and mob_rate[1] > 0:
                    n = -(-n * mob_rate[0] * rate[1] // (mob_rate[1] * rate[0]))
                longest = max(longest, n)
        if o.has(oid, 'OMFI:TRKG:GroupLength') and abs(o.int_value(oid, 'OMFI:TRKG:GroupLength') - longest) > 1:
            p('mob @0x%x GroupLength %d, longest track %d'
              % (oid, o.int_value(oid, 'OMFI:TRKG:GroupLength'), longest))
        if o.has(oid, 'OMFI:MOBJ:PhysicalMedia'):
            desc = o.refs(oid, 'OMFI:MOBJ:PhysicalMedia')[0]
            ch = sound_channels(o, desc) if desc in o.props else None
            if ch is not None and ch != sound:
                p('file mob @0x%x has %d sound tracks, its %s %d channels'
                  % (oid, sound, o.classes[desc], ch))
    for oid in o.props:
        if o.classes[oid] == 'SCLP' and o.has(oid, 'OMFI:SCLP:SourceID'):
            uid = o.uid(oid, 'OMFI:SCLP:SourceID')
            if uid != (0, 0, 0) and uid in mobs:
                mob = mobs[uid]
                label = o.int_value(oid, 'OMFI:SCLP:SourceTrack')
                kind = o.int_value(oid, 'OMFI:CPNT:TrackKind')
                ok = False
                for t in o.refs(mob, 'OMFI:TRKG:Tracks'):
                    c = o.refs(t, 'OMFI:TRAK:TrackComponent')[0]
                    if (o.has(t, 'OMFI:TRAK:LabelNumber') and
                            o.int_value(t, 'OMFI:TRAK:LabelNumber') == label and
                            o.int_value(c, 'OMFI:CPNT:TrackKind') == kind):
                        ok = True
                if not ok:
                    p('SCLP @0x%x names track %d (kind %d) of mob %d.%u.%u, which has none'
                      % ((oid, label, kind) + uid))


def media_objects(o):
    head = o.props[1]
    out = []
    if o.rev1:
        if 'OMFI:MediaData' in head:
            out = [t for _, t in o.mob_index(1, 'OMFI:MediaData')]
    elif 'OMFI:HEAD:MediaData' in head:
        out = o.refs(1, 'OMFI:HEAD:MediaData')
    return out


def data_value_of(o, m):
    cls = o.classes.get(m)
    for name in ('OMFI:%s:AudioData' % cls, 'OMFI:%s:Data' % cls, 'OMFI:%s:ImageData' % cls,
                 'OMFI:IDAT:ImageData'):
        if o.has(m, name):
            return o.props[m][name][1]
    return None


def main(argv):
    extract = None
    tree = True
    as_json = False
    args = []
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == '--extract' and i + 1 < len(argv):
            extract = argv[i + 1]
            i += 2
            continue
        if a == '--no-tree':
            tree = False
        elif a == '--json':
            as_json = True
        elif a == '--strict':
            global STRICT
            STRICT = True
        elif a.startswith('--'):
            sys.stderr.write(__doc__)
            return 2
        else:
            args.append(a)
        i += 1
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    try:
        o = OmfFile(args[0])
        lines = []
        reached = o.dump(lines)
        check_omf(o, reached)
    except (Malformed, struct.error, IndexError, KeyError, UnicodeDecodeError) as e:
        print('error: %s' % e)
        print('FAILED (unreadable file)')
        return 1
    except OSError as e:
        print('error: %s' % e)
        return 1
    c = o.c
    omf_count = len(o.props)
    bento_count = len(c.objects) - omf_count
    counts = {}
    for oid, cls in o.classes.items():
        counts[cls] = counts.get(cls, 0) + 1
    unreached = sorted(oid for oid in o.props if oid not in reached)
    if extract:
        os.makedirs(extract, exist_ok=True)
        for n, m in enumerate(media_objects(o), 1):
            v = data_value_of(o, m) if m in o.props else None
            if v is None:
                o.problem('media data object 0x%x without data' % m)
                continue
            ext = MEDIA_EXT.get(o.classes[m], 'bin')
            with open(os.path.join(extract, 'media-%d.%s' % (n, ext)), 'wb') as f:
                c.stream_value(v, f.write)
    if as_json:
        objs = []
        for oid in sorted(o.props):
            props = []
            for pname, (tname, v) in o.props[oid].items():
                entry = {'name': pname, 'type': tname, 'size': v.size()}
                if tname in ('omfi:ObjRef', 'omfi:ObjRefArray', 'omfi:MobIndex'):
                    entry['refs'] = o.refs(oid, pname)
                else:
                    entry['value'] = o.format_value(oid, pname)
                props.append(entry)
            objs.append({'id': oid, 'class': o.classes[oid], 'properties': props})
        print(json.dumps({'format': c.format, 'size': c.size, 'objects': objs,
                          'problems': o.problems}, indent=1))
        return 1 if o.problems else 0
    print('file: size=%d format=%s order=%s flags=0x%04x toc=%d+%d blocks=%d'
          % (c.size, c.format, 'LE' if c.end == '<' else 'BE', c.flags, c.toc_off,
             c.toc_size, c.blocks))
    print('objects: %d omf, %d bento (names %d, references %d)'
          % (omf_count, bento_count, len(o.name_objects), len(o.ref_objects)))
    print('classes: ' + ' '.join('%s=%d' % (k, counts[k]) for k in sorted(counts)))
    if tree:
        for line in lines:
            print(line)
    if unreached:
        print('unreferenced: ' + ' '.join('%s @0x%x' % (o.classes[x], x) for x in unreached))
    for pr in o.problems:
        print('error: ' + pr)
    print('ok' if not o.problems else 'FAILED (%d problems)' % len(o.problems))
    return 1 if o.problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
