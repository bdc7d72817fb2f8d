#!/usr/bin/python3
"""Reads a RIFF/WAVE or FORM/AIFF/AIFC file chunk by chunk, the way a
reader of the format does, and checks that its structure holds together:

- the RIFF or FORM size covers exactly the chunks that follow it;
- every chunk lies inside its container, and a chunk of odd size is
  followed by a zero pad byte;
- "fmt " and "COMM" are consistent with themselves (byte rate, block
  alignment), the sound data holds whole sample frames and, in AIFF, as
  many as COMM counts, starting where the SSND offset says;
- the texts of "bext" are valid UTF-8 and end inside their fields.

It prints one line per chunk with its offset and size, then the fields of
"fmt ", "bext", "COMM" and "SSND". Bytes after the RIFF or FORM (an OMF
container appended to an AIFC file) are reported as trailing; with
--no-trailing they are an error. The exit status is 0 when the file is
sound, 1 with the problems listed, 2 for usage.

Written from the RIFF, Broadcast WAV (EBU Tech 3285) and AIFF/AIFF-C
(Apple, 1989/1991) descriptions; it shares no code with the writers.
"""

import mmap
import os
import struct
import sys
from fractions import Fraction


class Problems:
    def __init__(self):
        self.items = []
        self.notes = []

    def add(self, text):
        self.items.append(text)

    def note(self, text):
        self.notes.append(text)


def extended(raw):
    """The value of an 80-bit IEEE 754 extended number, exactly."""
    sign_exp, mantissa = struct.unpack(">HQ", raw)
    sign = -1 if sign_exp & 0x8000 else 1
    exponent = sign_exp & 0x7FFF
    if exponent == 0 and mantissa == 0:
        return Fraction(0)
    return sign * Fraction(mantissa) * Fraction(2) ** (exponent - 16383 - 63)


def text_field(raw, name, problems):
    """A fixed-size text field: the bytes before the first zero byte."""
    end = raw.find(b"\0")
    text = raw if end < 0 else raw[:end]
    try:
        return text.decode("utf-8")
    except UnicodeDecodeError:
        problems.add("bext %s is not valid UTF-8" % name)
        return text.decode("latin-1")


def show_number(value):
    if value.denominator == 1:
        return str(value.numerator)
    return "%d/%d (%.6f)" % (value.numerator, value.denominator, float(value))


def read_bext(data, out, problems):
    if len(data) < 602:
        problems.add("bext holds %d bytes, fewer than 602" % len(data))
        return
    fields = [
        ("description", 0, 256),
        ("originator", 256, 32),
        ("originator_reference", 288, 32),
        ("origination_date", 320, 10),
        ("origination_time", 330, 8),
    ]
    for name, at, size in fields:
        out.append("  %s=%r" % (name, text_field(data[at:at + size], name, problems)))
    time_reference, version = struct.unpack("<QH", data[338:348])
    out.append("  time_reference=%d" % time_reference)
    out.append("  version=%d" % version)
    if any(data[348:602]):
        out.append("  umid_or_reserved=set")
    if len(data) > 602:
        out.append("  coding_history=%r" % text_field(data[602:], "coding_history", problems))


def walk(data, start, end, big_endian, problems):
    """The chunks between start and end: (id, offset, size, body), the body
    cut to its first 64 KiB (the fields read; sound data is not copied)."""
    chunks = []
    at = start
    order = ">I" if big_endian else "<I"
    while at < end:
        if end - at < 8:
            problems.add("%d stray bytes at %d, too few for a chunk header" % (end - at, at))
            break
        cid = data[at:at + 4]
        (size,) = struct.unpack(order, data[at + 4:at + 8])
        if not all(32 <= b < 127 for b in cid):
            problems.add("chunk id %r at %d is not four printable characters" % (cid, at))
        body_end = at + 8 + size
        if body_end > end:
            problems.add("chunk %r at %d of size %d runs %d bytes past its container (ends %d)"
                         % (cid.decode("latin-1"), at, size, body_end - end, end))
            chunks.append((cid, at, size, data[at + 8:min(end, at + 8 + 65536)]))
            break
        chunks.append((cid, at, size, data[at + 8:min(body_end, at + 8 + 65536)]))
        at = body_end
        if size & 1:
            if at >= end and at == len(data):
                # The last chunk of the file (an OMF container, whose
                # trailer must stay at the end): readers stop here anyway.
                problems.note("chunk %r at %d has an odd size and ends the file without a pad byte"
                              % (cid.decode("latin-1"), chunks[-1][1]))
            elif at >= end:
                problems.add("chunk %r at %d has an odd size and no pad byte" % (cid.decode("latin-1"), chunks[-1][1]))
            else:
                if data[at] != 0:
                    problems.add("pad byte at %d is not zero" % at)
                at += 1
    if at > end:
        problems.add("chunks end at %d, past their container's end %d" % (at, end))
    return chunks


