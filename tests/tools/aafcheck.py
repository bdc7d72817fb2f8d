#!/usr/bin/python3
"""aafcheck.py: what a composition in an AAF file amounts to, read with aafdump.py.

Usage:
  aafcheck.py slots FILE     the top-level composition's timeline slots
  aafcheck.py chains FILE    every source clip of the compositions followed to its media
  aafcheck.py locators FILE  the paths the file's locators name
  aafcheck.py transitions FILE  the transitions of the compositions and the sequences they stand in
  aafcheck.py edits FILE    every track of the top-level composition, piece by piece, down to its media
  aafcheck.py bounds FILE   every source clip inside the slot it names, every segment as long as its parts
  aafcheck.py essence FILE  every master slot the compositions use, followed to its embedded essence
  aafcheck.py effects [--positions] FILE   the operation groups of the compositions' clips, as they nest
  aafcheck.py files FILE     the source mobs located in media files, with their descriptors' index facts
  aafcheck.py all FILE       the file's sector size, then slots, chains, transitions and locators
                             (one reading)

Reads the file through aafdump.py --json (beside this script), which reads the compound file and
the stored objects from the format's facts alone; nothing here shares code with a writer.

slots: one line per timeline slot of the top-level composition mob (the composition mob whose
UsageCode is Usage_TopLevel; without one, the only composition mob), in slot order:
  slot ID KIND LENGTH clips=N tracks=T
KIND is the data definition's name (Picture, Sound, Timecode, ...), LENGTH the segment's length,
N the number of SourceClip objects anywhere below the slot's segment, T the number of tracks the
segment holds: the slots of a NestedScope (each a track of layered video), else 1. Then the lines
  tracks CLIPS...
  lengths LENGTHS...
giving, for each track of each slot in order, its number of source clips and its segment's length.
Every NestedScope below the slots of every composition mob must be as long as each of its slots'
segments (the layers of a scope share its length); one "error: ..." line per layer that is not, and
exit status 1.

chains: every SourceClip below the slots of every composition mob whose SourceID is not the zero
mob id is followed: it must name a mob of the file; a clip of a composition mob is counted as a
nested composition and not followed further; a master mob's slot (SourceMobSlotID) must hold a
SourceClip (directly or as the first component of a sequence) naming a source mob that has an
essence descriptor. A file source mob's descriptor (a FileDescriptor, or an ImportDescriptor)
should carry a locator with a URLString; one without (media that lies in no file, or whose place
is not known) is listed by the name of the master mob that shows it. Prints
  clips=N master=M nested=C unresolved=U
one "unlocated NAME" line per such master mob (sorted, each once; none with --no-locator), and
one "error: ..." line per broken chain. Exit status 0 when every chain holds, 1 otherwise (also
when aafdump reports problems), 2 on bad usage.

transitions: every Sequence below the slots of every composition mob is checked: its Length must
be the sum of its segments' lengths minus the sum of its transitions' lengths; a Transition must
stand between two segments (not first, not last, not beside another transition), be no longer
than either of them, and have its CutPoint within 0..Length. Each Transition must carry an
OperationGroup of its own data definition and length, without input segments, whose Operation
names an OperationDefinition of the dictionary; each of the group's parameters must name a
ParameterDefinition of the dictionary that the operation lists in ParametersDefined; a
VaryingValue must name an InterpolationDefinition of the dictionary and have control points with
times from 0 to 1. Prints one line per transition, in mob, slot and component order:
  transition WHERE SLOT KIND length=L cut=C op='NAME' NAME=VALUE...
where WHERE is "top" in the top-level composition mob (as for slots) and "nested" in the others,
SLOT the slot id, and each parameter shows as its definition's name and its value (a constant's value, or the
control points as TIME:VALUE, times and values as n/d), then
  transitions=N sequences=S
and one "error: ..." line per broken rule (exit status 1 when there is one).

essence: every (master mob, slot) that a SourceClip below the slots of a composition mob names is
followed, as for chains, to the source mob its slot refers to; that mob's essence data (the
content storage's EssenceData with its MobID) is looked up. One line per pair, sorted, each once:
  essence 'NAME' SLOT kind=KIND length=L bytes=B
with the master mob's name, the slot id, the descriptor's class, its Length and the size of the
essence data's Data stream; one "error: ..." line (exit status 1) for a pair whose chain breaks or
whose source mob has no essence data.

effects: every OperationGroup below the slots of every composition mob that is not the operation
group of a Transition, in mob, slot and component order, outermost first, one line each:
  effect WHERE SLOT depth=D op='NAME' length=L inputs=[INPUT, ...] NAME=VALUE...
D counts the groups around it (0 for one a sequence of the slot holds); each INPUT shows its
class and length, a Sequence its components in parentheses, a group as Group('NAME'); parameters
show, and are checked, as for transitions (key times may pass 1: picture effects count fields).
With --positions a group of depth 0 ends its line with " at=P", its position in the sequence that
holds it (the lengths of the components before it, less the transitions among them).
Each group's Operation must name an OperationDefinition of the dictionary, and the group must have
as many input segments as the definition's NumberInputs; then
  effects=N
and one "error: ..." line per broken rule (exit status 1 when there is one).

locators: the URLString of every NetworkLocator of the file, one line each (sorted, each once),
as the path it names: a "file://" URL with an empty or "localhost" host gives its percent-decoded
path in Unicode composed form (NFC); any other text is printed as "not a file URL: TEXT".

edits: every track of the top-level composition as the receiving system plays it, one line per piece in
record order:
  edit TRACK AT LENGTH WHAT
TRACK is the slot id, with ".N" for layer N of a NestedScope; AT and LENGTH are in edit units of the
top-level composition. WHAT is "filler", "scoperef", "transition", "zero" (a source clip that names no
mob), "clip 'NAME' slot=S start=X" (a source clip of a master mob, X its first frame), "nest 'NAME'
slot=S start=X" (a source clip of a composition mob), "op 'NAME'" (an operation group), or "missing"
(a source clip whose mob or slot is not in the file). What a nest or an operation group holds follows
it over the same record range (a time warp's inputs whole, from the group's place), its TRACK extended
by "/" and the nested slot id (and layer), or by "/in.N" for the N-th input segment of the group: so every piece down to the frames of a master mob
shows where it plays, how long, and from which frame.

bounds: a SourceClip of a composition mob must name a mob (not the zero mob id: that plays nothing), and
every SourceClip of every mob whose SourceID is not the zero mob id must name a mob of the file that
has the slot it names (SourceMobSlotID), and lie inside that slot: StartTime >= 0 and StartTime + Length <= that slot's length, both counted in the referenced
slot's edit rate; a slot with no length (a timecode or an event slot, or a segment without a Length)
bounds nothing. In every composition mob every Sequence must be as long as its components (segments
minus transitions), every layer of a NestedScope and every input of an OperationGroup as long as the
scope or the group (but for a time warp, whose inputs run at another speed), and every Picture and
Sound slot of the top-level composition as long as its Timecode slot (or, without one, as the longest
of them). Prints
  bounds clips=N sequences=S
and one "error: ..." line per violation (exit status 1 when there is one).

files: every source mob whose essence descriptor has a NetworkLocator, one line each (sorted):
  file MOBID PATH kind=CLASS offset=O offset64=P dataoffset=D
PATH as for locators (the first locator), CLASS the descriptor's class, O, P and D the descriptor's
OffsetToFrameIndexes, OffsetToFrameIndexes64 and DataOffset ("-" when absent).

all: "sector N" (the compound file's sector size), the slots lines, the chains lines, and one
"locator PATH" line per locator path; exit status as for chains.
"""

