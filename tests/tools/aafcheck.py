#!/usr/bin/python3
"""aafcheck.py: what a composition in an AAF file amounts to, read with aafdump.py.

Usage:
  aafcheck.py slots FILE     the top-level composition's timeline slots
  aafcheck.py chains FILE    every source clip of the compositions followed to its media
  aafcheck.py locators FILE  the paths the file's locators name
  aafcheck.py all FILE       the file's sector size, then slots, chains and locators (one reading)

Reads the file through aafdump.py --json (beside this script), which reads the compound file and
the stored objects from the format's facts alone; nothing here shares code with a writer.

slots: one line per timeline slot of the top-level composition mob (the composition mob whose
UsageCode is Usage_TopLevel; without one, the only composition mob), in slot order:
  slot ID KIND LENGTH clips=N tracks=T
KIND is the data definition's name (Picture, Sound, Timecode, ...), LENGTH the segment's length,
N the number of SourceClip objects anywhere below the slot's segment, T the number of tracks the
segment holds: the slots of a NestedScope (each a track of layered video), else 1. Then a line
  tracks CLIPS...
giving, for each track of each slot in order, its number of source clips.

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
    for slot in props(comp).get("Slots") or []:
        if slot["class"] != "TimelineMobSlot":
            continue
        p = props(slot)
        seg = p.get("Segment")
        tracks = props(seg).get("Slots") if seg and seg["class"] == "NestedScope" else [seg]
        print("slot %d %s %d clips=%d tracks=%d" % (p.get("SlotID"), data_kind(seg), props(seg).get("Length", 0),
                                                    len(source_clips(seg)), len(tracks)))
        per_track.extend(len(source_clips(t)) for t in tracks)
    print("tracks " + " ".join(str(n) for n in per_track))
    return 0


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
    if len(args) != 2 or args[0] not in ("slots", "chains", "locators", "all"):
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
        for line in locators_of(doc):
            print("locator " + line)
    elif args[0] == "slots":
        status = slots(doc)
    elif args[0] == "locators":
        status = locators(doc)
    else:
        status = chains(doc, "--no-locator" not in argv)
    return 1 if (status or doc.get("errors")) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
