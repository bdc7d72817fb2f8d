#!/usr/bin/python3
"""mxfcheck.py: reads an MXF OP-Atom file and checks its structure.

Usage:
  mxfcheck.py [--digest] [--frames] FILE

The file is parsed here from the MXF facts alone (KLV coding, partition packs, primer pack,
local sets, index table segments, random index pack), independently of any writer. Checked:
the header partition pack first (closed complete), every partition pack's version (1.2), its
ThisPartition (its own offset), the PreviousPartition chain back to the header, the
FooterPartition of every pack (the footer's offset), HeaderByteCount (primer to the end of the
header metadata and its fill) and IndexByteCount; the primer (item size 18, every tag used in a
set declared once, static tags with their registered ULs); the Preface as the first set; InstanceUIDs present and unique; every strong
reference resolving to a set of the file, and every set but the Preface referenced exactly once;
every Track holding a TrackNumber and a Sequence;
EssenceContainerData naming a package of the file and the body partition's BodySID; the
essence element (9-byte length, bytes 13-16 equal to the file package track's TrackNumber) in
the body partition; index table segments (in the footer, IndexSID/BodySID agreeing); the random
index pack (last item, entries for every partition, overall length in its last 4 bytes).
The index table: consecutive segments (each IndexStartPosition the previous segments' edit
units, InstanceUIDs unique), a constant edit-unit size covering the essence exactly, or
entries (one per edit unit, IndexDuration of them in each segment) ascending inside the
essence element's value, the last one its end. --frames prints every frame (edit unit of a
picture) as the index finds it.

Text output (stable, one line each):
  partition: <kind> <status> at=<offset> kag=<n> prev=<n> footer=<n> header_bytes=<n> index_bytes=<n> index_sid=<n> body_sid=<n> op=<ul> containers=<ul,...>
  primer: <count> entries
  set: <name> iid=<hex>            followed by its items, "  <tag> <name> = <value>"
  package: <material|file|source> mobid=<the UMID as AAF writes a MobID> name="<name>" tracks=<name:track id:number,...>
  essence: key=<ul> length=<n> at=<value offset> [sha256=<hex>]
  index: edit_rate=<n>/<d> start=<n> duration=<n> edit_unit_bytes=<n> index_sid=<n> body_sid=<n> entries=<n>
  frame: <n> at=<offset in the essence value> size=<n> md5=<hex>     (with --frames)
  rip: <body_sid>@<offset> ...
  error: <text>                    (exit status 1 when there is any)
"""

import hashlib
import struct
import sys