import json
import os
import subprocess
import sys
import unicodedata
import urllib.parse

ZERO_MOB = "mobid:000000000000000000000000.00.000000.00000000-0000-0000-0000-000000000000"
FILE_DESCRIPTORS = ("WAVEDescriptor", "AIFCDescriptor", "PCMDescriptor", "CDCIDescriptor", "RGBADescriptor",
                    "SoundDescriptor", "DigitalImageDescriptor", "FileDescriptor", "MultipleDescriptor")


def load(path, cfb_check=True):
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "aafdump.py")
    command = [sys.executable, tool, "--json"] + ([] if cfb_check else ["--no-cfb-check"]) + [path]
    out = subprocess.run(command, stdout=subprocess.PIPE, check=False)
    doc = json.loads(out.stdout.decode("utf-8"))
    return doc


def props(obj):
    return obj.get("properties", {}) if isinstance(obj, dict) else {}


def mobs_of(doc):
    header = props(doc["root"]).get("Header")
    content = props(header).get("Content")
    return props(content).get("Mobs") or []


def walk(obj, fn):
    """Calls fn on every object below obj (obj included), depth first in property order."""
    if isinstance(obj, dict) and "class" in obj:
        fn(obj)
        for value in props(obj).values():
            walk(value, fn)
    elif isinstance(obj, list):
        for item in obj:
            walk(item, fn)


def source_clips(segment):
    found = []
    walk(segment, lambda o: found.append(o) if o["class"] == "SourceClip" else None)
    return found


