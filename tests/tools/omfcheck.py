#!/usr/bin/python3
"""omfcheck.py: what a composition in an OMF file amounts to, read with omfdump.py.

Usage:
  omfcheck.py slots FILE        the top-level composition's tracks
  omfcheck.py chains FILE       every source clip of the compositions followed to its media
  omfcheck.py transitions FILE  the transitions of the compositions and the sequences they stand in
  omfcheck.py locators FILE     the Mac locators of the file's descriptors
  omfcheck.py media FILE        the media data objects and the file mobs they belong to
  omfcheck.py mobs FILE         every mob: kind, id, name and tracks
  omfcheck.py effects FILE      the effects of the compositions' clips, as they nest
  omfcheck.py all FILE          slots, chains, transitions, locators and media (one reading)

Reads the file with omfdump.py (beside this script), which parses the Bento container and the
OMF objects from the format's facts alone; nothing here shares code with a writer. Both OMF 2.x
and 1.x files are read; slots, chains and transitions need a 2.x file.

slots: one line per track (MSLT) of the top-level composition mob (the only composition mob, or
else the one in HEAD:PrimaryMobs whose AppCode is 0), in order:
  slot ID KIND LENGTH clips=N tracks=T rate=R
KIND is the data kind without "omfi:data:" (Picture, Sound, Timecode), LENGTH the segment's
length, N the SCLPs anywhere below the segment, T the tracks the segment holds (the slots of a
NEST of layers, else 1), R the edit rate. Then
  tracks CLIPS...
  lengths LENGTHS...
for every track of every slot in order (a NEST's layers one by one). Every NEST below the
composition mobs must have slots as long as itself (an error line per slot that is not).

chains: every SCLP below the tracks of every composition mob whose SourceID is not 0.0.0 must
name a mob of the file. A clip into a composition mob counts as nested. A clip into a master
mob must name a track the master mob has, whose segment is an SCLP (or a sequence starting with
one) naming a source mob with a media descriptor; a file mob's track (an SCLP, or an EFFE whose
argument -1 is one) must in turn name nothing (0.0.0) or a tape or import mob with the track it
names. Every clip must lie inside the track it names (start + length, counted in that track's
edit rate, at most its length). Prints
  clips=N master=M nested=C unresolved=U
and one "error: ..." line per broken chain.

transitions: every SEQU below the composition mobs: a TRAN must stand between two segments, be
no longer than either, with its CutPoint in 0..Length and an EFFE of its own length whose
EffectKind names an EDEF of HEAD:DefinitionObjects. One line per transition:
  transition WHERE SLOT KIND length=L cut=C effect='ID'
WHERE is "top" in the top-level composition mob, "nested" elsewhere; then "transitions=N".

locators: one line per MACL of a source mob's descriptor, sorted:
  locator 'MOBNAME' MOBID VOLUME:FILENAME dir=D omfi=B
with the mob's id, the volume name (2.x VName; 1.x VRef as "#n"), the descriptor's IsOMFI.

media: one line per media data object (2.x HEAD:MediaData, 1.x the MediaData index):
  media CLASS mob=ID file='NAME' data=SEGMENTS bytes=B
SEGMENTS lists where the data lie ("OFFSET+SIZE" per segment, "imm" for immediate bytes);
the mob id must name a file mob of the file (an error line otherwise).

effects: every EFFE below the tracks of the composition mobs that is not a transition's effect
(2.x), in mob, track and component order, outermost first, one line each:
  effect WHERE TRACK depth=D effect='ID' length=L args=[ARG:INPUT, ...] ARG=VALUE...
D counts the effects around it; each INPUT argument (a segment: SCLP, SREF, SEQU, NEST, EFFE)
shows its class and length, a nest or sequence its parts in parentheses; each value argument
shows as its id and value: a CVAL's value by its data kind (Rational n/d, Int32, Boolean
True/False, else the bytes in hex), a VVAL's control points as TIME:VALUE. The effect must name
an EDEF of HEAD:DefinitionObjects, each value must be as long as the effect; then "effects=N".

mobs: one line per mob (2.x HEAD:Mobs, 1.x ObjectSpine):
  mob KIND ID 'NAME' tracks=KID@RATE,KID@RATE,...
with each track's kind (V picture, A sound, T timecode), id and edit rate. KIND is composition, master, file, tape or import (2.x by class and descriptor, 1.x by
UsageCode and PhysicalMedia).

Exit status 0 without errors, 1 with errors (omfdump's problems included), 2 on bad usage.
"""

