#!/usr/bin/python3
"""xmemlcount.py: the tracks and clips of an xmeml file's first sequence, counted in the XML.

Usage:
  xmemlcount.py [--items] FILE

Reads the file with Python's own XML parser (no code of the exporter). The sequence is the first
"sequence" element of the document in document order (the one the exporter takes by default).
Prints:
  duration N            the sequence's "duration"
  video T               its "media/video/track" elements
  audio T               its "media/audio/track" elements
  clips C1 C2 ...       per track (video first, then audio, in document order) the "clipitem"
                        children that are enabled ("enabled" absent or not FALSE)
  sources S1 S2 ...     per track (same order) the source clips an exporter writes for it: a
                        "generatoritem" is one; a "clipitem" with a "file" is one, unless the
                        file's "mediaSource" is "Slug" (generated black, bars, leaders: no
                        source); a "clipitem" holding a nested "sequence" is, in a video track,
                        the sources of the nested sequence's video tracks (counted alike), and
                        in an audio track one; anything else none. A "file" or a nested
                        "sequence" with an "id" and no children stands for the first full one of
                        that id in the document.
  titles T1 T2 ...      per track (same order) its titles: the "generatoritem" children whose
                        "effect" is one of the editor's text generators or a subtitle generator
                        of "Digital Heaven" (an Avid-compatible AAF export writes one more
                        source clip for each, the copy of its clip that carries its media)
  transitions N         the "transitionitem" children of the video tracks
  audiotransitions N    the "transitionitem" children of the audio tracks
  lengths L1 L2 ...     per track (same order) the time the track covers: the sequence's duration,
                        or the latest "end" of its "clipitem", "generatoritem" and "transitionitem"
                        children when one ends later (an "end" of -1 counts as none)
  extent E              the time the whole edit covers: the largest of those lengths (the duration
                        without tracks)
  points IN OUT         the sequence's own "in" and "out" (-1 when absent)
  path P                one line for each distinct "pathurl" of the sequence's files: the
                        percent-decoded path of the file URL in Unicode composed form (NFC)
  unlocated NAME        one line for each distinct name of an item of the sequence (nested
                        sequences included) whose media lies in no file the XML locates: a
                        "generatoritem", a "clipitem" whose file has no "pathurl", and a
                        "clipitem" holding a nested "sequence" (by the item's and the nested
                        sequence's names)
  item KIND T START LENGTH IN NAME
                        with --items, one line per enabled "clipitem" of a track (video first, then
                        audio, T counting the tracks of each kind from 1) that shows a file (not a
                        nested sequence) and has a "start" and an "end" of its own (no transition
                        beside it): its start, end - start, "in" and "name"
Exit status 0, 1 when the file has no sequence, 2 on bad usage.
"""

import sys
import unicodedata
import urllib.parse
import xml.etree.ElementTree as ET


TEXT_GENERATORS = ("Text", "Crawl", "Lower 3rd", "Outline Text", "Scrolling Text", "Typewriter")
SUBTITLES = ("DH_Subtitle", "DH_Subtitle DEMO", "DH_Subtitle 2.0", "DH_Subtitle 2.0 Trial")