def data_kind(segment):
    ref = props(segment).get("DataDefinition")
    name = (ref or {}).get("target") or "?"
    for kind in ("Picture", "Sound", "Timecode", "Edgecode", "DescriptiveMetadata"):
        if kind in name:
            return kind
    return name


def top_composition(mobs):
    comps = [m for m in mobs if m["class"] == "CompositionMob"]
    top = [m for m in comps if props(m).get("UsageCode") in ("Usage_TopLevel",)]
    if len(top) == 1:
        return top[0]
    return comps[0] if len(comps) == 1 else None


def slots(doc):
    comp = top_composition(mobs_of(doc))
    if comp is None:
        print("error: no top-level composition mob")
        return 1
    per_track = []
    lengths = []
    for slot in props(comp).get("Slots") or []:
        if slot["class"] != "TimelineMobSlot":
            continue
        p = props(slot)
        seg = p.get("Segment")
        tracks = props(seg).get("Slots") if seg and seg["class"] == "NestedScope" else [seg]
        print("slot %d %s %d clips=%d tracks=%d" % (p.get("SlotID"), data_kind(seg), props(seg).get("Length", 0),
                                                    len(source_clips(seg)), len(tracks)))
        per_track.extend(len(source_clips(t)) for t in tracks)
        lengths.extend(track_length(t) for t in tracks)
    print("tracks " + " ".join(str(n) for n in per_track))
    print("lengths " + " ".join(str(n) for n in lengths))
    errors = scope_errors(mobs_of(doc))
    for e in errors:
        print("error: " + e)
    return 1 if errors else 0


def scope_errors(mobs):
    """Layers of a NestedScope whose length is not the scope's, in every composition mob."""
    errors = []
    for mob in mobs:
        if mob["class"] != "CompositionMob":
            continue
        for slot in props(mob).get("Slots") or []:
            scopes = []
            walk(props(slot).get("Segment"), lambda o: scopes.append(o) if o["class"] == "NestedScope" else None)
            for scope in scopes:
                length = props(scope).get("Length", 0)
                for i, layer in enumerate(props(scope).get("Slots") or []):
                    if track_length(layer) != length:
                        errors.append("mob %r slot %s: layer %d of a nested scope of %d is %d long" %
                                      (props(mob).get("Name"), props(slot).get("SlotID"), i + 1, length,
                                       track_length(layer)))
    return errors


def track_length(track):
    """The length of a track: a slot's segment (a NestedScope's slots are MobSlots)."""
    if track is not None and "Segment" in props(track):
        track = props(track).get("Segment")
    return props(track).get("Length", 0)


def first_clip(segment):
    if segment is None:
        return None
    if segment["class"] == "SourceClip":
        return segment
    if segment["class"] == "Sequence":
        comps = props(segment).get("Components") or []
        return comps[0] if comps and comps[0]["class"] == "SourceClip" else None
    return None


def chains(doc, need_locator):
    mobs = mobs_of(doc)
    by_id = {props(m).get("MobID"): m for m in mobs}
    errors = []
    unlocated = set()
    counts = {"clips": 0, "master": 0, "nested": 0, "unresolved": 0}

    def follow(clip):
        p = props(clip)
        sid, mob = named_mob(clip, by_id)
        if sid is None:
            return
        counts["clips"] += 1
        if mob is None:
            counts["unresolved"] += 1
            errors.append("source clip names no mob of the file: %s" % sid)
            return
        if mob["class"] == "CompositionMob":
            counts["nested"] += 1
            return
        if mob["class"] != "MasterMob":
            errors.append("source clip of a composition names a %s, not a master mob" % mob["class"])
            return
        counts["master"] += 1
        slot = find_slot(mob, p.get("SourceMobSlotID"))
        if slot is None:
            errors.append("master mob %r has no slot %s" % (props(mob).get("Name"), p.get("SourceMobSlotID")))
            return
        inner = first_clip(props(slot).get("Segment"))
        if inner is None:
            errors.append("slot %s of master mob %r holds no source clip" % (p.get("SourceMobSlotID"),
                                                                            props(mob).get("Name")))
            return
        source = by_id.get(props(inner).get("SourceID"))
        if source is None or source["class"] != "SourceMob":
            errors.append("master mob %r refers to no source mob" % props(mob).get("Name"))
            return
        descriptor = props(source).get("EssenceDescription")
        if not descriptor:
            errors.append("source mob %r has no essence descriptor" % props(source).get("Name"))
            return
        is_file = descriptor["class"] in FILE_DESCRIPTORS or descriptor["class"] == "ImportDescriptor"
        locators = props(descriptor).get("Locator") or []
        if need_locator and is_file and not any(props(l).get("URLString") for l in locators):
            unlocated.add(props(mob).get("Name") or "")

    for mob in mobs:
        if mob["class"] == "CompositionMob":
            for slot in props(mob).get("Slots") or []:
                for clip in source_clips(props(slot).get("Segment")):
                    follow(clip)
    print("clips=%(clips)d master=%(master)d nested=%(nested)d unresolved=%(unresolved)d" % counts)
    for name in sorted(unlocated):
        print("unlocated " + name)
    for e in errors:
        print("error: " + e)
    return 1 if errors else 0