import os
import struct
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import omfdump  # noqa: E402

errors = []


def error(text):
    errors.append(text)


class Reader:
    def __init__(self, path):
        self.o = omfdump.OmfFile(path)
        self.rev1 = self.o.rev1
        o = self.o
        if not self.rev1:
            self.mobs = o.refs(1, 'OMFI:HEAD:Mobs') if o.has(1, 'OMFI:HEAD:Mobs') else []
        else:
            spine = o.refs(1, 'OMFI:ObjectSpine') if o.has(1, 'OMFI:ObjectSpine') else []
            self.mobs = [m for m in spine if o.classes.get(m) == 'MOBJ']
        self.by_id = {}
        for m in self.mobs:
            if o.has(m, 'OMFI:MOBJ:MobID'):
                self.by_id[o.uid(m, 'OMFI:MOBJ:MobID')] = m

    # --- values ---
    def get(self, oid, name):
        return self.o.int_value(oid, name) if self.o.has(oid, name) else None

    def ref(self, oid, name):
        if not self.o.has(oid, name):
            return None
        r = self.o.refs(oid, name)
        return r[0] if r else None

    def refs(self, oid, name):
        return self.o.refs(oid, name) if self.o.has(oid, name) else []

    def cls(self, oid):
        return self.o.classes.get(oid, '????')

    def length(self, oid):
        if self.rev1:
            return self.get(oid, 'OMFI:CLIP:Length') or 0
        return self.get(oid, 'OMFI:CPNT:Length') or 0

    def kind(self, oid):
        d = self.ref(oid, 'OMFI:CPNT:DataKind')
        if d is None or not self.o.has(d, 'OMFI:DDEF:DataKindID'):
            return '?'
        name = self.o.string(d, 'OMFI:DDEF:DataKindID')
        return name[len('omfi:data:'):] if name.startswith('omfi:data:') else name

    def name(self, mob):
        for p in ('OMFI:MOBJ:Name', 'OMFI:CPNT:Name'):
            if self.o.has(mob, p):
                return self.o.string(mob, p)
        return ''

    def mob_id(self, mob):
        return self.o.uid(mob, 'OMFI:MOBJ:MobID') if self.o.has(mob, 'OMFI:MOBJ:MobID') else None

    def descriptor(self, mob):
        return self.ref(mob, 'OMFI:MOBJ:PhysicalMedia' if self.rev1 else 'OMFI:SMOB:MediaDescription')

    def mob_kind(self, mob):
        o = self.o
        if self.rev1:
            usage = self.get(mob, 'OMFI:MOBJ:UsageCode')
            d = self.descriptor(mob)
            if d is None:
                return 'master' if usage == 7 else 'composition'
        else:
            c = self.cls(mob)
            if c == 'CMOB':
                return 'composition'
            if c == 'MMOB':
                return 'master'
            d = self.descriptor(mob)
            if d is None:
                return 'source'
        if o.is_a(d, 'MDTP') or o.is_a(d, 'MDFM'):
            return 'tape'
        if self.cls(d) == 'GMFL':
            return 'import'
        if o.is_a(d, 'MDFL'):
            return 'file'
        return 'source'

    # --- tracks ---
    def tracks(self, mob):
        """(track id, edit rate, segment) of every track of a mob, in order."""
        out = []
        if self.rev1:
            for t in self.refs(mob, 'OMFI:TRKG:Tracks'):
                seg = self.ref(t, 'OMFI:TRAK:TrackComponent')
                label = self.get(t, 'OMFI:TRAK:LabelNumber')
                rate = self.o.rational(seg, 'OMFI:CPNT:EditRate') if seg and self.o.has(
                    seg, 'OMFI:CPNT:EditRate') else (0, 1)
                out.append((label, rate, seg))
            return out
        for s in self.refs(mob, 'OMFI:MOBJ:Slots'):
            trkd = self.ref(s, 'OMFI:MSLT:TrackDesc')
            tid = self.get(trkd, 'OMFI:TRKD:TrackID') if trkd else None
            rate = self.o.rational(s, 'OMFI:MSLT:EditRate') if self.o.has(s, 'OMFI:MSLT:EditRate') else (0, 1)
            out.append((tid, rate, self.ref(s, 'OMFI:MSLT:Segment')))
        return out

    def children(self, oid):
        """The segments directly inside a component (sequence pieces, nest slots, effect
        arguments, a transition's effect)."""
        c = self.cls(oid)
        if c == 'SEQU':
            return self.refs(oid, 'OMFI:SEQU:Components')
        if c == 'NEST':
            return self.refs(oid, 'OMFI:NEST:Slots')
        if c == 'TRAN':
            e = self.ref(oid, 'OMFI:TRAN:Effect')
            return [e] if e else []
        if c == 'EFFE':
            out = []
            for slot in self.refs(oid, 'OMFI:EFFE:EffectSlots'):
                v = self.ref(slot, 'OMFI:ESLT:ArgValue')
                if v:
                    out.append(v)
            return out
        return []

    def clips_below(self, oid, out=None):
        if out is None:
            out = []
        if oid is None:
            return out
        if self.cls(oid) == 'SCLP':
            out.append(oid)
        for ch in self.children(oid):
            self.clips_below(ch, out)
        return out

    def top_composition(self):
        comps = [m for m in self.mobs if self.mob_kind(m) == 'composition']
        if len(comps) == 1:
            return comps[0]
        primary = self.refs(1, 'OMFI:HEAD:PrimaryMobs')
        tops = [m for m in comps if m in primary and self.get(m, 'OMFI:MOBJ:AppCode') == 0]
        return tops[0] if len(tops) == 1 else None


