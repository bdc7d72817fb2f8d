#!/usr/bin/python3
"""Generates the object-model tables of our OMF toolkit.

    genmodel.py <omf2-model.tsv>

writes OmfModelData.cpp (the tables of OmfModelTables.h) and OmfModelIds.h (named
property and type ids) next to this script. Run it again only when the model
description changes; the outputs are committed and the build never reads the
description.

What goes in:
- classes of 1.x and 2.x with their parents; a class that files must declare in their
  class dictionary is marked so (the 1.x private classes and the JPEG codec's JPED);
- types by toolkit id, with their 2.x and 1.x names and their layout;
- properties by toolkit id, per revision, with the types they may be written with;
  the properties the toolkit's own codecs know (CDCI, JPEG, JPED, RGBA, TIFD) get ids
  of their own from 300 up; private properties of programs are left out (callers
  register them);
- the data kinds every 2.x file may hold without registration.
"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))

# Names the toolkit's own files spell differently from the description: a toolkit-written
# 2.x file stores the effect definition's time-warp flag as "OMFI:EDEF:isTimeWarp".
RENAMED = {'OMFI:EDEF:IsTimeWarp': 'OMFI:EDEF:isTimeWarp'}
# The component attribute list is a 1.x name that the toolkit also writes into 2.x files.
BOTH_REVISIONS = {'OMFI:CPNT:Attributes'}
# Classes the toolkit's JPEG codec registers: declared in every file's class dictionary.
CODEC_CLASSES = {'JPED'}
CODEC_PROPERTY_CLASSES = {'CDCI', 'JPEG', 'JPED', 'RGBA', 'TIFD'}

# Type layouts by 2.x (or only) name: (kind, size, signed).
LAYOUT = {
    'omfi:NoType': ('Bytes', 0, False),
    'omfi:AttrKind': ('Int', 2, False), 'omfi:Boolean': ('Int', 1, False),
    'omfi:Int8': ('Int', 1, True), 'omfi:CharSetType': ('Int', 2, False),
    'omfi:EdgeType': ('Int', 2, False), 'omfi:ExactEditRate': ('Rational', 8, True),
    'omfi:FilmType': ('Int', 2, False), 'omfi:JPEGTableIDType': ('Int', 4, True),
    'omfi:Int32': ('Int', 4, True), 'omfi:MobIndex': ('MobIndex', 0, False),
    'omfi:ObjRefArray': ('ObjRefArray', 0, False), 'omfi:ObjRef': ('ObjRef', 0, False),
    'omfi:ObjectTag': ('ClassID', 4, False), 'omfi:PhysicalMobType': ('Int', 2, False),
    'omfi:Int16': ('Int', 2, True), 'omfi:String': ('String', 0, False),
    'omfi:TimeStamp': ('TimeStamp', 5, False), 'omfi:TrackType': ('Int', 2, False),
    'omfi:UID': ('UID', 12, False), 'omfi:UInt8': ('Int', 1, False),
    'omfi:UInt32': ('Int', 4, False), 'omfi:UInt16': ('Int', 2, False),
    'omfi:UsageCodeType': ('Int', 4, True), 'omfi:VarLenBytes': ('Bytes', 0, False),
    'omfi:VersionType': ('Version', 2, False), 'omfi:Position32': ('Int', 4, True),
    'omfi:Length32': ('Int', 4, True), 'omfi:Position64': ('Int', 8, True),
    'omfi:Length64': ('Int', 8, True), 'omfi:ClassID': ('ClassID', 4, False),
    'omfi:UniqueName': ('String', 0, False), 'omfi:FadeType': ('Int', 2, False),
    'omfi:InterpKind': ('Int', 2, False), 'omfi:ArgIDType': ('Int', 4, True),
    'omfi:EditHintType': ('Int', 2, False), 'omfi:DataValue': ('Bytes', 0, False),
    'omfi:TapeCaseType': ('Int', 2, False), 'omfi:VideoSignalType': ('Int', 2, False),
    'omfi:TapeFormatType': ('Int', 2, False), 'omfi:CompCodeArray': ('Bytes', 8, False),
    'omfi:CompSizeArray': ('Bytes', 8, False), 'omfi:ColorSitingType': ('Int', 4, False),
    'omfi:Rational': ('Rational', 8, True), 'omfi:LayoutType': ('Layout', 2, False),
    'omfi:Position32Array': ('PositionArray', 4, True),
    'omfi:DirectionCode': ('Int', 2, False), 'omfi:ColorSpace': ('Int', 2, False),
    'omfi:Int32Array': ('Int32Array', 0, True), 'omfi:Int64': ('Int', 8, True),
    'omfi:ProductVersion': ('ProductVersion', 10, False),
    'omfi:Position64Array': ('PositionArray', 8, True),
    'omfi:PulldownKindType': ('Int', 2, False), 'omfi:PhaseFrameType': ('Int', 2, True),
    'omfi:PulldownDirectionType': ('Int', 2, False),
}
ONE_X_NAMES = {  # 1.x name -> 2.x name of the same toolkit type
    'omfi:Char': 'omfi:Int8', 'omfi:Long': 'omfi:Int32', 'omfi:Short': 'omfi:Int16',
    'omfi:Ulong': 'omfi:UInt32', 'omfi:Ushort': 'omfi:UInt16', 'omfi:Uchar': 'omfi:UInt8',
}


def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"' if s is not None else 'nullptr'


def revisions(text):
    text = text.strip()
    r = 0
    if text.startswith('1.x'):
        r |= 1
    if '2.x' in text:
        r |= 2
    return r


def ident(text):
    return re.sub(r'[^A-Za-z0-9]', '_', text)


def main():
    rows = [line.rstrip('\n').split('\t') for line in open(sys.argv[1], encoding='utf-8')][1:]
    rows = [r + [''] * (9 - len(r)) for r in rows]

    # Types.
    types = {}  # id -> {'name2': .., 'name1': ..}
    for r in rows:
        if r[0] != 'type' or not r[6]:
            continue
        tid, name, rev = int(r[6]), r[1], revisions(r[4])
        t = types.setdefault(tid, {'name2': None, 'name1': None})
        if name in ONE_X_NAMES:
            t['name1'] = name
            continue
        if rev & 2:
            t['name2'] = name
        if rev & 1:
            t['name1'] = name
    for tid, t in types.items():
        base = t['name2'] or t['name1']
        if base not in LAYOUT:
            raise SystemExit('no layout for type %s' % base)
        t['layout'] = LAYOUT[base]
    type_by_name = {}
    for tid, t in types.items():
        for n in (t['name1'], t['name2']):
            if n:
                type_by_name[n] = tid

    # Classes.
    classes = []  # (code, parent1, parent2, flags)
    cindex = {}
    for r in rows:
        if r[0] != 'class':
            continue
        code, parent, rev, note = r[1], r[2].split(' ')[0], r[4], r[5]
        if 'registered/private' in note and code not in CODEC_CLASSES:
            continue
        parent = None if parent in ('-', '') else parent
        if code not in cindex:
            cindex[code] = len(classes)
            classes.append({'code': code, 'p1': None, 'p2': None, 'in1': False, 'in2': False,
                            'clsd1': False, 'clsd2': False})
        c = classes[cindex[code]]
        rv = revisions(rev)
        if rv & 1:
            c['in1'], c['p1'] = True, parent
            if 'private' in note:
                c['clsd1'] = True
        if rv & 2:
            c['in2'], c['p2'] = True, parent
            if 'private' in note:
                c['clsd2'] = True

    # Properties.
    props = {}  # (id, rev bit) -> {'name', 'cls', 'types': [..], 'optional'}
    codec_id = 300
    codec_ids = {}
    for r in rows:
        if r[0] != 'property':
            continue
        name, cls, tcol, rev, req, tk, src = r[1], r[2], r[3], r[4], r[5], r[6], r[8]
        if not tk:
            if cls in CODEC_PROPERTY_CLASSES and src.startswith('kit:omc'):
                if name not in codec_ids:
                    codec_ids[name] = codec_id
                    codec_id += 1
                tk = codec_ids[name]
            else:
                continue
        pid = int(tk)
        name = RENAMED.get(name, name)
        rv = revisions(rev)
        if name in BOTH_REVISIONS:
            rv = 3
        cls = cls.split(' ')[0]
        if cls == 'HEAD' and not name.startswith('OMFI:HEAD:'):
            cls = 'HEAD'
        m = re.match(r'(omfi:\w+)(?: \((?:1\.x files: |1\.x )(omfi:\w+)\))?', tcol)
        if not m:
            raise SystemExit('type of %s: %r' % (name, tcol))
        t2, t1 = m.group(1), m.group(2) or m.group(1)
        for bit, tname in ((1, t1), (2, t2)):
            if not rv & bit:
                continue
            tname = ONE_X_NAMES.get(tname, tname) if bit == 2 else tname
            if tname not in type_by_name:
                raise SystemExit('unknown type %s of %s' % (tname, name))
            key = (pid, bit)
            p = props.get(key)
            if p is None:
                props[key] = {'name': name, 'cls': cls, 'types': [type_by_name[tname]],
                              'optional': not req.startswith('required')}
            else:
                if p['name'] != name:
                    raise SystemExit('property %d has two %s names: %s, %s'
                                     % (pid, '1.x' if bit == 1 else '2.x', p['name'], name))
                if type_by_name[tname] not in p['types']:
                    p['types'].append(type_by_name[tname])

    # Data kinds the toolkit knows.
    kinds = [r[1] for r in rows if r[0] == 'datakind' and r[5].startswith('created by the toolkit')]

    out = []
    w = out.append
    w('// Generated by genmodel.py from the OMF model description. Do not edit.')
    w('#include "sdk/omf/gen/OmfModelTables.h"')
    w('')
    w('const OmfModelType OmfModelTypes[] = {')
    for tid in sorted(types):
        t = types[tid]
        kind, size, signed = t['layout']
        w('    {%d, %s, %s, OmfTypeKind::%s, %d, %s},' % (
            tid, cstr(t['name2']), cstr(t['name1']), kind, size, 'true' if signed else 'false'))
    w('};')
    w('const int OmfModelTypeCount = %d;' % len(types))
    w('')
    w('const OmfModelClass OmfModelClasses[] = {')
    for c in classes:
        w('    {%s, %s, %s, %s, %s, %s, %s},' % (
            cstr(c['code']), cstr(c['p1']), cstr(c['p2']), 'true' if c['in1'] else 'false',
            'true' if c['in2'] else 'false', 'true' if c['clsd1'] else 'false',
            'true' if c['clsd2'] else 'false'))
    w('};')
    w('const int OmfModelClassCount = %d;' % len(classes))
    w('')
    w('const OmfModelProperty OmfModelProperties[] = {')
    for (pid, bit) in sorted(props):
        p = props[(pid, bit)]
        ts = p['types'] + [-1] * (2 - len(p['types']))
        if len(p['types']) > 2:
            raise SystemExit('more than two types for ' + p['name'])
        w('    {%d, %d, %s, %s, %d, %d, %s},' % (
            pid, bit, cstr(p['name']), cstr(p['cls']), ts[0], ts[1],
            'true' if p['optional'] else 'false'))
    w('};')
    w('const int OmfModelPropertyCount = %d;' % len(props))
    w('')
    w('const char* const OmfModelDataKinds[] = {')
    for k in kinds:
        w('    %s,' % cstr(k))
    w('};')
    w('const int OmfModelDataKindCount = %d;' % len(kinds))
    open(os.path.join(here, 'OmfModelData.cpp'), 'w').write('\n'.join(out) + '\n')

    ids = []
    w = ids.append
    w('#pragma once')
    w('// Generated by genmodel.py from the OMF model description. Do not edit.')
    w('// Toolkit ids of the properties (by their 2.x and 1.x names) and of the types.')
    w('')
    w('enum : int {')
    seen = {}
    for (pid, bit) in sorted(props):
        n = 'kOmfProp_' + ident(props[(pid, bit)]['name'][len('OMFI:'):])
        if n in seen:
            if seen[n] != pid:
                raise SystemExit('two ids for ' + n)
            continue
        seen[n] = pid
        w('  %s = %d,' % (n, pid))
    w('};')
    w('')
    w('enum : int {')
    tseen = set()
    for tid in sorted(types):
        for n in (types[tid]['name2'], types[tid]['name1']):
            if n and n not in tseen:
                tseen.add(n)
                w('  kOmfType_%s = %d,' % (ident(n[len('omfi:'):]), tid))
    w('};')
    open(os.path.join(here, 'OmfModelIds.h'), 'w').write('\n'.join(ids) + '\n')


if __name__ == '__main__':
    main()