def essence(doc):
    mobs = mobs_of(doc)
    by_id = {props(m).get("MobID"): m for m in mobs}
    content = props(props(doc["root"]).get("Header")).get("Content")
    data = {props(e).get("MobID"): e for e in (props(content).get("EssenceData") or [])}
    lines, errors, seen = set(), [], set()
    for mob in mobs:
        if mob["class"] != "CompositionMob":
            continue
        for slot in props(mob).get("Slots") or []:
            for clip in source_clips(props(slot).get("Segment")):
                sid, master = named_mob(clip, by_id)
                if master is None or master["class"] != "MasterMob":
                    continue
                slot_id = props(clip).get("SourceMobSlotID")
                key = (props(master).get("MobID"), slot_id)
                if key in seen:
                    continue
                seen.add(key)
                name = props(master).get("Name") or ""
                inner = first_clip(props(find_slot(master, slot_id) or {}).get("Segment"))
                source = by_id.get(props(inner).get("SourceID")) if inner else None
                if source is None:
                    errors.append("slot %s of master mob %r leads to no source mob" % (slot_id, name))
                    continue
                descriptor = props(source).get("EssenceDescription") or {}
                essence_data = data.get(props(source).get("MobID"))
                stream = props(essence_data).get("Data") if essence_data else None
                if not stream:
                    errors.append("slot %s of master mob %r leads to a source mob without essence" %
                                  (slot_id, name))
                    continue
                lines.add("essence %r %s kind=%s length=%s bytes=%s" % (
                    name, slot_id, descriptor.get("class"), props(descriptor).get("Length"), stream.get("size")))
    for line in sorted(lines):
        print(line)
    for e in errors:
        print("error: " + e)
    return 1 if errors else 0


def dictionary_of(doc):
    header = props(doc["root"]).get("Header")
    return props(props(header).get("Dictionary"))


def value_text(value):
    """A parameter value as text: rationals as n/d, indirect values by their value."""
    if isinstance(value, dict) and "value" in value:
        value = value["value"]
    if isinstance(value, list) and len(value) == 2 and all(isinstance(v, int) for v in value):
        return "%d/%d" % tuple(value)
    if isinstance(value, list):
        return "(" + ",".join(value_text(v) for v in value) + ")"
    return str(value)


def composition_slots(mobs):
    """Every slot of every composition mob as (slot, WHERE, PLACE): WHERE names the mob and the slot
    for errors, PLACE is "top SLOT" in the top-level composition mob, "nested SLOT" in the others."""
    top = top_composition(mobs)
    for mob in mobs:
        if mob["class"] != "CompositionMob":
            continue
        for slot in props(mob).get("Slots") or []:
            slot_id = props(slot).get("SlotID")
            yield (slot, "mob %r slot %s" % (props(mob).get("Name"), slot_id),
                   "%s %s" % ("top" if mob is top else "nested", slot_id))


def effect_definitions(doc):
    """The dictionary's operation, parameter and interpolation definitions, each by identification."""
    dictionary = dictionary_of(doc)
    return tuple({props(d).get("Identification"): d for d in dictionary.get(name) or []}
                 for name in ("OperationDefinitions", "ParameterDefinitions", "InterpolationDefinitions"))