def rate_text(r):
    return '%d/%d' % (r[0], r[1])


def cmd_slots(r, out):
    top = r.top_composition()
    if top is None:
        error('no top-level composition mob')
        return
    tracks, lengths = [], []
    for tid, rate, seg in r.tracks(top):
        if seg is None:
            error('composition track %s without a segment' % tid)
            continue
        layers = [seg]
        if r.cls(seg) == 'NEST':
            layers = r.children(seg)
        out.append('slot %s %s %d clips=%d tracks=%d rate=%s'
                   % (tid, r.kind(seg), r.length(seg), len(r.clips_below(seg)), len(layers), rate_text(rate)))
        for layer in layers:
            tracks.append(str(len(r.clips_below(layer))))
            lengths.append(str(r.length(layer)))
    out.append('tracks ' + ' '.join(tracks))
    out.append('lengths ' + ' '.join(lengths))
    # Every nested scope's slots are as long as the scope.
    for m in r.mobs:
        if r.mob_kind(m) != 'composition':
            continue
        for tid, rate, seg in r.tracks(m):
            stack = [seg]
            while stack:
                x = stack.pop()
                if x is None:
                    continue
                if r.cls(x) == 'NEST':
                    for s in r.children(x):
                        if r.length(s) != r.length(x):
                            error("nest 0x%x of '%s' track %s: slot 0x%x of %d frames in %d"
                                  % (x, r.name(m), tid, s, r.length(s), r.length(x)))
                stack.extend(r.children(x))


def track_of(r, mob, tid):
    for t, rate, seg in r.tracks(mob):
        if t == tid:
            return rate, seg
    return None, None