def main(argv):
    items = len(argv) == 3 and argv[1] == "--items"
    if items:
        argv = [argv[0], argv[2]]
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root = ET.parse(argv[1]).getroot()
    seq = root if root.tag == "sequence" else next(root.iter("sequence"), None)
    if seq is None:
        print("error: no sequence")
        return 1
    media = seq.find("media")
    tracks = {"video": [], "audio": []}
    for kind in tracks:
        part = media.find(kind) if media is not None else None
        tracks[kind] = part.findall("track") if part is not None else []

    def enabled(item):
        return (item.findtext("enabled") or "TRUE").strip().upper() != "FALSE"

    print("duration %s" % (seq.findtext("duration") or "0").strip())
    print("video %d" % len(tracks["video"]))
    print("audio %d" % len(tracks["audio"]))
    counts = [sum(1 for c in t.findall("clipitem") if enabled(c)) for t in tracks["video"] + tracks["audio"]]
    print("clips " + " ".join(str(n) for n in counts))
    files = {}
    for f in root.iter("file"):
        if f.get("id") and len(f):
            files.setdefault(f.get("id"), f)
    nests = {}
    for n in root.iter("sequence"):
        if n.get("id") and len(n):
            nests.setdefault(n.get("id"), n)

    def sources(item, kind):
        if item.tag == "generatoritem":
            return 1
        if item.tag != "clipitem":
            return 0
        nested = item.find("sequence")
        if nested is not None:
            if kind == "audio":
                return 1
            if not len(nested):
                nested = nests.get(nested.get("id"), nested)
            nested_media = nested.find("media")
            part = nested_media.find(kind) if nested_media is not None else None
            return sum(sources(x, kind) for t in (part.findall("track") if part is not None else []) for x in t)
        f = item.find("file")
        if f is None:
            return 0
        full = f if len(f) else files.get(f.get("id"))
        if full is not None and (full.findtext("mediaSource") or "").strip() == "Slug":
            return 0
        return 1

    per_track = [sum(sources(x, kind) for x in t) for kind in ("video", "audio") for t in tracks[kind]]
    print("sources " + " ".join(str(n) for n in per_track))

    def is_title(item):
        effect = item.find("effect")
        if item.tag != "generatoritem" or effect is None:
            return False
        category = (effect.findtext("effectcategory") or "").strip()
        name = (effect.findtext("effectid") or effect.findtext("name") or "").strip()
        return name in TEXT_GENERATORS or (category == "Digital Heaven" and name in SUBTITLES)

    print("titles " + " ".join(str(sum(1 for x in t if is_title(x))) for kind in ("video", "audio")
                               for t in tracks[kind]))
    print("transitions %d" % sum(len(t.findall("transitionitem")) for t in tracks["video"]))
    print("audiotransitions %d" % sum(len(t.findall("transitionitem")) for t in tracks["audio"]))
    duration = int(float((seq.findtext("duration") or "0").strip()))

    def covered(track):
        ends = [int(float(x.findtext("end"))) for x in track
                if x.tag in ("clipitem", "generatoritem", "transitionitem") and (x.findtext("end") or "").strip()]
        return max([duration] + [e for e in ends if e >= 0])

    lengths = [covered(t) for kind in ("video", "audio") for t in tracks[kind]]
    print("lengths " + " ".join(str(n) for n in lengths))
    print("extent %d" % max([duration] + lengths))

    def point(name):
        text = (seq.findtext(name) or "").strip()
        return int(float(text)) if text else -1

    print("points %d %d" % (point("in"), point("out")))
    paths = set()
    for url in seq.iter("pathurl"):
        parts = urllib.parse.urlsplit((url.text or "").strip())
        if parts.scheme == "file":
            paths.add(unicodedata.normalize("NFC", urllib.parse.unquote(parts.path)))
    for p in sorted(paths):
        print("path " + p)
    unlocated = set()
    for item in seq.iter():
        if item.tag not in ("clipitem", "generatoritem"):
            continue
        name = (item.findtext("name") or "").strip()
        nested = item.find("sequence")
        f = item.find("file")
        full = f if f is None or len(f) else files.get(f.get("id"))
        if item.tag == "generatoritem":
            unlocated.add(name)
        elif nested is not None:
            unlocated.add(name)
            unlocated.add((nested.findtext("name") or "").strip())
        elif full is not None and full.find("pathurl") is None:
            unlocated.add(name)
    for n in sorted(unlocated):
        if n:
            print("unlocated " + n)
    if items:
        def number(item, name):
            text = (item.findtext(name) or "").strip()
            return int(float(text)) if text else -1

        for kind in ("video", "audio"):
            for index, track in enumerate(tracks[kind], 1):
                for item in track.findall("clipitem"):
                    if not enabled(item) or item.find("sequence") is not None or item.find("file") is None:
                        continue
                    start, end = number(item, "start"), number(item, "end")
                    if start < 0 or end < start:
                        continue
                    print("item %s %d %d %d %d %s" % (kind, index, start, end - start, number(item, "in"),
                                                      (item.findtext("name") or "").strip()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