ITEMS = {  # tag: (name, type, UL)
    0x0102: ('GenerationUID', 'UUID', '06.0e.2b.34.01.01.01.02.05.20.07.01.08.00.00.00'),
    0x0201: ('DataDefinition', 'UL', '06.0e.2b.34.01.01.01.02.04.07.01.00.00.00.00.00'),
    0x0202: ('Duration', 'LENGTH', '06.0e.2b.34.01.01.01.02.07.02.02.01.01.03.00.00'),
    0x1001: ('StructuralComponents', 'STRONGREFARRAY', '06.0e.2b.34.01.01.01.02.06.01.01.04.06.09.00.00'),
    0x1101: ('SourcePackageID', 'PACKAGEID', '06.0e.2b.34.01.01.01.02.06.01.01.03.01.00.00.00'),
    0x1102: ('SourceTrackID', 'UINT32', '06.0e.2b.34.01.01.01.02.06.01.01.03.02.00.00.00'),
    0x1201: ('StartPosition', 'POSITION', '06.0e.2b.34.01.01.01.02.07.02.01.03.01.04.00.00'),
    0x1501: ('StartTimecode', 'POSITION', '06.0e.2b.34.01.01.01.02.07.02.01.03.01.05.00.00'),
    0x1502: ('RoundedTimecodeBase', 'UINT16', '06.0e.2b.34.01.01.01.02.04.04.01.01.02.06.00.00'),
    0x1503: ('DropFrame', 'BOOLEAN', '06.0e.2b.34.01.01.01.01.04.04.01.01.05.00.00.00'),
    0x1901: ('Packages', 'STRONGREFBATCH', '06.0e.2b.34.01.01.01.02.06.01.01.04.05.01.00.00'),
    0x1902: ('EssenceContainerData', 'STRONGREFBATCH', '06.0e.2b.34.01.01.01.02.06.01.01.04.05.02.00.00'),
    0x2701: ('LinkedPackageUID', 'UMID', '06.0e.2b.34.01.01.01.02.06.01.01.06.01.00.00.00'),
    0x2f01: ('Locators', 'STRONGREFARRAY', '06.0e.2b.34.01.01.01.02.06.01.01.04.06.03.00.00'),
    0x3001: ('SampleRate', 'RATIONAL', '06.0e.2b.34.01.01.01.01.04.06.01.01.00.00.00.00'),
    0x3002: ('ContainerDuration', 'LENGTH', '06.0e.2b.34.01.01.01.01.04.06.01.02.00.00.00.00'),
    0x3004: ('EssenceContainer', 'UL', '06.0e.2b.34.01.01.01.02.06.01.01.04.01.02.00.00'),
    0x3005: ('Codec', 'UL', '06.0e.2b.34.01.01.01.02.06.01.01.04.01.03.00.00'),
    0x3006: ('LinkedTrackID', 'UINT32', '06.0e.2b.34.01.01.01.05.06.01.01.03.05.00.00.00'),
    0x3201: ('PictureEssenceCoding', 'UL', '06.0e.2b.34.01.01.01.02.04.01.06.01.00.00.00.00'),
    0x3202: ('StoredHeight', 'UINT32', '06.0e.2b.34.01.01.01.01.04.01.05.02.01.00.00.00'),
    0x3203: ('StoredWidth', 'UINT32', '06.0e.2b.34.01.01.01.01.04.01.05.02.02.00.00.00'),
    0x3204: ('SampledHeight', 'UINT32', '06.0e.2b.34.01.01.01.01.04.01.05.01.07.00.00.00'),
    0x3205: ('SampledWidth', 'UINT32', '06.0e.2b.34.01.01.01.01.04.01.05.01.08.00.00.00'),
    0x3206: ('SampledXOffset', 'INT32', '06.0e.2b.34.01.01.01.01.04.01.05.01.09.00.00.00'),
    0x3207: ('SampledYOffset', 'INT32', '06.0e.2b.34.01.01.01.01.04.01.05.01.0a.00.00.00'),
    0x3208: ('DisplayHeight', 'UINT32', '06.0e.2b.34.01.01.01.01.04.01.05.01.0b.00.00.00'),
    0x3209: ('DisplayWidth', 'UINT32', '06.0e.2b.34.01.01.01.01.04.01.05.01.0c.00.00.00'),
    0x320a: ('DisplayXOffset', 'INT32', '06.0e.2b.34.01.01.01.01.04.01.05.01.0d.00.00.00'),
    0x320b: ('DisplayYOffset', 'INT32', '06.0e.2b.34.01.01.01.01.04.01.05.01.0e.00.00.00'),
    0x320c: ('FrameLayout', 'UINT8', '06.0e.2b.34.01.01.01.01.04.01.03.01.04.00.00.00'),
    0x320d: ('VideoLineMap', 'INT32ARRAY', '06.0e.2b.34.01.01.01.02.04.01.03.02.05.00.00.00'),
    0x320e: ('AspectRatio', 'RATIONAL', '06.0e.2b.34.01.01.01.01.04.01.01.01.01.00.00.00'),
    0x320f: ('AlphaTransparency', 'UINT8', '06.0e.2b.34.01.01.01.02.05.20.01.02.00.00.00.00'),
    0x3210: ('CaptureGamma', 'UL', '06.0e.2b.34.01.01.01.02.04.01.02.01.01.01.02.00'),
    0x3211: ('ImageAlignmentOffset', 'UINT32', '06.0e.2b.34.01.01.01.02.04.18.01.01.00.00.00.00'),
    0x3212: ('FieldDominance', 'UINT8', '06.0e.2b.34.01.01.01.02.04.01.03.01.06.00.00.00'),
    0x3213: ('ImageStartOffset', 'UINT32', '06.0e.2b.34.01.01.01.02.04.18.01.02.00.00.00.00'),
    0x3214: ('ImageEndOffset', 'UINT32', '06.0e.2b.34.01.01.01.02.04.18.01.03.00.00.00.00'),
    0x3215: ('SignalStandard', 'UINT8', '06.0e.2b.34.01.01.01.05.04.05.01.13.00.00.00.00'),
    0x3216: ('StoredF2Offset', 'INT32', '06.0e.2b.34.01.01.01.05.04.01.03.02.08.00.00.00'),
    0x3217: ('DisplayF2Offset', 'INT32', '06.0e.2b.34.01.01.01.05.04.01.03.02.07.00.00.00'),
    0x3218: ('ActiveFormatDescriptor', 'UINT8', '06.0e.2b.34.01.01.01.05.04.01.03.02.09.00.00.00'),
    0x3219: ('ColorPrimaries', 'UL', '06.0e.2b.34.01.01.01.09.04.01.02.01.01.06.01.00'),
    0x321a: ('CodingEquations', 'UL', '06.0e.2b.34.01.01.01.02.04.01.02.01.01.03.01.00'),
    0x3301: ('ComponentDepth', 'UINT32', '06.0e.2b.34.01.01.01.02.04.01.05.03.0a.00.00.00'),
    0x3302: ('HorizontalSubsampling', 'UINT32', '06.0e.2b.34.01.01.01.01.04.01.05.01.05.00.00.00'),
    0x3303: ('ColorSiting', 'UINT8', '06.0e.2b.34.01.01.01.01.04.01.05.01.06.00.00.00'),
    0x3304: ('BlackRefLevel', 'UINT32', '06.0e.2b.34.01.01.01.01.04.01.05.03.03.00.00.00'),
    0x3305: ('WhiteReflevel', 'UINT32', '06.0e.2b.34.01.01.01.01.04.01.05.03.04.00.00.00'),
    0x3306: ('ColorRange', 'UINT32', '06.0e.2b.34.01.01.01.02.04.01.05.03.05.00.00.00'),
    0x3307: ('PaddingBits', 'INT16', '06.0e.2b.34.01.01.01.02.04.18.01.04.00.00.00.00'),
    0x3308: ('VerticalSubsampling', 'UINT32', '06.0e.2b.34.01.01.01.02.04.01.05.01.10.00.00.00'),
    0x3309: ('AlphaSampleDepth', 'UINT32', '06.0e.2b.34.01.01.01.02.04.01.05.03.07.00.00.00'),
    0x330b: ('ReversedByteOrder', 'BOOLEAN', '06.0e.2b.34.01.01.01.05.03.01.02.01.0a.00.00.00'),
    0x3401: ('PixelLayout', 'RGBALAYOUT', '06.0e.2b.34.01.01.01.02.04.01.05.03.06.00.00.00'),
    0x3403: ('Palette', 'DATAVALUE', '06.0e.2b.34.01.01.01.02.04.01.05.03.08.00.00.00'),
    0x3404: ('PaletteLayout', 'RGBALAYOUT', '06.0e.2b.34.01.01.01.02.04.01.05.03.09.00.00.00'),
    0x3405: ('ScanningDirection', 'ORIENTATION', '06.0e.2b.34.01.01.01.05.04.01.04.04.01.00.00.00'),
    0x3406: ('ComponentMaxRef', 'UINT32', '06.0e.2b.34.01.01.01.05.04.01.05.03.0b.00.00.00'),
    0x3407: ('ComponentMinRef', 'UINT32', '06.0e.2b.34.01.01.01.05.04.01.05.03.0c.00.00.00'),
    0x3408: ('AlphaMaxRef', 'UINT32', '06.0e.2b.34.01.01.01.05.04.01.05.03.0d.00.00.00'),
    0x3409: ('AlphaMinRef', 'UINT32', '06.0e.2b.34.01.01.01.05.04.01.05.03.0e.00.00.00'),
    0x3b01: ('ByteOrder', 'INT16', '06.0e.2b.34.01.01.01.01.03.01.02.01.02.00.00.00'),
    0x3b02: ('LastModifiedDate', 'TIMESTAMP', '06.0e.2b.34.01.01.01.02.07.02.01.10.02.04.00.00'),
    0x3b03: ('ContentStorage', 'STRONGREF', '06.0e.2b.34.01.01.01.02.06.01.01.04.02.01.00.00'),
    0x3b04: ('Dictionary', 'STRONGREF', '06.0e.2b.34.01.01.01.02.06.01.01.04.02.02.00.00'),
    0x3b05: ('Version', 'VERSIONTYPE', '06.0e.2b.34.01.01.01.02.03.01.02.01.05.00.00.00'),
    0x3b06: ('Identifications', 'STRONGREFARRAY', '06.0e.2b.34.01.01.01.02.06.01.01.04.06.04.00.00'),
    0x3b07: ('ObjectModelVersion', 'UINT32', '06.0e.2b.34.01.01.01.02.03.01.02.01.04.00.00.00'),
    0x3b08: ('PrimaryPackage', 'WEAKREF', '06.0e.2b.34.01.01.01.04.06.01.01.04.01.08.00.00'),
    0x3b09: ('OperationalPattern', 'UL', '06.0e.2b.34.01.01.01.05.01.02.02.03.00.00.00.00'),
    0x3b0a: ('EssenceContainers', 'ULBATCH', '06.0e.2b.34.01.01.01.05.01.02.02.10.02.01.00.00'),
    0x3b0b: ('DMSchemes', 'ULBATCH', '06.0e.2b.34.01.01.01.05.01.02.02.10.02.02.00.00'),
    0x3c01: ('CompanyName', 'UTF16STRING', '06.0e.2b.34.01.01.01.02.05.20.07.01.02.01.00.00'),
    0x3c02: ('ProductName', 'UTF16STRING', '06.0e.2b.34.01.01.01.02.05.20.07.01.03.01.00.00'),
    0x3c03: ('ProductVersion', 'PRODUCTVERSION', '06.0e.2b.34.01.01.01.02.05.20.07.01.04.00.00.00'),
    0x3c04: ('VersionString', 'UTF16STRING', '06.0e.2b.34.01.01.01.02.05.20.07.01.05.01.00.00'),
    0x3c05: ('ProductUID', 'UUID', '06.0e.2b.34.01.01.01.02.05.20.07.01.07.00.00.00'),
    0x3c06: ('ModificationDate', 'TIMESTAMP', '06.0e.2b.34.01.01.01.02.07.02.01.10.02.03.00.00'),
    0x3c07: ('ToolkitVersion', 'PRODUCTVERSION', '06.0e.2b.34.01.01.01.02.05.20.07.01.0a.00.00.00'),
    0x3c08: ('Platform', 'UTF16STRING', '06.0e.2b.34.01.01.01.02.05.20.07.01.06.01.00.00'),
    0x3c09: ('ThisGenerationUID', 'UUID', '06.0e.2b.34.01.01.01.02.05.20.07.01.01.00.00.00'),
    0x3c0a: ('InstanceUID', 'UUID', '06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00'),
    0x3d01: ('QuantizationBits', 'UINT32', '06.0e.2b.34.01.01.01.04.04.02.03.03.04.00.00.00'),
    0x3d02: ('Locked', 'BOOLEAN', '06.0e.2b.34.01.01.01.04.04.02.03.01.04.00.00.00'),
    0x3d03: ('AudioSamplingRate', 'RATIONAL', '06.0e.2b.34.01.01.01.05.04.02.03.01.01.01.00.00'),
    0x3d04: ('AudioRefLevel', 'INT8', '06.0e.2b.34.01.01.01.01.04.02.01.01.03.00.00.00'),
    0x3d05: ('ElectroSpatialFormulation', 'UINT8', '06.0e.2b.34.01.01.01.01.04.02.01.01.01.00.00.00'),
    0x3d06: ('SoundEssenceCompression', 'UL', '06.0e.2b.34.01.01.01.02.04.02.04.02.00.00.00.00'),
    0x3d07: ('ChannelCount', 'UINT32', '06.0e.2b.34.01.01.01.05.04.02.01.01.04.00.00.00'),
    0x3d08: ('AuxiliaryBitsMode', 'UINT8', '06.0e.2b.34.01.01.01.05.04.02.05.01.01.00.00.00'),
    0x3d09: ('AvgBps', 'UINT32', '06.0e.2b.34.01.01.01.05.04.02.03.03.05.00.00.00'),
    0x3d0a: ('BlockAlign', 'UINT16', '06.0e.2b.34.01.01.01.05.04.02.03.02.01.00.00.00'),
    0x3d0b: ('SequenceOffset', 'UINT8', '06.0e.2b.34.01.01.01.05.04.02.03.02.02.00.00.00'),
    0x3d0c: ('DialNorm', 'INT8', '06.0e.2b.34.01.01.01.05.04.02.07.01.00.00.00.00'),
    0x3d0d: ('Emphasis', 'UINT8', '06.0e.2b.34.01.01.01.05.04.02.05.01.06.00.00.00'),
    0x3d0f: ('BlockStartOffset', 'UINT16', '06.0e.2b.34.01.01.01.05.04.02.03.02.03.00.00.00'),
    0x3d10: ('ChannelStatusMode', 'UINT8ARRAY', '06.0e.2b.34.01.01.01.05.04.02.05.01.02.00.00.00'),
    0x3d11: ('FixedChannelStatusData', 'AES3_FIXED_DATA_ARRAY', '06.0e.2b.34.01.01.01.05.04.02.05.01.03.00.00.00'),
    0x3d12: ('UserDataMode', 'UINT8ARRAY', '06.0e.2b.34.01.01.01.05.04.02.05.01.04.00.00.00'),
    0x3d13: ('FixedUserData', 'AES3_FIXED_DATA_ARRAY', '06.0e.2b.34.01.01.01.05.04.02.05.01.05.00.00.00'),
    0x3d29: ('PeakEnvelopeVersion', 'UINT32', '06.0e.2b.34.01.01.01.08.04.02.03.01.06.00.00.00'),
    0x3d2a: ('PeakEnvelopeFormat', 'UINT32', '06.0e.2b.34.01.01.01.08.04.02.03.01.07.00.00.00'),
    0x3d2b: ('PointsPerPeakValue', 'UINT32', '06.0e.2b.34.01.01.01.08.04.02.03.01.08.00.00.00'),
    0x3d2c: ('PeakEnvelopeBlockSize', 'UINT32', '06.0e.2b.34.01.01.01.08.04.02.03.01.09.00.00.00'),
    0x3d2d: ('PeakChannels', 'UINT32', '06.0e.2b.34.01.01.01.08.04.02.03.01.0a.00.00.00'),
    0x3d2e: ('PeakFrames', 'UINT32', '06.0e.2b.34.01.01.01.08.04.02.03.01.0b.00.00.00'),
    0x3d2f: ('PeakOfPeaksPosition', 'POSITION', '06.0e.2b.34.01.01.01.08.04.02.03.01.0c.00.00.00'),
    0x3d30: ('PeakEnvelopeTimestamp', 'TIMESTAMP', '06.0e.2b.34.01.01.01.08.04.02.03.01.0d.00.00.00'),
    0x3d31: ('PeakEnvelopeData', 'STREAM', '06.0e.2b.34.01.01.01.08.04.02.03.01.0e.00.00.00'),
    0x3d32: ('ChannelAssignment', 'UL', '06.0e.2b.34.01.01.01.07.04.02.01.01.05.00.00.00'),
    0x3f01: ('SubDescriptorUIDs', 'STRONGREFARRAY', '06.0e.2b.34.01.01.01.04.06.01.01.04.06.0b.00.00'),
    0x3f06: ('IndexSID', 'UINT32', '06.0e.2b.34.01.01.01.04.01.03.04.05.00.00.00.00'),
    0x3f07: ('BodySID', 'UINT32', '06.0e.2b.34.01.01.01.04.01.03.04.04.00.00.00.00'),
    0x4001: ('URLString', 'UTF16STRING', '06.0e.2b.34.01.01.01.01.01.02.01.01.01.00.00.00'),
    0x4401: ('PackageUID', 'UMID', '06.0e.2b.34.01.01.01.01.01.01.15.10.00.00.00.00'),
    0x4402: ('Name', 'UTF16STRING', '06.0e.2b.34.01.01.01.01.01.03.03.02.01.00.00.00'),
    0x4403: ('Tracks', 'STRONGREFARRAY', '06.0e.2b.34.01.01.01.02.06.01.01.04.06.05.00.00'),
    0x4404: ('PackageModifiedDate', 'TIMESTAMP', '06.0e.2b.34.01.01.01.02.07.02.01.10.02.05.00.00'),
    0x4405: ('PackageCreationDate', 'TIMESTAMP', '06.0e.2b.34.01.01.01.02.07.02.01.10.01.03.00.00'),
    0x4406: ('UserComments', 'STRONGREFARRAY', '06.0e.2b.34.01.01.01.02.03.02.01.02.0c.00.00.00'),
    0x4701: ('Descriptor', 'STRONGREF', '06.0e.2b.34.01.01.01.02.06.01.01.04.02.03.00.00'),
    0x4801: ('TrackID', 'UINT32', '06.0e.2b.34.01.01.01.02.01.07.01.01.00.00.00.00'),
    0x4802: ('TrackName', 'UTF16STRING', '06.0e.2b.34.01.01.01.02.01.07.01.02.01.00.00.00'),
    0x4803: ('Sequence', 'STRONGREF', '06.0e.2b.34.01.01.01.02.06.01.01.04.02.04.00.00'),
    0x4804: ('TrackNumber', 'UINT32', '06.0e.2b.34.01.01.01.02.01.04.01.03.00.00.00.00'),
    0x4b01: ('EditRate', 'RATIONAL', '06.0e.2b.34.01.01.01.02.05.30.04.05.00.00.00.00'),
    0x4b02: ('Origin', 'POSITION', '06.0e.2b.34.01.01.01.02.07.02.01.03.01.03.00.00'),
}
SETS = {
    0x0f: 'Sequence',
    0x11: 'SourceClip',
    0x14: 'TimecodeComponent',
    0x18: 'ContentStorage',
    0x23: 'EssenceContainerData',
    0x28: 'CDCIEssenceDescriptor',
    0x29: 'RGBAEssenceDescriptor',
    0x2e: 'TapeDescriptor',
    0x2f: 'Preface',
    0x30: 'Identification',
    0x32: 'NetworkLocator',
    0x36: 'MaterialPackage',
    0x37: 'SourcePackage',
    0x3b: 'Track',
    0x42: 'GenericSoundEssenceDescriptor',
    0x44: 'MultipleDescriptor',
    0x47: 'AES3AudioDescriptor',
    0x48: 'WaveAudioDescriptor',
}