def first_clip(r, seg):
    """The SCLP a master or file mob track plays: the segment, a sequence's first piece, an
    effect's argument -1."""
    seen = 0
    while seg is not None and seen < 8:
        seen += 1
        c = r.cls(seg)
        if c == 'SCLP':
            return seg
        if c == 'SEQU':
            parts = r.children(seg)
            seg = parts[0] if parts else None
        elif c == 'EFFE':
            nxt = None
            for slot in r.refs(seg, 'OMFI:EFFE:EffectSlots'):
                if r.get(slot, 'OMFI:ESLT:ArgID') == -1:
                    nxt = r.ref(slot, 'OMFI:ESLT:ArgValue')
            seg = nxt
        else:
            return None
    return None


def source_of(r, clip):
    o = r.o
    if r.rev1:
        return (o.uid(clip, 'OMFI:SCLP:SourceID'), r.get(clip, 'OMFI:SCLP:SourceTrack'),
                r.get(clip, 'OMFI:SCLP:SourcePosition') or 0)
    return (o.uid(clip, 'OMFI:SCLP:SourceID'), r.get(clip, 'OMFI:SCLP:SourceTrackID'),
            r.get(clip, 'OMFI:SCLP:StartTime') or 0)


def inside(r, clip, rate, target_rate, target_seg, what):
    """Whether the clip (at rate) lies inside the target track's segment (at target_rate)."""
    if not rate[1] or not target_rate[1] or not rate[0] or not target_rate[0]:
        return
    _, _, start = source_of(r, clip)
    scale = Fraction(target_rate[0], target_rate[1]) / Fraction(rate[0], rate[1])
    end = Fraction(start) + Fraction(r.length(clip)) * scale
    if start < 0 or end > r.length(target_seg):
        error('%s: clip 0x%x plays %s..%s of a track of %d' % (what, clip, start, float(end),
                                                               r.length(target_seg)))


def clip_rates(r, mob):
    """Every SCLP below a mob's tracks with the edit rate of its track."""
    out = []
    for tid, rate, seg in r.tracks(mob):
        for c in r.clips_below(seg):
            out.append((c, rate, tid))
    return out


def cmd_chains(r, out):
    counts = {'clips': 0, 'master': 0, 'nested': 0, 'unresolved': 0}
    for m in r.mobs:
        if r.mob_kind(m) != 'composition':
            continue
        for clip, rate, tid in clip_rates(r, m):
            sid, strack, _ = source_of(r, clip)
            if sid == (0, 0, 0):
                continue
            counts['clips'] += 1
            where = "'%s' track %s clip 0x%x" % (r.name(m), tid, clip)
            target = r.by_id.get(sid)
            if target is None:
                error('%s names mob %d.%d.%d, not in the file' % ((where,) + sid))
                counts['unresolved'] += 1
                continue
            kind = r.mob_kind(target)
            if kind == 'composition':
                counts['nested'] += 1
                trate, tseg = track_of(r, target, strack)
                if tseg is None:
                    error('%s names track %s of a composition without it' % (where, strack))
                    counts['unresolved'] += 1
                else:
                    inside(r, clip, rate, trate, tseg, where)
                continue
            if kind != 'master':
                error('%s names a %s mob, not a master mob' % (where, kind))
                counts['unresolved'] += 1
                continue
            counts['master'] += 1
            if not follow_master(r, clip, rate, target, strack, where):
                counts['unresolved'] += 1
    out.append('clips=%(clips)d master=%(master)d nested=%(nested)d unresolved=%(unresolved)d' % counts)