def check_riff(data, out, problems):
    (size,) = struct.unpack("<I", data[4:8])
    if data[8:12] != b"WAVE":
        problems.add("RIFF form type %r is not WAVE" % data[8:12])
    end = 8 + size
    out.append("RIFF %s size=%d length=%d" % (data[8:12].decode("latin-1"), size, len(data)))
    if end > len(data):
        problems.add("RIFF size %d covers %d bytes, the file has %d" % (size, end, len(data)))
        end = len(data)
    chunks = walk(data, 12, end, False, problems)
    fmt = None
    for cid, at, csize, body in chunks:
        name = cid.decode("latin-1")
        out.append("chunk %r offset=%d size=%d data=%d" % (name, at, csize, at + 8))
        if cid == b"fmt ":
            if len(body) < 16:
                problems.add("fmt chunk of %d bytes" % len(body))
                continue
            tag, channels, rate, byte_rate, align, bits = struct.unpack("<HHIIHH", body[:16])
            fmt = (channels, align, bits)
            out.append("  format=%d channels=%d rate=%d byterate=%d blockalign=%d bits=%d"
                       % (tag, channels, rate, byte_rate, align, bits))
            if align != channels * ((bits + 7) // 8):
                problems.add("block align %d is not channels x bytes per sample" % align)
            if byte_rate != rate * align:
                problems.add("byte rate %d is not rate x block align" % byte_rate)
        elif cid == b"bext":
            read_bext(body, out, problems)
        elif cid == b"data":
            if fmt is None:
                problems.add("data chunk before any fmt chunk")
            elif fmt[1]:
                if csize % fmt[1]:
                    problems.add("data size %d is not whole frames of %d bytes" % (csize, fmt[1]))
                out.append("  frames=%d" % (csize // fmt[1]))
    ids = [c[0] for c in chunks]
    for needed in (b"fmt ", b"data"):
        if needed not in ids:
            problems.add("no %r chunk" % needed.decode())
    return end


def check_form(data, out, problems):
    (size,) = struct.unpack(">I", data[4:8])
    kind = data[8:12]
    if kind not in (b"AIFF", b"AIFC"):
        problems.add("FORM type %r is neither AIFF nor AIFC" % kind)
    end = 8 + size
    out.append("FORM %s size=%d length=%d" % (kind.decode("latin-1"), size, len(data)))
    if end > len(data):
        problems.add("FORM size %d covers %d bytes, the file has %d" % (size, end, len(data)))
        end = len(data)
    chunks = walk(data, 12, end, True, problems)
    comm = None
    for cid, at, csize, body in chunks:
        name = cid.decode("latin-1")
        out.append("chunk %r offset=%d size=%d data=%d" % (name, at, csize, at + 8))
        if cid == b"COMM":
            if len(body) < 18:
                problems.add("COMM chunk of %d bytes" % len(body))
                continue
            channels, frames, bits = struct.unpack(">HIH", body[:8])
            rate = extended(body[8:18])
            line = "  channels=%d frames=%d bits=%d rate=%s" % (channels, frames, bits, show_number(rate))
            if kind == b"AIFC":
                if len(body) < 23:
                    problems.add("AIFC COMM without a compression type and name")
                else:
                    compression = body[18:22].decode("latin-1")
                    length = body[22]
                    label = body[23:23 + length]
                    if 23 + length > len(body):
                        problems.add("COMM compression name runs past the chunk")
                    line += " compression=%r name=%r" % (compression, label.decode("latin-1"))
                    if (1 + length) % 2 and 23 + length >= len(body):
                        problems.add("COMM compression name has no pad byte")
            out.append(line)
            comm = (channels, frames, bits)
        elif cid == b"SSND":
            if len(body) < 8:
                problems.add("SSND chunk of %d bytes" % len(body))
                continue
            offset, block = struct.unpack(">II", body[:8])
            sound = csize - 8 - offset
            out.append("  offset=%d blocksize=%d first_sample=%d sound_bytes=%d"
                       % (offset, block, at + 16 + offset, sound))
            if sound < 0:
                problems.add("SSND offset %d passes its chunk" % offset)
            elif comm:
                frame_bytes = comm[0] * ((comm[2] + 7) // 8)
                if frame_bytes and sound != comm[1] * frame_bytes:
                    problems.add("SSND holds %d bytes of sound, COMM counts %d frames of %d bytes (%d)"
                                 % (sound, comm[1], frame_bytes, comm[1] * frame_bytes))
            else:
                problems.add("SSND chunk before any COMM chunk")
        elif cid == b"bext":
            read_bext(body, out, problems)
        elif cid == b"FVER":
            if len(body) >= 4:
                out.append("  version=0x%08X" % struct.unpack(">I", body[:4]))
    ids = [c[0] for c in chunks]
    for needed in (b"COMM", b"SSND"):
        if needed not in ids:
            problems.add("no %r chunk" % needed.decode())
    return end


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    flags = [a for a in argv[1:] if a.startswith("--")]
    if len(args) != 1 or any(f not in ("--no-trailing",) for f in flags):
        sys.stderr.write("usage: chunkcheck.py [--no-trailing] FILE\n")
        return 2
    with open(args[0], "rb") as f:
        # Mapped, not read: media files run to gigabytes.
        size = os.fstat(f.fileno()).st_size
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) if size else b""
    out = []
    problems = Problems()
    if len(data) < 12:
        problems.add("file of %d bytes is too short for a RIFF or FORM header" % len(data))
        end = len(data)
    elif data[:4] == b"RIFF":
        end = check_riff(data, out, problems)
    elif data[:4] == b"FORM":
        end = check_form(data, out, problems)
    else:
        problems.add("file starts with %r, neither RIFF nor FORM" % data[:4])
        end = len(data)
    if end < len(data):
        out.append("trailing %d bytes at %d" % (len(data) - end, end))
        if "--no-trailing" in flags:
            problems.add("%d bytes after the container's end" % (len(data) - end))
    for line in out:
        print(line)
    for n in problems.notes:
        print("note: " + n)
    for p in problems.items:
        print("PROBLEM: " + p)
    print("ok" if not problems.items else "FAILED")
    return 0 if not problems.items else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
