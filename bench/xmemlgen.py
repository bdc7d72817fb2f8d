#!/usr/bin/python3
"""xmemlgen.py: a realistic xmeml edit of about N clip items, for benchmarks and large tests.

Usage:
  xmemlgen.py N [--media DIR] [--seed S] [--nests-once] [-o FILE]

Writes (to FILE, else standard output) one 25 fps 1080 sequence in the shape the Apple editor's
version 5 files have: tab-indented, 4 video and 8 audio tracks. The main cut on V1 with its
sound as a linked stereo pair on A1/A2; overlays on V2 with opacity and motion filters whose
parameters have keyframes; nested sequences on V3, each written in full at its first use and as
a reference at the others; slugs and text generators on V4; music as stereo pairs on A3/A4 with
level keyframes; mono voice and effects clips on A5 to A8; cross dissolves on V1 and cross
fades on A1/A2; sequence markers and clip markers. Each source file is written in full at its
first use and as a reference ("file" with an id and no children) at every other, as the editor
does. Media lies under /Volumes (missing on this machine), but with --media about one picture
or music clip in eight plays a file of DIR that the edit takes as present: "picture.mov" (picture
and two sound channels) and "music.wav" (stereo), each at least 30 seconds long.

--nests-once uses each nested sequence once (a nest of its own for every use).

N counts the clips of the whole file, clip items and generator items (a nested sequence's
own counted once); the file holds exactly N of them. Same N and seed, same file.
Exit status 0, 2 on bad usage.
"""

import os
import random
import sys

PRESENT_FRAMES = 750  # the 30 seconds of a present media file, at 25 fps
RATE = "<rate>\n{t}\t<ntsc>FALSE</ntsc>\n{t}\t<timebase>25</timebase>\n{t}</rate>"
VIDEO_TRACKS = 4
AUDIO_TRACKS = 8