def follow_master(r, clip, rate, master, strack, where):
    mrate, mseg = track_of(r, master, strack)
    if mseg is None:
        error("%s names track %s of master mob '%s', which has none" % (where, strack, r.name(master)))
        return False
    inside(r, clip, rate, mrate, mseg, where)
    mclip = first_clip(r, mseg)
    if mclip is None:
        error("%s: master mob '%s' track %s holds no source clip" % (where, r.name(master), strack))
        return False
    fid, ftrack, _ = source_of(r, mclip)
    fmob = r.by_id.get(fid)
    if fmob is None or r.mob_kind(fmob) not in ('file', 'tape', 'import'):
        error("%s: master mob '%s' track %s names no source mob with media" % (where, r.name(master), strack))
        return False
    frate, fseg = track_of(r, fmob, ftrack)
    if fseg is None:
        error("%s: source mob '%s' has no track %s" % (where, r.name(fmob), ftrack))
        return False
    inside(r, mclip, mrate, frate, fseg, "master mob '%s' track %s" % (r.name(master), strack))
    if r.mob_kind(fmob) != 'file':
        return True
    tclip = first_clip(r, fseg)
    if tclip is None:
        return True
    tid, ttrack, _ = source_of(r, tclip)
    if tid == (0, 0, 0):
        return True
    tape = r.by_id.get(tid)
    if tape is None or r.mob_kind(tape) not in ('tape', 'import'):
        error("%s: file mob '%s' names no tape mob" % (where, r.name(fmob)))
        return False
    trate, tseg = track_of(r, tape, ttrack)
    if tseg is None:
        error("%s: tape mob '%s' has no track %s" % (where, r.name(tape), ttrack))
        return False
    return True


def composition_tracks(r):
    """(WHERE, track id, segment) of every track of every composition mob, WHERE "top" for the
    top-level composition mob and "nested" for the others."""
    top = r.top_composition()
    for m in r.mobs:
        if r.mob_kind(m) != 'composition':
            continue
        where = 'top' if m == top else 'nested'
        for tid, rate, seg in r.tracks(m):
            yield where, tid, seg


def cmd_transitions(r, out):
    defs = set(r.refs(1, 'OMFI:HEAD:DefinitionObjects'))
    n = 0
    for where, tid, seg in composition_tracks(r):
        stack = [seg]
        while stack:
            x = stack.pop()
            if x is None:
                continue
            if r.cls(x) == 'SEQU':
                parts = r.children(x)
                for i, p in enumerate(parts):
                    if r.cls(p) != 'TRAN':
                        continue
                    n += 1
                    length = r.length(p)
                    cut = r.get(p, 'OMFI:TRAN:CutPoint') or 0
                    effect = r.ref(p, 'OMFI:TRAN:Effect')
                    edef = r.ref(effect, 'OMFI:EFFE:EffectKind') if effect else None
                    eid = r.o.string(edef, 'OMFI:EDEF:EffectID') if edef and r.o.has(
                        edef, 'OMFI:EDEF:EffectID') else '?'
                    out.append("transition %s %s %s length=%d cut=%d effect='%s'"
                               % (where, tid, r.kind(p), length, cut, eid))
                    if i == 0 or i == len(parts) - 1 or r.cls(parts[i - 1]) == 'TRAN' or \
                            r.cls(parts[i + 1]) == 'TRAN':
                        error('transition 0x%x is not between two segments' % p)
                    elif length > r.length(parts[i - 1]) or length > r.length(parts[i + 1]):
                        error('transition 0x%x of %d is longer than a segment beside it' % (p, length))
                    if not 0 <= cut <= length:
                        error('transition 0x%x: cut point %d outside 0..%d' % (p, cut, length))
                    if effect is None or r.length(effect) != length:
                        error('transition 0x%x: no effect of its length' % p)
                    if edef is None or edef not in defs:
                        error('transition 0x%x: effect definition not in the header' % p)
            stack.extend(r.children(x))
    out.append('transitions=%d' % n)