def group_parameters(where, gp, op, parameters, interpolations, errors, times_within):
    """The parameters of an operation group (its properties gp, its definition op) as NAME=VALUE texts.
    Each must name a ParameterDefinition of the dictionary that the operation lists; a VaryingValue an
    InterpolationDefinition of the dictionary and control points, with times from 0 to 1 when
    times_within."""
    defined = {r.get("ref") for r in props(op).get("ParametersDefined") or []}
    shown = []
    for parm in gp.get("Parameters") or []:
        pp = props(parm)
        pid = pp.get("Definition")
        definition = parameters.get(pid)
        if definition is None:
            errors.append("%s: parameter %s is not a definition of the dictionary" % (where, pid))
            continue
        name = props(definition).get("Name")
        if pid not in defined:
            errors.append("%s: parameter %r is not one of the operation's" % (where, name))
        if parm["class"] == "ConstantValue":
            shown.append("%s=%s" % (name, value_text(pp.get("Value"))))
        elif parm["class"] == "VaryingValue":
            if (pp.get("Interpolation") or {}).get("ref") not in interpolations:
                errors.append("%s: parameter %r has no interpolation of the dictionary" % (where, name))
            points = pp.get("PointList") or []
            if not points:
                errors.append("%s: parameter %r has no control points" % (where, name))
            texts = []
            for point in points:
                cp = props(point)
                t = cp.get("Time") or [0, 1]
                if not t[1] or (times_within and not 0 <= t[0] / t[1] <= 1):
                    errors.append("%s: control point of %r at %s" % (where, name, value_text(t)))
                texts.append("%s:%s" % (value_text(t), value_text(cp.get("Value"))))
            shown.append("%s=[%s]" % (name, " ".join(texts)))
        else:
            errors.append("%s: parameter of class %s" % (where, parm["class"]))
    return shown


def transitions(doc):
    mobs = mobs_of(doc)
    operations, parameters, interpolations = effect_definitions(doc)
    errors = []
    counts = {"transitions": 0, "sequences": 0}

    def check_group(where, transition):
        tp = props(transition)
        group = tp.get("OperationGroup")
        if not group or group["class"] != "OperationGroup":
            errors.append("%s: transition without an operation group" % where)
            return "?", []
        gp = props(group)
        if (gp.get("DataDefinition") or {}).get("ref") != (tp.get("DataDefinition") or {}).get("ref"):
            errors.append("%s: operation group of another data definition" % where)
        if gp.get("Length") != tp.get("Length"):
            errors.append("%s: operation group of length %s in a transition of %s" % (where, gp.get("Length"),
                                                                                     tp.get("Length")))
        if gp.get("InputSegments"):
            errors.append("%s: transition's operation group has input segments" % where)
        op_id = (gp.get("Operation") or {}).get("ref")
        op = operations.get(op_id)
        if op is None:
            errors.append("%s: operation %s is not a definition of the dictionary" % (where, op_id))
            return "?", []
        shown = group_parameters(where, gp, op, parameters, interpolations, errors, True)
        return props(op).get("Name"), shown

    def sequence(where, seq, place):
        counts["sequences"] += 1
        comps = props(seq).get("Components") or []
        total = 0
        for i, c in enumerate(comps):
            length = props(c).get("Length", 0)
            if c["class"] != "Transition":
                total += length
                continue
            total -= length
            counts["transitions"] += 1
            at = "%s component %d" % (where, i)
            before = comps[i - 1] if i > 0 else None
            after = comps[i + 1] if i + 1 < len(comps) else None
            for side, n in (("before", before), ("after", after)):
                if n is None or n["class"] == "Transition":
                    errors.append("%s: transition without a segment %s it" % (at, side))
                elif props(n).get("Length", 0) < length:
                    errors.append("%s: transition of %d longer than the segment %s it (%d)" %
                                  (at, length, side, props(n).get("Length", 0)))
            cut = props(c).get("CutPoint")
            if cut is None or not 0 <= cut <= length:
                errors.append("%s: cut point %s outside the transition of %d" % (at, cut, length))
            op, shown = check_group(at, c)
            print(" ".join(["transition %s %s length=%d cut=%s op=%r" % (place, data_kind(c), length, cut, op)] +
                           shown))
        if props(seq).get("Length") != total:
            errors.append("%s: sequence of length %s whose components add up to %d" % (where, props(seq).get("Length"),
                                                                                      total))

    for slot, where, place in composition_slots(mobs):
        found = []
        walk(props(slot).get("Segment"), lambda o: found.append(o) if o["class"] == "Sequence" else None)
        for seq in found:
            sequence(where, seq, place)
    print("transitions=%(transitions)d sequences=%(sequences)d" % counts)
    for e in errors:
        print("error: " + e)
    return 1 if errors else 0