STRONG = {t for t, (n, ty, u) in ITEMS.items() if ty.startswith('STRONGREF')}
STRONG_BATCH = {t for t, (n, ty, u) in ITEMS.items() if ty in ('STRONGREFARRAY', 'STRONGREFBATCH')}

PARTITION_PREFIX = bytes.fromhex('060e2b34020501010d01020101')
PRIMER_KEY = bytes.fromhex('060e2b34020501010d01020101050100')
RIP_KEY = bytes.fromhex('060e2b34020501010d01020101110100')
INDEX_KEY = bytes.fromhex('060e2b34025301010d01020101100100')
SET_PREFIX = bytes.fromhex('060e2b34025301010d010101010100')[:14]
# Generic-container essence keys, and Avid's private ones (Motion JPEG).
ESSENCE_PREFIXES = (bytes.fromhex('060e2b34010201010d010301'), bytes.fromhex('060e2b34010201010e040301'))
FILL_KEYS = (bytes.fromhex('060e2b34010101010301021001000000'),
             bytes.fromhex('060e2b34010101020301021001000000'))
KINDS = {2: 'header', 3: 'body', 4: 'footer'}
STATUS = {1: 'open-incomplete', 2: 'closed-incomplete', 3: 'open-complete', 4: 'closed-complete'}

