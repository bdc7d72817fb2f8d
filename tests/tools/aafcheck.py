#!/usr/bin/python3
"""aafcheck.py: what a composition in an AAF file amounts to, read with aafdump.py.

Usage:
  aafcheck.py slots FILE     the top-level composition's timeline slots
  aafcheck.py chains FILE    every source clip of the compositions followed to its media
  aafcheck.py locators FILE  the paths the file's locators name
  aafcheck.py transitions FILE  the transitions of the compositions and the sequences they stand in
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

locators: the URLString of every NetworkLocator of the file, one line each (sorted, each once),
as the path it names: a "file://" URL with an empty or "localhost" host gives its percent-decoded
path in Unicode composed form (NFC); any other text is printed as "not a file URL: TEXT".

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


def load(path):
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "aafdump.py")
    out = subprocess.run([sys.executable, tool, "--json", path], stdout=subprocess.PIPE, check=False)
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
        sid = p.get("SourceID")
        if not sid or sid == ZERO_MOB:
            return
        counts["clips"] += 1
        mob = by_id.get(sid)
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
        slot = [s for s in props(mob).get("Slots") or [] if props(s).get("SlotID") == p.get("SourceMobSlotID")]
        if not slot:
            errors.append("master mob %r has no slot %s" % (props(mob).get("Name"), p.get("SourceMobSlotID")))
            return
        inner = first_clip(props(slot[0]).get("Segment"))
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


def transitions(doc):
    mobs = mobs_of(doc)
    dictionary = dictionary_of(doc)

    def ids(name):
        return {props(d).get("Identification"): d for d in dictionary.get(name) or []}

    operations = ids("OperationDefinitions")
    parameters = ids("ParameterDefinitions")
    interpolations = ids("InterpolationDefinitions")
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
                    if not t[1] or not 0 <= t[0] / t[1] <= 1:
                        errors.append("%s: control point of %r at %s" % (where, name, value_text(t)))
                    texts.append("%s:%s" % (value_text(t), value_text(cp.get("Value"))))
                shown.append("%s=[%s]" % (name, " ".join(texts)))
            else:
                errors.append("%s: parameter of class %s" % (where, parm["class"]))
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

    top = top_composition(mobs)
    for mob in mobs:
        if mob["class"] != "CompositionMob":
            continue
        for slot in props(mob).get("Slots") or []:
            slot_id = props(slot).get("SlotID")
            where = "mob %r slot %s" % (props(mob).get("Name"), slot_id)
            place = "%s %s" % ("top" if mob is top else "nested", slot_id)
            found = []
            walk(props(slot).get("Segment"), lambda o: found.append(o) if o["class"] == "Sequence" else None)
            for seq in found:
                sequence(where, seq, place)
    print("transitions=%(transitions)d sequences=%(sequences)d" % counts)
    for e in errors:
        print("error: " + e)
    return 1 if errors else 0


def locators(doc):
    for path in locators_of(doc):
        print(path)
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


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 2 or args[0] not in ("slots", "chains", "locators", "transitions", "all"):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    doc = load(args[1])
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
    else:
        status = chains(doc, "--no-locator" not in argv)
    return 1 if (status or doc.get("errors")) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