def effects(doc, positions=False):
    mobs = mobs_of(doc)
    operations, parameters, interpolations = effect_definitions(doc)
    errors = []
    count = [0]

    def operation_name(group):
        op = operations.get((props(group).get("Operation") or {}).get("ref"))
        return props(op).get("Name") if op is not None else "?"

    def describe(segment):
        cls = segment["class"]
        if cls == "OperationGroup":
            return "Group(%r)" % operation_name(segment)
        if cls == "Sequence":
            return "Sequence(%s)" % ", ".join(describe(c) for c in props(segment).get("Components") or [])
        return "%s(%s)" % (cls, props(segment).get("Length"))

    def group(where, place, g, depth, at=None):
        count[0] += 1
        gp = props(g)
        op_id = (gp.get("Operation") or {}).get("ref")
        op = operations.get(op_id)
        inputs = gp.get("InputSegments") or []
        shown = []
        if op is None:
            errors.append("%s: operation %s is not a definition of the dictionary" % (where, op_id))
        else:
            wanted = props(op).get("NumberInputs")
            if wanted is not None and wanted != len(inputs):
                errors.append("%s: %r has %d inputs, its definition %s" % (where, operation_name(g), len(inputs),
                                                                          wanted))
            # Key times of picture effects may count fields past 1.
            shown = group_parameters(where, gp, op, parameters, interpolations, errors, False)
        print(" ".join(["effect %s depth=%d op=%r length=%s inputs=[%s]" % (
            place, depth, operation_name(g), gp.get("Length"), ", ".join(describe(i) for i in inputs))] + shown +
                       (["at=%d" % at] if positions and at is not None and depth == 0 else [])))
        for i in inputs:
            below(where, place, i, depth + 1)

    def below(where, place, segment, depth, at=None):
        """The groups in or under a segment, skipping the groups of transitions."""
        if not isinstance(segment, dict) or "class" not in segment:
            return
        cls = segment["class"]
        if cls == "OperationGroup":
            group(where, place, segment, depth, at)
        elif cls == "Transition":
            return
        elif cls == "Sequence":
            position = 0
            for c in props(segment).get("Components") or []:
                length = props(c).get("Length", 0) or 0
                if c.get("class") == "Transition":
                    position -= length
                    continue
                below(where, place, c, depth, position)
                position += length
        elif cls == "NestedScope":
            for c in props(segment).get("Slots") or []:
                below(where, place, c, depth)

    for slot, where, place in composition_slots(mobs):
        below(where, place, props(slot).get("Segment"), 0)
    print("effects=%d" % count[0])
    for e in errors:
        print("error: " + e)
    return 1 if errors else 0


def locators(doc):
    for path in locators_of(doc):
        print(path)
    return 0


def url_path(url):
    parts = urllib.parse.urlsplit(url)
    if parts.scheme == "file" and parts.netloc in ("", "localhost") and parts.path.startswith("/"):
        return unicodedata.normalize("NFC", urllib.parse.unquote(parts.path))
    return "not a file URL: " + url


def files(doc):
    lines = []
    for mob in mobs_of(doc):
        if mob["class"] != "SourceMob":
            continue
        desc = props(mob).get("EssenceDescription")
        found = []
        walk(desc, lambda o: found.append(o) if o["class"] == "NetworkLocator" else None)
        if not found:
            continue
        d = props(desc)
        value = lambda name: str(d[name]) if name in d else "-"
        lines.append("file %s %s kind=%s offset=%s offset64=%s dataoffset=%s" % (
            props(mob).get("MobID"), url_path(props(found[0]).get("URLString") or ""), desc["class"],
            value("OffsetToFrameIndexes"), value("OffsetToFrameIndexes64"), value("DataOffset")))
    for line in sorted(lines):
        print(line)
    return 0


def locators_of(doc):
    found = set()

    def take(o):
        if o["class"] == "NetworkLocator":
            url = props(o).get("URLString") or ""
            parts = urllib.parse.urlsplit(url)
            if parts.scheme == "file" and parts.netloc in ("", "localhost") and parts.path.startswith("/"):
                found.add(unicodedata.normalize("NFC", urllib.parse.unquote(parts.path)))
            else:
                found.add("not a file URL: " + url)
    walk(doc["root"], take)
    return sorted(found)


def rate_of(slot):
    rate = props(slot).get("EditRate") or [1, 1]
    return rate[0], rate[1] or 1


def time_warps(doc):
    """The ids of the dictionary's operation definitions that are time warps (their inputs run at another
    speed, so an input is as long as the media it plays, not as the group)."""
    return {props(d).get("Identification") for d in dictionary_of(doc).get("OperationDefinitions") or []
            if props(d).get("IsTimeWarp")}


def named_mob(clip, by_id):
    """The mob id a source clip names (None for the zero mob id) and that mob (None when not in the file)."""
    sid = props(clip).get("SourceID")
    if not sid or sid == ZERO_MOB:
        return None, None
    return sid, by_id.get(sid)


def find_slot(mob, slot_id):
    for slot in props(mob).get("Slots") or []:
        if props(slot).get("SlotID") == slot_id:
            return slot
    return None