errors = []


def error(text):
    errors.append(text)


def ul(b):
    return '.'.join('%02x' % x for x in b)


def ber(data, at):
    """Length and its size at data[at]."""
    first = data[at]
    if first < 0x80:
        return first, 1
    n = first & 0x7f
    if n < 1 or n > 8:
        raise ValueError('bad BER length byte 0x%02x at %d' % (first, at))
    return int.from_bytes(data[at + 1:at + 1 + n], 'big'), 1 + n


def utf16(v):
    s = v.decode('utf-16-be', 'replace')
    return s.split('\0', 1)[0]


def value_text(tag, v):
    name, ty, _ = ITEMS.get(tag, ('', '', ''))
    if ty in ('UINT8', 'UINT16', 'UINT32', 'UINT64', 'BOOLEAN', 'LENGTH', 'POSITION') and len(v) in (1, 2, 4, 8):
        return str(int.from_bytes(v, 'big', signed=ty in ('LENGTH', 'POSITION')))
    if ty in ('INT8', 'INT16', 'INT32', 'INT64') and len(v) in (1, 2, 4, 8):
        return str(int.from_bytes(v, 'big', signed=True))
    if ty == 'RATIONAL' and len(v) == 8:
        n, d = struct.unpack('>ii', v)
        return '%d/%d' % (n, d)
    if ty == 'UTF16STRING':
        return '"%s"' % utf16(v)
    if ty == 'TIMESTAMP' and len(v) == 8:
        y, mo, d, h, mi, s, q = struct.unpack('>HBBBBBB', v)
        return '%04d-%02d-%02d %02d:%02d:%02d.%03d' % (y, mo, d, h, mi, s, q * 4)
    if ty in ('UL', 'UUID') and len(v) == 16:
        return ul(v)
    if ty in ('UMID', 'PACKAGEID') and len(v) == 32:
        return v.hex()
    if ty == 'PRODUCTVERSION' and len(v) == 10:
        return '.'.join(str(x) for x in struct.unpack('>5H', v))
    if ty == 'VERSIONTYPE' and len(v) == 2:
        return '%d.%d' % (v[0], v[1])
    if (ty.endswith('BATCH') or ty.endswith('ARRAY') or ty == 'INT32ARRAY') and len(v) >= 8 and ty != 'UINT8ARRAY':
        n, size = struct.unpack('>II', v[:8])
        if size and 8 + n * size == len(v):
            parts = [v[8 + i * size:8 + (i + 1) * size] for i in range(n)]
            if size == 16:
                return '[' + ', '.join(ul(p) for p in parts) + ']'
            if size == 4:
                return '[' + ', '.join(str(int.from_bytes(p, 'big', signed=True)) for p in parts) + ']'
    return v.hex()