def cmd_locators(r, out):
    lines = []
    for m in r.mobs:
        d = r.descriptor(m)
        if d is None:
            continue
        omfi = r.get(d, 'OMFI:MDFL:IsOMFI')
        for loc in r.refs(d, 'OMFI:MDES:Locator'):
            if r.cls(loc) != 'MACL':
                continue
            if r.o.has(loc, 'OMFI:MACL:VName'):
                vol = r.o.string(loc, 'OMFI:MACL:VName')
            else:
                vol = '#%s' % r.get(loc, 'OMFI:MACL:VRef')
            leaf = r.o.string(loc, 'OMFI:MACL:FileName') if r.o.has(loc, 'OMFI:MACL:FileName') else ''
            mid = r.mob_id(m)
            lines.append("locator '%s' %s %s:%s dir=%s omfi=%s"
                         % (r.name(m), '.'.join(str(x) for x in mid) if mid else '?', vol, leaf,
                            r.get(loc, 'OMFI:MACL:DirID'), omfi))
    out.extend(sorted(lines))


def cmd_media(r, out):
    o = r.o
    for mdat in omfdump.media_objects(o):
        c = r.cls(mdat)
        key = 'OMFI:MDAT:MobID' if o.has(mdat, 'OMFI:MDAT:MobID') else 'OMFI:%s:MobID' % c
        mid = o.uid(mdat, key) if o.has(mdat, key) else None
        value = omfdump.data_value_of(o, mdat)
        segs, size = [], 0
        if value is not None:
            for s in value.segs:
                segs.append('imm' if s.imm is not None else '%d+%d' % (s.offset, s.length))
                size += len(s.imm) if s.imm is not None else s.length
        fmob = r.by_id.get(mid) if mid else None
        if fmob is None or r.mob_kind(fmob) != 'file':
            error('media data 0x%x names no file mob' % mdat)
        out.append("media %s mob=%s file='%s' data=%s bytes=%d"
                   % (c, '.'.join(str(x) for x in mid) if mid else '?', r.name(fmob) if fmob else '',
                      ','.join(segs) or '-', size))


def track_letter(r, seg):
    """V picture, A sound, T timecode, E edge code, ? anything else."""
    if seg is None:
        return '?'
    if r.rev1:
        kind = r.get(seg, 'OMFI:CPNT:TrackKind')
        return {1: 'V', 2: 'A', 3: 'T', 4: 'E'}.get(kind, '?')
    return {'Picture': 'V', 'Sound': 'A', 'Timecode': 'T', 'Edgecode': 'E'}.get(r.kind(seg), '?')


def cmd_mobs(r, out):
    for m in r.mobs:
        mid = r.mob_id(m)
        ids = ','.join('%s%s@%s' % (track_letter(r, seg), t, rate_text(rate)) for t, rate, seg in r.tracks(m))
        out.append("mob %s %s '%s' tracks=%s" % (r.mob_kind(m), '.'.join(str(x) for x in mid) if mid else '?',
                                                 r.name(m), ids))


def value_text(r, oid, pname, kind):
    b = r.o.raw(oid, pname)
    order = '<' if r.o.vend == '<' else '>'
    if kind == 'Rational' and len(b) == 8:
        n, d = struct.unpack(order + 'ii', b)
        return '%d/%d' % (n, d)
    if kind in ('Int32', 'Int16', 'UInt32', 'UInt16', 'Int8', 'UInt8') and len(b) in (1, 2, 4):
        return str(int.from_bytes(b, 'little' if order == '<' else 'big', signed=kind.startswith('Int')))
    if kind == 'Boolean' and len(b) == 1:
        return 'True' if b[0] else 'False'
    return b.hex()


def point_kind(r, point, value):
    """A control point's data kind: its own, else its varying value's."""
    d = r.ref(point, 'OMFI:CTLP:DataKind')
    if d is None or not r.o.has(d, 'OMFI:DDEF:DataKindID'):
        return r.kind(value)
    name = r.o.string(d, 'OMFI:DDEF:DataKindID')
    return name[len('omfi:data:'):] if name.startswith('omfi:data:') else name