def segment_parts(segment):
    """(position, component) of each component of a Sequence; a transition stands back by its length."""
    position = 0
    parts = []
    for c in props(segment).get("Components") or []:
        length = props(c).get("Length", 0)
        if c["class"] == "Transition":
            position -= length
            parts.append((position, c))
            continue
        parts.append((position, c))
        position += length
    return parts


def edits(doc):
    mobs = mobs_of(doc)
    by_id = {props(m).get("MobID"): m for m in mobs}
    warps = time_warps(doc)
    comp = top_composition(mobs)
    if comp is None:
        print("error: no top-level composition mob")
        return 1

    def piece(track, at, length, what):
        print("edit %s %d %d %s" % (track, at, length, what))

    def show(track, segment, at, start, length, depth):
        """The pieces of segment over its range start .. start+length, playing from record position at."""
        if segment is None or length <= 0 or depth > 16:
            return
        kind = segment["class"]
        p = props(segment)
        if kind == "Sequence":
            for position, c in segment_parts(segment):
                clen = props(c).get("Length", 0)
                lo, hi = max(position, start), min(position + clen, start + length)
                if c["class"] == "Transition":
                    if lo < hi or clen == 0:
                        piece(track, at + lo - start, hi - lo, "transition")
                    continue
                if lo < hi:
                    show(track, c, at + lo - start, lo - position, hi - lo, depth)
            return
        if kind == "NestedScope":
            layers = p.get("Slots") or []
            for i, layer in enumerate(layers):
                show("%s.%d" % (track, i + 1) if len(layers) > 1 else track, layer, at, start, length, depth)
            return
        if kind == "Filler":
            piece(track, at, length, "filler")
            return
        if kind == "ScopeReference":
            piece(track, at, length, "scoperef")
            return
        if kind == "OperationGroup":
            op = (p.get("Operation") or {}).get("target") or "?"
            piece(track, at, length, "op %r" % op.split(" (")[-1].rstrip(")"))
            warp = (p.get("Operation") or {}).get("ref") in warps
            for i, inp in enumerate(p.get("InputSegments") or []):
                # A time warp's input plays at another speed: it is shown whole, from the group's place.
                if warp:
                    show("%s/in.%d" % (track, i + 1), inp, at, 0, props(inp).get("Length", 0), depth + 1)
                else:
                    show("%s/in.%d" % (track, i + 1), inp, at, start, length, depth + 1)
            return
        if kind == "SourceClip":
            sid, mob = named_mob(segment, by_id)
            if sid is None:
                piece(track, at, length, "zero")
                return
            slot = find_slot(mob, p.get("SourceMobSlotID")) if mob else None
            if slot is None:
                piece(track, at, length, "missing")
                return
            first = p.get("StartTime", 0) + start
            name = props(mob).get("Name")
            if mob["class"] == "CompositionMob":
                piece(track, at, length, "nest %r slot=%d start=%d" % (name, p.get("SourceMobSlotID"), first))
                show("%s/%d" % (track, p.get("SourceMobSlotID")), props(slot).get("Segment"), at, first, length,
                     depth + 1)
                return
            piece(track, at, length, "%s %r slot=%d start=%d" % ("clip" if mob["class"] == "MasterMob" else
                                                                 "source", name, p.get("SourceMobSlotID"), first))
            return
        piece(track, at, length, kind)

    for slot in props(comp).get("Slots") or []:
        if slot["class"] != "TimelineMobSlot":
            continue
        segment = props(slot).get("Segment")
        if data_kind(segment) not in ("Picture", "Sound"):
            continue
        show(str(props(slot).get("SlotID")), segment, 0, 0, props(segment).get("Length", 0), 0)
    return 0