def local_items(v, where):
    items = []
    at = 0
    while at < len(v):
        if len(v) - at < 4:
            error('%s: a truncated item' % where)
            break
        tag, n = struct.unpack('>HH', v[at:at + 4])
        if at + 4 + n > len(v):
            error('%s: item %04x runs past the set' % (where, tag))
            break
        items.append((tag, v[at + 4:at + 4 + n]))
        at += 4 + n
    return items


def partition_pack(key, v, at):
    if len(v) < 88:
        error('partition pack at %d: %d bytes' % (at, len(v)))
        return None
    f = struct.unpack('>HHIQQQQQIQI', v[:64])
    p = dict(kind=KINDS.get(key[13], '?%02x' % key[13]), status=STATUS.get(key[14], '?'), at=at,
             major=f[0], minor=f[1], kag=f[2], this=f[3], prev=f[4], footer=f[5],
             header_bytes=f[6], index_bytes=f[7], index_sid=f[8], body_offset=f[9], body_sid=f[10],
             op=v[64:80])
    n, size = struct.unpack('>II', v[80:88])
    if size != 16 or len(v) != 88 + 16 * n:
        error('partition pack at %d: essence containers %d x %d in %d bytes' % (at, n, size, len(v)))
        n = 0
    p['containers'] = [v[88 + 16 * i:104 + 16 * i] for i in range(n)]
    if (p['major'], p['minor']) != (1, 2):
        error('partition pack at %d: version %d.%d' % (at, p['major'], p['minor']))
    if p['this'] != at:
        error('partition pack at %d says ThisPartition %d' % (at, p['this']))
    return p


