#!/usr/bin/python3
"""omfswap.py: rewrites an OMF 2.x file in the other byte order.

Usage:
  omfswap.py IN OUT

The file is read with omfdump.py's parser and written again as a new container whose
label, table of contents (1.0d5, in 1024-byte blocks), reference keys, recording pairs and
OMF values are all in the other byte order, and whose HEAD (and IDNT) ByteOrder says so
('II' becomes 'MM' and back). Values whose bytes are not numbers (strings, class codes,
versions, data values, media) are copied as they are. It gives the tests a big-endian file
to read; it is no OMF writer of the program.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import omfdump  # noqa: E402

SWAP_WORDS = {  # type name: the layout of its numbers, as (offset step, size) runs
    'omfi:Rational': 4, 'omfi:ExactEditRate': 4, 'omfi:UID': 4, 'omfi:Int32Array': 4,
    'omfi:ProductVersion': 2,
}


def swap_ints(b, size):
    return b''.join(b[i:i + size][::-1] for i in range(0, len(b) - len(b) % size, size)) + b[len(b) - len(b) % size:]


def swap_value(tname, b):
    if tname in omfdump.INT_TYPES:
        return b[::-1]
    if tname in SWAP_WORDS:
        return swap_ints(b, SWAP_WORDS[tname])
    if tname == 'omfi:TimeStamp' and len(b) == 5:
        return b[:4][::-1] + b[4:]
    if tname in ('omfi:ObjRef',):
        return b[::-1]
    if tname == 'omfi:ObjRefArray' and len(b) >= 2:
        return b[:2][::-1] + swap_ints(b[2:], 4)
    if tname in ('omfi:Position32Array', 'omfi:Position64Array') and len(b) >= 2:
        return b[:2][::-1] + swap_ints(b[2:], 4 if tname == 'omfi:Position32Array' else 8)
    return b


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    o = omfdump.OmfFile(argv[0])
    c = o.c
    if c.major != 2:
        sys.stderr.write('omfswap.py: only 2.x files\n')
        return 2
    big = c.end == '<'  # the new order
    e = '>' if big else '<'
    data = bytearray()
    toc = bytearray()
    state = {'obj': None, 'prop': None, 'gen_block': -1}

    def u32(v):
        return struct.pack(e + 'I', v)

    def item(bs):
        if len(toc) % 1024 + len(bs) > 1024:
            toc.append(0x18)
            while len(toc) % 1024:
                toc.append(0xFF)
        toc.extend(bs)

    def emit(obj, prop, typ, reflist, segs):
        head = bytearray()
        if obj != state['obj']:
            head += bytes([1]) + u32(obj) + u32(prop) + u32(typ)
        elif prop != state['prop']:
            head += bytes([2]) + u32(prop) + u32(typ)
        else:
            head += bytes([3]) + u32(typ)
        block = len(toc) // 1024
        first = segment(segs[0], len(segs) > 1)
        gen = bytes([4]) + u32(1)
        ref = bytes([15]) + u32(reflist) if reflist is not None else b''
        unit = head + (gen if state['gen_block'] != block else b'') + ref + first
        if len(toc) % 1024 + len(unit) > 1024:
            item(b'\x18' + b'\xff' * (1024 - len(toc) % 1024 - 1))
            unit = head + gen + ref + first
        state['gen_block'] = len(toc) // 1024
        toc.extend(unit)
        state['obj'], state['prop'] = obj, prop
        for i, s in enumerate(segs[1:], 1):
            item(segment(s, i + 1 < len(segs)))

    def segment(s, contd):
        kind, payload = s
        if kind == 'imm':
            if contd:
                return bytes([14]) + payload.ljust(4, b'\0')
            return bytes([9 + len(payload)]) + payload.ljust(4, b'\0') if payload else bytes([9])
        off, length = payload
        return bytes([6 if contd else 5]) + u32(off) + u32(length)

    def place(b):
        at = len(data)
        data.extend(b)
        return ('off', (at, len(b)))

    values = []  # (obj, prop, type, reflist, segments)
    for oid in sorted(c.objects):
        for v in c.objects[oid]:
            if oid == 1 and 2 <= v.prop <= 6:
                continue
            b = c.value_bytes(v)
            tname = o.type_names.get(v.type)
            if v.prop in (23, 24) and v.type == 21:
                segs = [place(b)]
            elif v.prop == 31 and v.type == 32:
                segs = [place(swap_ints(b[i:i + 8], 4)) for i in range(0, len(b), 8)]
            else:
                pname = o.prop_names.get(v.prop)
                if pname in ('OMFI:HEAD:ByteOrder', 'OMFI:IDNT:IDByteOrder'):
                    nb = b'MM' if big else b'II'
                else:
                    nb = swap_value(tname, b)
                immediate = all(s.imm is not None for s in v.segs) and len(nb) <= 4
                segs = [('imm', nb)] if immediate else [place(nb)]
            values.append((oid, v.prop, v.type, v.reflist, segs))
    data.extend(b'\xff' * ((4 - len(data) % 4) % 4))
    toc_at = len(data)
    seed = max(c.objects) + 1

    def build(toc_size):
        toc.clear()
        state.update(obj=None, prop=None, gen_block=-1)
        emit(1, 2, 19, None, [('imm', u32(seed))])
        emit(1, 3, 19, None, [('imm', u32(0x10000))])
        emit(1, 4, 19, None, [('off', (toc_at, toc_size))])
        emit(1, 5, 19, None, [('off', (0, toc_at + toc_size + 24))])
        emit(1, 6, 19, None, [('imm', u32(0))])
        for obj, prop, typ, reflist, segs in values:
            emit(obj, prop, typ, reflist, segs)
        if len(toc) % 4:
            toc.append(0x18)
            while len(toc) % 4:
                toc.append(0xFF)
        return bytes(toc)

    size = len(build(0))
    table = build(size)
    label = omfdump.MAGIC + struct.pack(e + 'HHHHII', 0 if big else 0x0101, 1, 2, 0, toc_at, len(table))
    with open(argv[1], 'wb') as out:
        out.write(bytes(data) + table + label)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