def input_text(r, oid):
    c = r.cls(oid)
    if c in ('SEQU', 'NEST'):
        return '%s(%s)' % (c, ', '.join(input_text(r, x) for x in r.children(oid)))
    if c == 'EFFE':
        edef = r.ref(oid, 'OMFI:EFFE:EffectKind')
        eid = r.o.string(edef, 'OMFI:EDEF:EffectID') if edef and r.o.has(edef, 'OMFI:EDEF:EffectID') else '?'
        return "EFFE('%s')" % eid
    return '%s(%d)' % (c, r.length(oid))


def cmd_effects(r, out):
    defs = set(r.refs(1, 'OMFI:HEAD:DefinitionObjects'))
    n = 0
    for where, tid, seg in composition_tracks(r):
        stack = [(seg, 0)]
        while stack:
            x, depth = stack.pop()
            if x is None:
                continue
            c = r.cls(x)
            if c == 'TRAN':
                continue
            inner = depth
            if c == 'EFFE':
                n += 1
                inner = depth + 1
                edef = r.ref(x, 'OMFI:EFFE:EffectKind')
                eid = r.o.string(edef, 'OMFI:EDEF:EffectID') if edef and r.o.has(
                    edef, 'OMFI:EDEF:EffectID') else '?'
                if edef is None or edef not in defs:
                    error('effect 0x%x: its definition is not in the header' % x)
                inputs, values = [], []
                for slot in r.refs(x, 'OMFI:EFFE:EffectSlots'):
                    arg = r.get(slot, 'OMFI:ESLT:ArgID')
                    v = r.ref(slot, 'OMFI:ESLT:ArgValue')
                    if v is None:
                        continue
                    vc = r.cls(v)
                    if vc == 'CVAL':
                        values.append('%d=%s' % (arg, value_text(r, v, 'OMFI:CVAL:Value', r.kind(v))))
                    elif vc == 'VVAL':
                        points = []
                        for p in r.refs(v, 'OMFI:VVAL:PointList'):
                            t = r.o.rational(p, 'OMFI:CTLP:Time')
                            points.append('%d/%d:%s' % (t[0], t[1], value_text(r, p, 'OMFI:CTLP:Value',
                                                                             point_kind(r, p, v))))
                        values.append('%d=[%s]' % (arg, ' '.join(points)))
                    else:
                        inputs.append('%d:%s' % (arg, input_text(r, v)))
                        continue
                    if r.length(v) != r.length(x):
                        error('effect 0x%x: value %d of length %d, the effect %d'
                              % (x, arg, r.length(v), r.length(x)))
                out.append("effect %s %s depth=%d effect='%s' length=%d args=[%s]%s"
                           % (where, tid, depth, eid, r.length(x), ', '.join(inputs),
                              ''.join(' ' + v for v in values)))
            for ch in reversed(r.children(x)):
                stack.append((ch, inner))
    out.append('effects=%d' % n)


COMMANDS = {'effects': [cmd_effects], 'slots': [cmd_slots], 'chains': [cmd_chains], 'transitions': [cmd_transitions],
            'locators': [cmd_locators], 'media': [cmd_media], 'mobs': [cmd_mobs],
            'all': [cmd_slots, cmd_chains, cmd_transitions, cmd_locators, cmd_media]}


def main(argv):
    if len(argv) != 2 or argv[0] not in COMMANDS:
        sys.stderr.write(__doc__)
        return 2
    try:
        r = Reader(argv[1])
        omfdump.check_omf(r.o, r.o.dump([]))
    except (omfdump.Malformed, OSError, KeyError, IndexError) as e:
        print('error: omfdump: %s' % e)
        return 1
    out = []
    for cmd in COMMANDS[argv[0]]:
        if r.rev1 and cmd in (cmd_slots, cmd_chains, cmd_transitions, cmd_effects):
            error('%s needs an OMF 2.x file' % argv[0])
            continue
        cmd(r, out)
    for line in out:
        print(line)
    for p in r.o.problems:
        print('error: omfdump: ' + p)
    for e in errors:
        print('error: ' + e)
    return 1 if errors or r.o.problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