class Writer:
    def __init__(self, out):
        self.out = out
        self.depth = 0

    def line(self, text):
        self.out.append("\t" * self.depth + text + "\n")

    def open(self, tag, attrs=""):
        self.line("<%s%s>" % (tag, attrs))
        self.depth += 1

    def close(self, tag):
        self.depth -= 1
        self.line("</%s>" % tag)

    def value(self, tag, text):
        self.line("<%s>%s</%s>" % (tag, text, tag) if text != "" else "<%s/>" % tag)

    def rate(self, ntsc=True):
        self.open("rate")
        if ntsc:
            self.value("ntsc", "FALSE")
        self.value("timebase", "25")
        self.close("rate")


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Source:
    """A media file the edit uses: picture with two mono sound channels, or sound only."""

    def __init__(self, index, kind, rng, media):
        self.index = index
        self.kind = kind  # "av", "music", "voice"
        self.duration = rng.randrange(750, 9000)
        self.id = "%s_%05d 2" % ({"av": "A", "music": "MUS", "voice": "VO"}[kind], index)
        self.name = "%s_%05d" % ({"av": "A", "music": "MUS", "voice": "VO"}[kind], index)
        ext = ".mov" if kind == "av" else ".wav"
        if media is not None:
            # The file of DIR: its name, and its 30 seconds.
            self.name = "picture" if kind == "av" else "music"
            self.id = self.name + " 2"
            self.duration = PRESENT_FRAMES
            self.path = os.path.join(os.path.abspath(media), self.name + ext)
        else:
            self.path = "/Volumes/Media/Prosjekter/Serie S02/%s/%s%s" % (
                {"av": "Video", "music": "Musikk", "voice": "Lyd"}[kind], self.name, ext)
        self.tc = rng.randrange(0, 24 * 3600 * 25 - self.duration)
        self.reel = "Reel %03d" % (index % 37)
        self.written = False

    def url(self):
        parts = []
        for ch in self.path:
            if ch.isalnum() or ch in "/-_.":
                parts.append(ch)
            else:
                parts.extend("%%%02X" % b for b in ch.encode("utf-8"))
        return "file://localhost" + "".join(parts)

    def timecode(self):
        f = self.tc
        return "%02d:%02d:%02d:%02d" % (f // 90000, f // 1500 % 60, f // 25 % 60, f % 25)

    def write(self, w):
        if self.written:
            w.line('<file id="%s"/>' % self.id)
            return
        self.written = True
        w.open("file", ' id="%s"' % self.id)
        w.value("name", self.name + (".mov" if self.kind == "av" else ".wav"))
        w.value("pathurl", self.url())
        w.open("rate")
        w.value("timebase", "25")
        w.close("rate")
        w.value("duration", self.duration)
        if self.kind == "av":
            for key, value in (("com.apple.proapps.reel", self.reel),
                               ("com.apple.proapps.clipID", "%064X" % (self.index * 7919 + 1))):
                w.open("metadata")
                w.value("storage", "QuickTime")
                w.value("key", key)
                w.value("size", len(value))
                w.value("type", "UTF8")
                w.value("value", value)
                w.close("metadata")
        w.open("timecode")
        w.open("rate")
        w.value("timebase", "25")
        w.close("rate")
        w.value("string", self.timecode())
        w.value("frame", self.tc)
        w.value("displayformat", "NDF")
        w.value("source", "source")
        w.open("reel")
        w.value("name", self.reel)
        w.close("reel")
        w.close("timecode")
        w.open("media")
        if self.kind == "av":
            w.open("video")
            w.value("duration", self.duration)
            w.open("samplecharacteristics")
            w.value("width", 1920)
            w.value("height", 1080)
            w.close("samplecharacteristics")
            w.close("video")
        channels = 1 if self.kind == "voice" else 2
        for channel in range(1, 3 if self.kind != "voice" else 2):
            w.open("audio")
            w.open("samplecharacteristics")
            w.value("samplerate", 48000)
            w.value("depth", 24 if self.kind == "music" else 16)
            w.close("samplecharacteristics")
            w.value("channelcount", 1 if self.kind == "av" else channels)
            if self.kind == "av":
                w.value("layout", "mono")
                w.open("audiochannel")
                w.value("sourcechannel", channel)
                w.value("channellabel", "discrete")
                w.close("audiochannel")
            w.close("audio")
        w.close("media")
        w.close("file")


class Edit:
    def __init__(self, clips, media, seed, nests_once=False):
        self.rng = random.Random(seed)
        self.nests_once = nests_once
        self.media = media
        self.budget = clips
        self.sources = {"av": [], "music": [], "voice": []}
        self.present = {}
        self.serial = 1000000  # above the ids the main cut and the music beds number themselves
        self.nests = []

    def source(self, kind):
        # About one picture or music clip in eight plays the present media.
        if self.media is not None and kind != "voice" and self.rng.random() < 0.125:
            if kind not in self.present:
                self.present[kind] = Source(0, kind, self.rng, self.media)
            return self.present[kind]
        pool = self.sources[kind]
        # A new file for about one use in three, else one already used (a
        # later take of the same shot, the same music bed).
        if not pool or self.rng.random() < 0.34:
            pool.append(Source(sum(len(p) for p in self.sources.values()) + 1, kind, self.rng, None))
            return pool[-1]
        return pool[self.rng.randrange(max(0, len(pool) - 40), len(pool))]

    def take(self, n=1):
        if self.budget < n:
            return False
        self.budget -= n
        return True

    def item_id(self, name):
        self.serial += 1
        return "%s %d" % (name, self.serial)

    # The parts of a clip item that every one carries.
    def clip_head(self, w, cid, name, duration, cin, cout, start, end, video):
        w.open("clipitem", ' id="%s"' % cid)
        w.value("name", name)
        w.value("duration", duration)
        w.rate()
        w.value("in", cin)
        w.value("out", cout)
        w.value("start", start)
        w.value("end", end)
        if video:
            w.value("pixelaspectratio", "Square")
            w.value("enabled", "TRUE")
            w.value("anamorphic", "FALSE")
            w.value("alphatype", "none")
        else:
            w.value("subframeoffset", 0)
        w.value("masterclipid", name + " 1")
        w.open("logginginfo")
        for tag in ("scene", "shottake", "lognote"):
            w.value(tag, "")
        w.value("good", "FALSE")
        w.close("logginginfo")
        w.open("labels")
        w.value("label2", "")
        w.close("labels")
        w.open("comments")
        for n in range(1, 5):
            w.value("mastercomment%d" % n, "")
        w.close("comments")

    def links(self, w, links):
        for ref, media, track, index in links:
            w.open("link")
            w.value("linkclipref", ref)
            w.value("mediatype", media)
            w.value("trackindex", track)
            w.value("clipindex", index)
            w.close("link")

    def parameter(self, w, pid, name, lo, hi, keys, value):
        w.open("parameter")
        w.value("parameterid", pid)
        w.value("name", name)
        w.value("valuemin", lo)
        w.value("valuemax", hi)
        for when, v in keys:
            w.open("keyframe")
            w.value("when", when)
            w.value("value", v)
            w.close("keyframe")
        if keys:
            w.open("interpolation")
            w.value("name", "FCPCurve")
            w.close("interpolation")
        w.value("value", value)
        w.close("parameter")

    def effect_head(self, w, name, eid, category, kind, media):
        w.open("effect")
        w.value("name", name)
        w.value("effectid", eid)
        w.value("effectcategory", category)
        w.value("effecttype", kind)
        w.value("mediatype", media)

    def video_filters(self, w, length):
        w.open("filter")
        self.effect_head(w, "Opacity", "opacity", "motion", "motion", "video")
        self.parameter(w, "opacity", "opacity", 0, 100, [(0, 0), (min(12, length - 1), 100)], 100)
        w.close("effect")
        w.close("filter")
        w.open("filter")
        self.effect_head(w, "Basic Motion", "basic", "motion", "motion", "video")
        self.parameter(w, "scale", "Scale", 0, 1000, [(0, 100), (length - 1, 110)], 110)
        self.parameter(w, "rotation", "Rotation", -8640, 8640, [], 0)
        w.open("parameter")
        w.value("parameterid", "center")
        w.value("name", "Center")
        w.open("value")
        w.value("horiz", "%.4f" % (self.rng.random() * 0.4 - 0.2))
        w.value("vert", "%.4f" % (self.rng.random() * 0.4 - 0.2))
        w.close("value")
        w.close("parameter")
        w.close("effect")
        w.close("filter")

    def audio_filters(self, w, length, keyed, pan=False):
        w.open("filter")
        self.effect_head(w, "Audio Levels", "audiolevels", "audiolevels", "audiolevels", "audio")
        keys = [(0, 0), (min(10, length - 1), 0.7), (max(0, length - 10), 0.7), (length - 1, 0)] if keyed else []
        self.parameter(w, "level", "Level", 0, 3.98109, keys, 1)
        w.close("effect")
        w.close("filter")
        if not pan:
            return
        w.open("filter")
        self.effect_head(w, "Audio Pan", "audiopan", "audiopan", "audiopan", "audio")
        self.parameter(w, "pan", "Pan", -1, 1, [], 0)
        w.close("effect")
        w.close("filter")

    def sourcetrack(self, w, media, index=None):
        w.open("sourcetrack")
        w.value("mediatype", media)
        if index is not None:
            w.value("trackindex", index)
        w.close("sourcetrack")

    def marker(self, w, name, comment, at, length=-1):
        w.open("marker")
        w.value("name", name)
        w.value("comment", comment)
        w.value("in", at)
        w.value("out", -1 if length < 0 else at + length)
        w.close("marker")

    def transition(self, w, start, end, video):
        w.open("transitionitem")
        w.rate()
        w.value("start", start)
        w.value("end", end)
        w.value("alignment", "center")
        if video:
            self.effect_head(w, "Cross Dissolve", "Cross Dissolve", "Dissolve", "transition", "video")
            w.value("wipecode", 0)
            w.value("wipeaccuracy", 100)
            w.value("startratio", 0)
            w.value("endratio", 1)
            w.value("reverse", "FALSE")
        else:
            self.effect_head(w, "Cross Fade (+3dB)", "KGAudioTransCrossFade3dB", "", "transition", "audio")
        w.close("effect")
        w.close("transitionitem")

    def plan(self):
        """The main cut: V1 events with their stereo sound, and what lies over them."""
        events = []
        t = 0
        while True:
            length = self.rng.randrange(40, 240)
            events.append((t, length))
            t += length
            # Every event costs its three clips (picture and two sound
            # channels) and the others draw what is left of the budget.
            if len(events) * 3 >= self.budget * 0.55:
                break
        return events, t

    def nest_definition(self, w, nest):
        """A nested sequence: three shots on one video track, their sound on two."""
        w.open("sequence", ' id="%s"' % nest["id"])
        w.value("name", nest["name"])
        w.value("duration", nest["duration"])
        w.rate()
        w.value("in", -1)
        w.value("out", -1)
        w.open("media")
        w.open("video")
        w.open("format")
        w.open("samplecharacteristics")
        w.value("width", 1920)
        w.value("height", 1080)
        w.value("pixelaspectratio", "Square")
        w.rate()
        w.close("samplecharacteristics")
        w.close("format")
        w.open("track")
        for shot in nest["shots"]:
            src, start, length, cin, cid = shot
            self.clip_head(w, cid, src.name, src.duration, cin, cin + length, start, start + length, True)
            src.write(w)
            self.sourcetrack(w, "video")
            w.close("clipitem")
        w.close("track")
        w.close("video")
        w.open("audio")
        for channel in (1, 2):
            w.open("track")
            for shot in nest["sound"]:
                src, start, length, cin, cid = shot
                self.clip_head(w, "%s-%d" % (cid, channel), src.name, src.duration, cin, cin + length, start,
                               start + length, False)
                src.write(w)
                self.sourcetrack(w, "audio", channel)
                w.close("clipitem")
            w.close("track")
        w.close("audio")
        w.close("media")
        w.close("sequence")

    def add_nest(self, number, keep):
        nest = self.make_nest(number)
        if self.budget - nest["clips"] > keep:
            self.budget -= nest["clips"]
            self.nests.append(nest)
            return True
        return False

    def make_nest(self, number):
        shots, sound = [], []
        t = 0
        for _ in range(3):
            src = self.source("av")
            length = self.rng.randrange(30, 120)
            cin = self.rng.randrange(0, src.duration - length)
            shots.append((src, t, length, cin, self.item_id(src.name)))
            t += length
        src = self.source("av")
        sound.append((src, 0, t, self.rng.randrange(0, max(1, src.duration - t)), self.item_id(src.name)))
        return {"id": "Nest %d 1" % number, "name": "Nest %d" % number, "duration": t, "shots": shots,
                "sound": sound, "written": False, "clips": len(shots) + 2 * len(sound)}

    def write(self):
        out = []
        w = Writer(out)
        events, total = self.plan()
        # The nested sequences are made up front (their clips count once).
        for n in (1, 2):
            self.add_nest(n, len(events) * 3)
        self.budget -= len(events) * 3
        main = [(self.source("av"), start, length) for start, length in events]
        # What lies over the main cut, drawn from what is left of the budget.
        extra = {"v2": [], "v3": [], "v4": [], "music": [], "mono": []}
        while self.budget > 0:
            kind = self.rng.choices(("v2", "v3", "v4", "music", "mono"), (20, 8 if self.nests else 0, 4, 30, 38))[0]
            if kind == "v3" and self.nests_once and len(extra["v3"]) >= len(self.nests):
                # A nest of its own for this use, its clips from the budget.
                if not self.add_nest(len(self.nests) + 1, 0):
                    continue
            if kind == "music":
                if self.budget < 2:
                    continue
                self.budget -= 2
            else:
                self.budget -= 1
            extra[kind].append(None)
        w.line('<?xml version="1.0" encoding="UTF-8"?>')
        w.line("<!DOCTYPE xmeml>")
        w.open("xmeml", ' version="5"')
        w.open("sequence", ' id="Generated Programme "')
        w.value("uuid", "6F1D2C1A-5B0E-4C43-9E0A-%012X" % len(events))
        w.value("updatebehavior", "add")
        w.value("name", "Generated Programme")
        w.value("duration", total)
        w.rate()
        w.open("timecode")
        w.rate()
        w.value("string", "10:00:00:00")
        w.value("frame", 900000)
        w.value("source", "source")
        w.value("displayformat", "NDF")
        w.close("timecode")
        w.value("in", -1)
        w.value("out", -1)
        w.open("media")
        w.open("video")
        w.open("format")
        w.open("samplecharacteristics")
        w.value("width", 1920)
        w.value("height", 1080)
        w.value("anamorphic", "FALSE")
        w.value("pixelaspectratio", "Square")
        w.value("fielddominance", "upper")
        w.rate()
        w.value("colordepth", 24)
        w.open("codec")
        w.value("name", "Apple ProRes 422")
        w.close("codec")
        w.close("samplecharacteristics")
        w.close("format")

        # V1: the main cut, a cross dissolve at every fifth cut.
        w.open("track")
        for i, (src, start, length) in enumerate(main):
            cid = "%s %d" % (src.name, i * 3 + 1)
            cin = self.rng.randrange(0, max(1, src.duration - length))
            dissolve = i > 0 and i % 5 == 0 and length > 30 and main[i - 1][2] > 30
            if dissolve:
                self.transition(w, start - 6, start + 6, True)
            self.clip_head(w, cid, src.name, src.duration, cin, cin + length, -1 if dissolve else start,
                           -1 if i + 1 < len(main) and (i + 1) % 5 == 0 else start + length, True)
            src.write(w)
            if i % 7 == 2:
                self.video_filters(w, length)
            self.sourcetrack(w, "video")
            self.links(w, [(cid, "video", 1, i + 1), ("%s %d" % (src.name, i * 3 + 2), "audio", 1, i + 1),
                           ("%s %d" % (src.name, i * 3 + 3), "audio", 2, i + 1)])
            if i % 40 == 11:
                self.marker(w, "Shot %d" % i, "check grade", cin + 5)
            w.value("fielddominance", "upper")
            w.close("clipitem")
            main[i] = (src, start, length, cin)
        w.value("enabled", "TRUE")
        w.value("locked", "FALSE")
        w.close("track")

        # V2: overlays with keyframed opacity and motion.
        w.open("track")
        self.spread(w, extra["v2"], total, lambda start, length, n: self.overlay(w, start, length, n))
        w.value("enabled", "TRUE")
        w.value("locked", "FALSE")
        w.close("track")

        # V3: the nested sequences, each used again and again.
        w.open("track")
        self.spread(w, extra["v3"], total, lambda start, length, n: self.nest_use(w, start, n))
        w.value("enabled", "TRUE")
        w.value("locked", "FALSE")
        w.close("track")

        # V4: slugs and text.
        w.open("track")
        self.spread(w, extra["v4"], total, lambda start, length, n: self.generator(w, start, length, n))
        w.value("enabled", "TRUE")
        w.value("locked", "FALSE")
        w.close("track")
        w.close("video")

        w.open("audio")
        w.open("format")
        w.open("samplecharacteristics")
        w.value("depth", 24)
        w.value("samplerate", 48000)
        w.close("samplecharacteristics")
        w.close("format")
        w.open("outputs")
        for g in range(1, 5):
            w.open("group")
            w.value("index", g)
            w.value("numchannels", 2)
            w.value("downmix", 0)
            for c in (1, 2):
                w.open("channel")
                w.value("index", 2 * (g - 1) + c)
                w.close("channel")
            w.close("group")
        w.close("outputs")
        w.value("in", -1)
        w.value("out", -1)

        # A1/A2: the main cut's sound, a cross fade at every sixth cut.
        for channel in (1, 2):
            w.open("track")
            for i, (src, start, length, cin) in enumerate(main):
                cid = "%s %d" % (src.name, i * 3 + 1 + channel)
                fade = i > 0 and i % 6 == 0 and length > 30 and main[i - 1][2] > 30
                if fade:
                    self.transition(w, start - 5, start + 5, False)
                self.clip_head(w, cid, src.name, src.duration, cin, cin + length, -1 if fade else start,
                               -1 if i + 1 < len(main) and (i + 1) % 6 == 0 else start + length, False)
                src.write(w)
                self.audio_filters(w, length, i % 9 == 4, i % 4 == 0)
                self.sourcetrack(w, "audio", channel)
                self.links(w, [("%s %d" % (src.name, i * 3 + 1), "video", 1, i + 1),
                               ("%s %d" % (src.name, i * 3 + 2), "audio", 1, i + 1),
                               ("%s %d" % (src.name, i * 3 + 3), "audio", 2, i + 1)])
                w.close("clipitem")
            w.value("enabled", "TRUE")
            w.value("locked", "FALSE")
            w.value("outputchannelindex", channel)
            w.close("track")

        # A3/A4: music beds as stereo pairs, levels with keyframes.
        music = []
        self.spread(None, extra["music"], total, lambda start, length, n: music.append((self.source("music"), start,
                                                                                         length)))
        for channel in (1, 2):
            w.open("track")
            for i, (src, start, length) in enumerate(music):
                cin = (src.index * 131) % max(1, src.duration - length)
                cid = "%s %d" % (src.name, 100000 + i * 2 + channel)
                self.clip_head(w, cid, src.name, src.duration, cin, cin + length, start, start + length, False)
                src.write(w)
                self.audio_filters(w, length, True)
                self.sourcetrack(w, "audio", channel)
                self.links(w, [("%s %d" % (src.name, 100000 + i * 2 + 1), "audio", 3, i + 1),
                               ("%s %d" % (src.name, 100000 + i * 2 + 2), "audio", 4, i + 1)])
                w.close("clipitem")
            w.value("enabled", "TRUE")
            w.value("locked", "FALSE")
            w.value("outputchannelindex", channel)
            w.close("track")

        # A5 to A8: mono voice and effects, dealt out over the four tracks.
        mono = extra["mono"]
        for track in range(4):
            w.open("track")
            mine = mono[track::4]
            self.spread(w, mine, total, lambda start, length, n: self.voice(w, start, length, n, track))
            w.value("enabled", "TRUE")
            w.value("locked", "FALSE")
            w.value("outputchannelindex", 1 + track % 2)
            w.close("track")
        w.close("audio")
        w.close("media")
        for m in range(0, total, 1500):
            self.marker(w, "Scene %d" % (m // 1500 + 1), "", m)
        w.close("sequence")
        w.close("xmeml")
        return "".join(out)

    def spread(self, w, items, total, make):
        """Items laid along the edit in order, none overlapping the next."""
        if not items:
            return
        slot = total / len(items)
        for n in range(len(items)):
            start = int(n * slot)
            length = max(10, min(int(slot) - 2, self.rng.randrange(30, 200)))
            make(start, max(2, length), n)

    def overlay(self, w, start, length, n):
        src = self.source("av")
        cin = self.rng.randrange(0, max(1, src.duration - length))
        self.clip_head(w, self.item_id(src.name), src.name, src.duration, cin, cin + length, start, start + length,
                       True)
        src.write(w)
        self.video_filters(w, length)
        self.sourcetrack(w, "video")
        if n % 9 == 0:
            self.marker(w, "Overlay %d" % n, "Needs clearance", cin)
        w.close("clipitem")

    def nest_use(self, w, start, n):
        nest = self.nests[n if self.nests_once else n % len(self.nests)]
        length = nest["duration"]
        w.open("clipitem", ' id="%s"' % self.item_id(nest["name"]))
        w.value("name", nest["name"])
        w.value("duration", length)
        w.rate()
        w.value("in", 0)
        w.value("out", length)
        w.value("start", start)
        w.value("end", start + length)
        w.value("enabled", "TRUE")
        if nest["written"]:
            w.line('<sequence id="%s"/>' % nest["id"])
        else:
            nest["written"] = True
            self.nest_definition(w, nest)
        self.sourcetrack(w, "video")
        w.close("clipitem")

    def generator(self, w, start, length, n):
        text = n % 2 == 1
        w.open("generatoritem", ' id="%s"' % self.item_id("Text" if text else "Slug"))
        w.value("name", "Text" if text else "Slug")
        w.value("duration", 3000)
        w.rate()
        w.value("in", 1000)
        w.value("out", 1000 + length)
        w.value("start", start)
        w.value("end", start + length)
        w.value("enabled", "TRUE")
        w.value("anamorphic", "FALSE")
        w.value("alphatype", "black" if text else "none")
        if text:
            self.effect_head(w, "Text", "Text", "Text", "generator", "video")
            w.open("parameter")
            w.value("parameterid", "str")
            w.value("name", "Text")
            w.value("value", escape("Lower third %d & co." % n) + "&#13;second line")
            w.close("parameter")
        else:
            self.effect_head(w, "Slug", "slug", "", "generator", "video")
        w.close("effect")
        self.sourcetrack(w, "video")
        w.close("generatoritem")

    def voice(self, w, start, length, n, track):
        src = self.source("voice")
        cin = self.rng.randrange(0, max(1, src.duration - length))
        self.clip_head(w, self.item_id(src.name), src.name, src.duration, cin, cin + length, start, start + length,
                       False)
        src.write(w)
        self.audio_filters(w, length, n % 3 == 0)
        self.sourcetrack(w, "audio", 1)
        w.close("clipitem")


def main(argv):
    args = argv[1:]
    media = None
    seed = 1
    output = None
    clips = None
    nests_once = False
    while args:
        a = args.pop(0)
        if a == "--media" and args:
            media = args.pop(0)
        elif a == "--seed" and args:
            seed = int(args.pop(0))
        elif a == "--nests-once":
            nests_once = True
        elif a == "-o" and args:
            output = args.pop(0)
        elif clips is None and a.isdigit():
            clips = int(a)
        else:
            print(__doc__.strip().splitlines()[2], file=sys.stderr)
            return 2
    if clips is None or clips < 10:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    text = Edit(clips, media, seed, nests_once).write()
    if output:
        with open(output, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