def main(argv):
    digest = '--digest' in argv
    args = [a for a in argv if not a.startswith('--')]
    if len(args) != 1:
        print(__doc__)
        return 2
    data = open(args[0], 'rb').read()
    out = []

    packets = []  # (offset, key, value offset, value length)
    at = 0
    start = data.find(PARTITION_PREFIX + b'\x02', 0, 65536)
    if start != 0:
        error('the file does not begin with a header partition pack (found at %d)' % start)
        if start < 0:
            return report(out)
        at = start
    while at < len(data):
        if len(data) - at < 17:
            error('%d stray bytes at the end' % (len(data) - at))
            break
        key = data[at:at + 16]
        if key[:4] != b'\x06\x0e\x2b\x34':
            error('no KLV key at %d' % at)
            break
        try:
            n, ll = ber(data, at + 16)
        except ValueError as e:
            error(str(e))
            break
        vat = at + 16 + ll
        if vat + n > len(data):
            error('the item at %d runs past the end of the file' % at)
            break
        packets.append((at, key, vat, n, ll))
        at = vat + n

    partitions = []
    sets = []
    primer = None
    essence = []
    indexes = []
    rip = None
    current = None
    meta_start = meta_end = None
    first_set_seen = False
    for i, (at, key, vat, n, ll) in enumerate(packets):
        v = data[vat:vat + n]
        if key[:13] == PARTITION_PREFIX and key[13] in (2, 3, 4):
            if meta_start is not None and meta_end is None:
                meta_end = at
            p = partition_pack(key, v, at)
            if p:
                partitions.append(p)
                current = p
        elif key == PRIMER_KEY:
            if current is None or current['kind'] != 'header':
                error('a primer pack outside the header partition at %d' % at)
            count, size = struct.unpack('>II', v[:8])
            if size != 18 or len(v) != 8 + 18 * count:
                error('primer pack: %d items of %d bytes in %d' % (count, size, len(v)))
                count = 0
            primer = {}
            for k in range(count):
                tag = struct.unpack('>H', v[8 + 18 * k:10 + 18 * k])[0]
                if tag in primer:
                    error('primer: tag %04x declared twice' % tag)
                primer[tag] = v[10 + 18 * k:26 + 18 * k]
            meta_start = at
        elif key in FILL_KEYS:
            if any(v):
                error('fill at %d holds non-zero bytes' % at)
        elif key == INDEX_KEY:
            if meta_start is not None and meta_end is None:
                meta_end = at
            indexes.append((at, v, current))
        elif key[:14] == SET_PREFIX and key[15] == 0:
            if primer is None:
                error('a set before the primer at %d' % at)
            name = SETS.get(key[14], 'Set%02x' % key[14])
            if not first_set_seen and name != 'Preface':
                error('the first set is %s, not the Preface' % name)
            first_set_seen = True
            sets.append((name, local_items(v, name), at))
        elif key[:12] in ESSENCE_PREFIXES:
            if meta_start is not None and meta_end is None:
                meta_end = at
            if ll != 9:
                error('essence element at %d: %d-byte length, not 9' % (at, ll))
            essence.append((key, vat, n, current))
        elif key == RIP_KEY:
            if i != len(packets) - 1:
                error('the random index pack is not the last item')
            rip = v
        else:
            error('unknown item %s at %d' % (ul(key), at))

    # Partitions.
    if not partitions or partitions[0]['kind'] != 'header':
        error('no header partition pack')
        return report(out)
    for p in partitions:
        out.append('partition: %s %s at=%d kag=%d prev=%d footer=%d header_bytes=%d index_bytes=%d '
                   'index_sid=%d body_sid=%d op=%s containers=%s' % (
                       p['kind'], p['status'], p['at'], p['kag'], p['prev'], p['footer'],
                       p['header_bytes'], p['index_bytes'], p['index_sid'], p['body_sid'], ul(p['op']),
                       ','.join(ul(c) for c in p['containers'])))
    header = partitions[0]
    footer = partitions[-1]
    if header['status'] != 'closed-complete':
        error('the header partition is %s' % header['status'])
    if footer['kind'] != 'footer':
        error('the last partition is not a footer')
    if [p for p in partitions if p['kind'] == 'footer'][1:]:
        error('more than one footer partition')
    for k, p in enumerate(partitions):
        want_prev = partitions[k - 1]['at'] if k else 0
        if p['prev'] != want_prev:
            error('%s partition at %d: PreviousPartition %d, not %d' % (p['kind'], p['at'], p['prev'], want_prev))
        if p['footer'] != footer['at']:
            error('%s partition at %d: FooterPartition %d, the footer is at %d' % (p['kind'], p['at'], p['footer'], footer['at']))
        if p['status'] not in ('closed-complete',):
            error('%s partition at %d is %s' % (p['kind'], p['at'], p['status']))
    if meta_start is None:
        error('no primer pack')
        return report(out)
    next_partition = partitions[1]['at'] if len(partitions) > 1 else len(data)
    if meta_end is None or meta_end > next_partition:
        meta_end = next_partition
    if header['header_bytes'] != next_partition - meta_start:
        error('HeaderByteCount %d, the header metadata and its fill take %d' % (header['header_bytes'], next_partition - meta_start))
    for p in partitions[1:]:
        if p['header_bytes']:
            error('%s partition at %d repeats header metadata (%d bytes)' % (p['kind'], p['at'], p['header_bytes']))

    # Primer and sets.
    out.append('primer: %d entries' % len(primer))
    used = set()
    by_iid = {}
    for name, items, at in sets:
        tags = [t for t, _ in items]
        if len(set(tags)) != len(tags):
            error('%s at %d: an item twice' % (name, at))
        iid = dict(items).get(0x3c0a)
        if iid is None or len(iid) != 16:
            error('%s at %d: no InstanceUID' % (name, at))
            continue
        if iid in by_iid:
            error('InstanceUID %s twice' % iid.hex())
        by_iid[iid] = (name, dict(items))
        used.update(tags)
        out.append('set: %s iid=%s' % (name, iid.hex()))
        for t, v in items:
            if t == 0x3c0a:
                continue
            nm = ITEMS.get(t, ('', '', ''))[0]
            if not nm and t in primer:
                nm = 'dynamic ' + ul(primer[t])
            out.append('  %04x %s = %s' % (t, nm, value_text(t, v)))
    for t in sorted(used):
        if t not in primer:
            error('tag %04x is used but not in the primer' % t)
        elif t in ITEMS and t < 0x8000 and ul(primer[t]) != ITEMS[t][2]:
            error('primer: tag %04x (%s) has UL %s, not %s' % (t, ITEMS[t][0], ul(primer[t]), ITEMS[t][2]))
    for t in sorted(set(primer) - used):
        error('the primer declares tag %04x that no set uses' % t)

    # Strong references.
    referenced = {}
    for name, items, at in sets:
        for t, v in items:
            if t not in STRONG:
                continue
            if t in STRONG_BATCH:
                n, size = struct.unpack('>II', v[:8]) if len(v) >= 8 else (0, 0)
                if size != 16 or len(v) != 8 + 16 * n:
                    error('%s: %04x is not a batch of references' % (name, t))
                    continue
                refs = [v[8 + 16 * k:24 + 16 * k] for k in range(n)]
            else:
                refs = [v]
            for r in refs:
                if r not in by_iid:
                    error('%s: %04x %s refers to no set of the file' % (name, t, ITEMS[t][0]))
                referenced[r] = referenced.get(r, 0) + 1
    for iid, (name, items) in by_iid.items():
        count = referenced.get(iid, 0)
        if name == 'Preface':
            if count:
                error('the Preface is referenced')
        elif count != 1:
            error('%s %s is referenced %d times' % (name, iid.hex(), count))

    # Tracks hold a Sequence (what readers look for), a Sequence components.
    for name, items in by_iid.values():
        if name == 'Track' and 0x4803 in items:
            target = by_iid.get(items[0x4803], ('', {}))[0]
            if target and target != 'Sequence':
                error('a Track holds a %s, not a Sequence' % target)
        if name == 'Track' and 0x4804 not in items:
            error('a Track without TrackNumber')

    # Packages, essence container data and the essence.
    packages = {items.get(0x4401): (name, items) for name, items in by_iid.values() if name.endswith('Package')}
    ecds = [items for name, items in by_iid.values() if name == 'EssenceContainerData']
    bodies = [p for p in partitions if p['kind'] == 'body']
    if len(essence) > 1:
        error('%d essence elements' % len(essence))
    for ecd in ecds:
        pkg = packages.get(ecd.get(0x2701))
        if not pkg:
            error('EssenceContainerData names no package of the file')
            continue
        body_sid = int.from_bytes(ecd.get(0x3f07, b''), 'big')
        index_sid = int.from_bytes(ecd.get(0x3f06, b'\0\0\0\0'), 'big')
        if not any(b['body_sid'] == body_sid for b in bodies):
            error('no body partition with BodySID %d' % body_sid)
        if index_sid and not any(ix[1] for ix in indexes):
            error('IndexSID %d without an index table segment' % index_sid)
        tracks = pkg[1].get(0x4403, b'')
        first = tracks[8:24] if len(tracks) >= 24 else None
        track = by_iid.get(first, (None, {}))[1]
        number = int.from_bytes(track.get(0x4804, b'\0\0\0\0'), 'big')
        for key, vat, n, part in essence:
            if part is None or part['kind'] != 'body' or part['body_sid'] != body_sid:
                error('the essence element is not in the body partition of BodySID %d' % body_sid)
            if int.from_bytes(key[12:16], 'big') != number:
                error('essence key track number %s, the file package track has %08x' % (key[12:16].hex(), number))
    linked = {ecd.get(0x2701) for ecd in ecds}
    for umid, (name, items) in sorted(packages.items(), key=lambda p: (p[1][0], p[0] or b'')):
        if umid is None or len(umid) != 32:
            continue
        kind = 'material' if name == 'MaterialPackage' else 'file' if umid in linked else 'source'
        # The UMID's material number is the MobID's AUID, Data1, Data2 and Data3 big-endian.
        m = umid[16:32]
        mobid = 'mobid:%s.%s.%s.%s-%s-%s-%s-%s' % (umid[0:12].hex(), umid[12:13].hex(), umid[13:16].hex(),
                                                  m[0:4].hex(), m[4:6].hex(), m[6:8].hex(), m[8:10].hex(), m[10:16].hex())
        tracks = []
        refs = items.get(0x4403, b'')
        for k in range(int.from_bytes(refs[:4], 'big') if len(refs) >= 8 else 0):
            t = by_iid.get(refs[8 + 16 * k:24 + 16 * k], ('', {}))[1]
            tracks.append('%s:%d:%d' % (utf16(t.get(0x4802, b'')), int.from_bytes(t.get(0x4801, b''), 'big'),
                                        int.from_bytes(t.get(0x4804, b''), 'big')))
        out.append('package: %s mobid=%s name="%s" tracks=%s' % (kind, mobid, utf16(items.get(0x4402, b'')),
                                                                  ','.join(tracks)))
    for key, vat, n, part in essence:
        line = 'essence: key=%s length=%d at=%d' % (ul(key), n, vat)
        if digest:
            line += ' sha256=' + hashlib.sha256(data[vat:vat + n]).hexdigest()
        out.append(line)

    # Index table segments.
    segments = []
    for at, v, part in indexes:
        items = dict(local_items(v, 'index table segment'))
        if part is not footer:
            error('index table segment at %d outside the footer' % at)
        rate = struct.unpack('>ii', items.get(0x3f0b, b'\0' * 8))
        num = lambda t, d=b'\0\0\0\0': int.from_bytes(items.get(t, d), 'big')
        entries = items.get(0x3f0a, b'\0' * 8)
        count, size = struct.unpack('>II', entries[:8])
        if count and (size != 11 or len(entries) != 8 + 11 * count):
            error('index entry array: %d x %d in %d bytes' % (count, size, len(entries)))
            count = 0
        offsets = [int.from_bytes(entries[8 + 11 * k + 3:8 + 11 * k + 11], 'big') for k in range(count)]
        start, duration, unit = num(0x3f0c, b'\0' * 8), num(0x3f0d, b'\0' * 8), num(0x3f05)
        out.append('index: edit_rate=%d/%d start=%d duration=%d edit_unit_bytes=%d index_sid=%d body_sid=%d entries=%d' % (
            rate[0], rate[1], start, duration, unit, num(0x3f06), num(0x3f07), count))
        if num(0x3f06) != footer['index_sid']:
            error('index segment IndexSID %d, the footer says %d' % (num(0x3f06), footer['index_sid']))
        if not any(b['body_sid'] == num(0x3f07) for b in bodies):
            error('index segment BodySID %d has no body partition' % num(0x3f07))
        segments.append(dict(at=at, iid=items.get(0x3c0a), start=start, duration=duration, unit=unit,
                             offsets=offsets))
    if indexes:
        first = indexes[0][0]
        last_at, last_v, _ = indexes[-1]
        span = [p for p in packets if p[0] == last_at][0]
        total = span[2] + span[3] - first
        if footer['index_bytes'] != total:
            error('IndexByteCount %d, the index segments take %d' % (footer['index_bytes'], total))
    elif footer['index_bytes'] or footer['index_sid']:
        error('the footer announces an index that is not there')

    # The index against the essence: segments one after the other, every
    # entry inside the essence element's value, the last one its end.
    frames = []
    if segments and len(essence) == 1:
        key, vat, length, part = essence[0]
        iids = [sg['iid'] for sg in segments]
        if len(set(iids)) != len(iids):
            error('index table segments share an InstanceUID')
        expected = 0
        for sg in segments:
            if sg['start'] != expected:
                error('index segment at %d starts at edit unit %d, not %d' % (sg['at'], sg['start'], expected))
            expected = sg['start'] + sg['duration']
        units = [sg['unit'] for sg in segments]
        if any(units) and not all(u == units[0] for u in units):
            error('index segments mix edit-unit sizes %s' % units)
        if units[0]:
            covered = sum(sg['duration'] for sg in segments) * units[0]
            if covered != length:
                error('index covers %d bytes, the essence holds %d' % (covered, length))
            frames = [(k * units[0], units[0]) for k in range(length // units[0])] if units[0] else []
        else:
            offsets = []
            for sg in segments:
                if len(sg['offsets']) != sg['duration']:
                    error('index segment at %d: %d entries for IndexDuration %d' % (sg['at'], len(sg['offsets']), sg['duration']))
                offsets += sg['offsets']
            if offsets:
                if any(b < a for a, b in zip(offsets, offsets[1:])):
                    error('index entries are not ascending')
                if offsets[0] != 0:
                    error('the first index entry is %d, not the essence start' % offsets[0])
                if offsets[-1] != length:
                    error('the last index entry is %d, the essence ends at %d' % (offsets[-1], length))
                if any(o > length for o in offsets):
                    error('index entries past the essence')
                frames = [(a, b - a) for a, b in zip(offsets, offsets[1:])]
        if '--frames' in argv and key[12] not in (0x06, 0x16):  # pictures, not sound samples
            for k, (off, size) in enumerate(frames):
                out.append('frame: %d at=%d size=%d md5=%s' % (
                    k, off, size, hashlib.md5(data[vat + off:vat + off + size]).hexdigest()))

    # Random index pack.
    if rip is None:
        error('no random index pack')
    else:
        body = rip[:-4]
        overall = int.from_bytes(rip[-4:], 'big')
        if overall != len(data) - packets[-1][0]:
            error('RIP overall length %d, the pack takes %d' % (overall, len(data) - packets[-1][0]))
        if len(body) % 12:
            error('RIP entries of %d bytes' % len(body))
        entries = [struct.unpack('>IQ', body[k:k + 12]) for k in range(0, len(body) - len(body) % 12, 12)]
        want = [(p['body_sid'], p['at']) for p in partitions]
        if entries != want:
            error('RIP entries %s, the partitions are %s' % (entries, want))
        out.append('rip: ' + ' '.join('%d@%d' % e for e in entries))
    return report(out)


def report(out):
    for line in out:
        print(line)
    for e in errors:
        print('error: ' + e)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