def bounds(doc):
    mobs = mobs_of(doc)
    by_id = {props(m).get("MobID"): m for m in mobs}
    warps = time_warps(doc)
    errors = []
    counts = {"clips": 0, "sequences": 0}

    def check_clip(where, clip, rate, composition):
        p = props(clip)
        sid, mob = named_mob(clip, by_id)
        if sid is None:
            if composition and p.get("Length", 0) > 0:
                errors.append("%s: source clip of %d that names no mob (the zero mob id)" % (where, p.get("Length")))
            return
        counts["clips"] += 1
        if mob is None:
            errors.append("%s: source clip %d+%d names no mob of the file: %s" %
                          (where, p.get("StartTime", 0), p.get("Length", 0), sid))
            return
        slot = find_slot(mob, p.get("SourceMobSlotID"))
        if slot is None:
            errors.append("%s: source clip %d+%d names slot %s of %s %r, which has no such slot (slots %s)" %
                          (where, p.get("StartTime", 0), p.get("Length", 0), p.get("SourceMobSlotID"), mob["class"],
                           props(mob).get("Name"),
                           ",".join(str(props(s).get("SlotID")) for s in props(mob).get("Slots") or []) or "none"))
            return
        limit = props(props(slot).get("Segment")).get("Length")
        if limit is None or data_kind(props(slot).get("Segment")) in ("Timecode", "DescriptiveMetadata"):
            return
        start, length = p.get("StartTime", 0), p.get("Length", 0)
        # Both counted in the referenced slot's edit units.
        theirs = rate_of(slot)
        scale = (theirs[0] * rate[1]) / float(theirs[1] * rate[0])
        end = start + length * scale
        if start < 0 or end > limit + 1e-6:
            errors.append("%s: source clip %d+%d%s outside slot %s of %s %r, %d long" %
                          (where, start, length, "" if scale == 1 else " (%g there)" % (length * scale),
                           p.get("SourceMobSlotID"), mob["class"], props(mob).get("Name"), limit))

    def check_parts(where, obj):
        kind = obj["class"]
        p = props(obj)
        length = p.get("Length")
        if kind == "Sequence":
            counts["sequences"] += 1
            total = 0
            for c in p.get("Components") or []:
                total += -props(c).get("Length", 0) if c["class"] == "Transition" else props(c).get("Length", 0)
            if length != total:
                errors.append("%s: sequence of %s whose components add up to %d" % (where, length, total))
        elif kind == "NestedScope":
            for i, layer in enumerate(p.get("Slots") or []):
                if props(layer).get("Length") != length:
                    errors.append("%s: layer %d of a nested scope of %s is %s long" %
                                  (where, i + 1, length, props(layer).get("Length")))
        elif kind == "OperationGroup" and (p.get("Operation") or {}).get("ref") not in warps:
            for i, inp in enumerate(p.get("InputSegments") or []):
                if props(inp).get("Length") != length:
                    errors.append("%s: input %d of an operation group of %s is %s long" %
                                  (where, i + 1, length, props(inp).get("Length")))

    for mob in mobs:
        for slot in props(mob).get("Slots") or []:
            where = "%s %r slot %s" % (mob["class"], props(mob).get("Name"), props(slot).get("SlotID"))
            rate = rate_of(slot)

            def visit(o, where=where, rate=rate, composition=mob["class"] == "CompositionMob"):
                if o["class"] == "SourceClip":
                    check_clip(where, o, rate, composition)
                elif composition:
                    check_parts(where, o)
            walk(props(slot).get("Segment"), visit)

    comp = top_composition(mobs)
    if comp is not None:
        timed = []
        for slot in props(comp).get("Slots") or []:
            segment = props(slot).get("Segment")
            if slot["class"] == "TimelineMobSlot":
                timed.append((data_kind(segment), props(slot).get("SlotID"), props(segment).get("Length", 0)))
        timecode = [l for k, _, l in timed if k == "Timecode"]
        others = [(s, l) for k, s, l in timed if k in ("Picture", "Sound")]
        length = timecode[0] if timecode else max([l for _, l in others] or [0])
        for slot_id, l in others:
            if l != length:
                errors.append("top-level slot %s is %d long in a composition of %d" % (slot_id, l, length))
    print("bounds clips=%(clips)d sequences=%(sequences)d" % counts)
    for e in errors:
        print("error: " + e)
    return 1 if errors else 0


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 2 or args[0] not in ("slots", "chains", "locators", "transitions", "edits", "bounds", "essence",
                                         "effects", "files", "all"):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    doc = load(args[1], "--no-cfb-check" not in argv)
    for e in doc.get("errors") or []:
        print("error: aafdump: " + e)
    if doc.get("root") is None:
        return 1
    if args[0] == "all":
        print("sector %s" % (doc.get("file") or {}).get("sector_size"))
        status = slots(doc)
        status = chains(doc, "--no-locator" not in argv) or status
        status = transitions(doc) or status
        for line in locators_of(doc):
            print("locator " + line)
    elif args[0] == "slots":
        status = slots(doc)
    elif args[0] == "locators":
        status = locators(doc)
    elif args[0] == "transitions":
        status = transitions(doc)
    elif args[0] == "edits":
        status = edits(doc)
    elif args[0] == "bounds":
        status = bounds(doc)
    elif args[0] == "essence":
        status = essence(doc)
    elif args[0] == "effects":
        status = effects(doc, "--positions" in argv)
    elif args[0] == "files":
        status = files(doc)
    else:
        status = chains(doc, "--no-locator" not in argv)
    return 1 if (status or doc.get("errors")) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
