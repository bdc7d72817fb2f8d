// The independent readers themselves: aafdump.py reads a small AAF file built here byte by
// byte from the stored-format facts (on the compound-file writer) and must print its whole
// object tree, and must reject each kind of malformed object data; cfbcheck.py must find each
// kind of compound-file damage.

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "sdk/aaf/cfb/CfbWriter.h"
#include "tests/sdk_aaf/test_cfb_util.h"
#include "tests/support/Golden.h"

using cfbtest::TempDir;

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the low n bytes of v, least significant first, so le(0x3b04, 2) gives 04 3b and higher
// bits are dropped. n must not exceed 8, since a shift by 64 is undefined.
Bytes le(uint64_t v, int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

// The initializer list holds copies of the parts, so a caller may append to a buffer by passing it
// as the first part, as in index = cat({index, ...}).
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An AUID in its text form, as stored (Data1..3 little-endian).
Bytes auid(const std::string& t) {
  // The text must have the full 8-4-4-4-12 form so that every field gets a value.
  unsigned d1, d2, d3;
  unsigned d4[8];
  std::sscanf(t.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &d4[0], &d4[1],
              &d4[2], &d4[3], &d4[4], &d4[5], &d4[6], &d4[7]);
  // The first three fields are byte-swapped and the last eight bytes keep their text order:
  // 0d010101-0101-2f00-060e-... becomes 01 01 01 0d, 01 01, 00 2f, 06 0e and so on.
  Bytes b = cat({le(d1, 4), le(d2, 2), le(d3, 2)});
  for (unsigned x : d4) b.push_back(uint8_t(x));
  return b;
}

// UTF-16 little-endian with a two-byte zero terminator, so "Mob" takes 8 bytes and an empty string
// takes 2. Property names, string values and storage references all go through here; stream and
// storage names in the directory use wide(), which adds no terminator.
Bytes str(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}
// Widens char by char, which is right for ASCII only; other text needs the char16_t overload.
Bytes str(const std::string& ascii) { return str(std::u16string(ascii.begin(), ascii.end())); }

// Eight bytes: a two-byte year, five single-byte fields and a closing zero. 2026 is 0x07EA, so it
// starts ea 07.
Bytes timestamp(int y, int mo, int d, int h, int mi, int s) {
  return cat({le(uint64_t(y), 2), Bytes{uint8_t(mo), uint8_t(d), uint8_t(h), uint8_t(mi), uint8_t(s), 0}});
}

// 32 bytes: a fixed 16-byte prefix, the two numbers, and a fixed 8-byte tail. Equal number pairs
// give equal ids, which is how the clip, the source mob and its essence in the fixture find each
// other through mobid(2, 7).
Bytes mobid(uint32_t major, uint32_t minor) {
  Bytes b = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0f, 0x00, 0x13, 0x00, 0x00, 0x00};
  return cat({b, le(major, 4), le(minor, 4), Bytes{0x06, 0x0e, 0x2b, 0x34, 0x7f, 0x7f, 0x2a, 0x80}});
}

// Class ids.
const char* kRoot = "b3b398a5-1c90-11d4-8053-080036210804";
const char* kMetaDictionary = "0d010101-0225-0000-060e-2b3402060101";
const char* kClassDefinition = "0d010101-0201-0000-060e-2b3402060101";
const char* kPropertyDefinition = "0d010101-0202-0000-060e-2b3402060101";
const char* kTypeDefinitionRecord = "0d010101-020d-0000-060e-2b3402060101";
const char* kHeader = "0d010101-0101-2f00-060e-2b3402060101";
const char* kIdentification = "0d010101-0101-3000-060e-2b3402060101";
const char* kContentStorage = "0d010101-0101-1800-060e-2b3402060101";
const char* kDictionary = "0d010101-0101-2200-060e-2b3402060101";
const char* kDataDefinition = "0d010101-0101-1b00-060e-2b3402060101";
const char* kContainerDefinition = "0d010101-0101-2000-060e-2b3402060101";
const char* kCompositionMob = "0d010101-0101-3500-060e-2b3402060101";
const char* kSourceMob = "0d010101-0101-3700-060e-2b3402060101";
const char* kMob = "0d010101-0101-3400-060e-2b3402060101";
const char* kInterchangeObject = "0d010101-0101-0100-060e-2b3402060101";
const char* kTimelineMobSlot = "0d010101-0101-3b00-060e-2b3402060101";
const char* kSequence = "0d010101-0101-0f00-060e-2b3402060101";
const char* kSourceClip = "0d010101-0101-1100-060e-2b3402060101";
const char* kFiller = "0d010101-0101-0900-060e-2b3402060101";
const char* kTaggedValue = "0d010101-0101-3f00-060e-2b3402060101";
const char* kWaveDescriptor = "0d010101-0101-2c00-060e-2b3402060101";
const char* kNetworkLocator = "0d010101-0101-3200-060e-2b3402060101";
const char* kEssenceData = "0d010101-0101-2300-060e-2b3402060101";
const char* kSegment = "0d010101-0101-0300-060e-2b3402060101";
// Types and definitions.
const char* kInt32 = "01010700-0000-0000-060e-2b3401040101";
// An id made up for these tests; the fixture's MetaDictionary defines it, and the TestPoint
// property names it as its type.
const char* kTestPointType = "a1b2c3d4-0002-4000-8000-000000000001";
const char* kSound = "01030202-0200-0000-060e-2b3404010101";
// Kept out of the fixture's dictionary on purpose: a weak reference to it must fail to resolve.
const char* kPicture = "01030202-0100-0000-060e-2b3404010101";
const char* kContainerAaf = "4313b571-d8ba-11d2-809b-006008143e6f";

// One stored object: a storage with its "properties" stream, child objects and other streams.
struct Node {
  // The property's entry as it goes into the stream: id, stored form and raw value bytes. The
  // length is taken from value when the stream is built, so damage that resizes value stays
  // consistent with its entry.
  struct Prop {
    uint16_t pid, form;
    Bytes value;
  };
  // When empty, emit() sets no class id on the storage.
  std::string clsid;
  uint8_t byteOrder = 0x4C;
  Bytes trailing;  // appended to the properties stream
  std::vector<Prop> props;
  // Names are the complete storage names, including the {n} key of a collection element, because
  // at() compares them whole.
  std::vector<std::pair<std::string, Node>> children;
  std::vector<std::pair<std::string, Bytes>> streams;

  explicit Node(std::string c = "") : clsid(std::move(c)) {}

  // Appends without looking for an existing entry with the same pid; the "property twice" case
  // depends on that. Returning *this lets the builders chain.
  Node& data(uint16_t pid, Bytes v) {
    props.push_back({pid, 0x82, std::move(v)});
    return *this;
  }
  // The property's value is only the name of the child storage; the object itself becomes a child
  // under that same name. Damage that renames one must rename the other to keep the reference
  // resolvable.
  Node& strong(uint16_t pid, const std::string& name, Node child) {
    props.push_back({pid, 0x22, str(name)});
    children.emplace_back(name, std::move(child));
    return *this;
  }
  // Stores the collection name in the property, one child storage per element, and a "<name>
  // index" stream beside them. The index is a 12-byte header (count, first free key, last free
  // key) and a 4-byte key per element, so one element makes 16 bytes and an empty vector still
  // gets a 12-byte index.
  Node& vector(uint16_t pid, const std::string& name, std::vector<Node> items) {
    props.push_back({pid, 0x32, str(name)});
    Bytes index = cat({le(items.size(), 4), le(items.size(), 4), le(0xFFFFFFFF, 4)});
    for (size_t i = 0; i < items.size(); ++i) {
      index = cat({index, le(i, 4)});
      char key[24];
      // The key in the storage name is hexadecimal: the eleventh element is {a}, not {10}.
      std::snprintf(key, sizeof key, "{%zx}", i);
      children.emplace_back(name + key, std::move(items[i]));
    }
    streams.emplace_back(name + " index", index);
    return *this;
  }
  // Like vector(), but the index also carries each element's unique key. The header is 15 bytes,
  // then each element has a 4-byte local key, a 4-byte reference count and the key itself. For
  // element 0 the count starts at byte 19 and the key at byte 23, offsets that the damage cases
  // for "Mobs-1901 index" write to directly.
  Node& set(uint16_t pid, const std::string& name, uint16_t keyPid, std::vector<std::pair<Bytes, Node>> items) {
    props.push_back({pid, 0x3A, str(name)});
    // One size covers the whole index, so all items need keys as long as the first: 16 for an
    // AUID, 32 for a mob id. An empty set has no key to measure and records 16.
    uint8_t keySize = items.empty() ? 16 : uint8_t(items[0].first.size());
    Bytes index = cat({le(items.size(), 4), le(items.size(), 4), le(0xFFFFFFFF, 4), le(keyPid, 2), Bytes{keySize}});
    for (size_t i = 0; i < items.size(); ++i) {
      index = cat({index, le(i, 4), le(1, 4), items[i].first});
      char key[24];
      std::snprintf(key, sizeof key, "{%zx}", i);
      children.emplace_back(name + key, std::move(items[i].second));
    }
    streams.emplace_back(name + " index", index);
    return *this;
  }
  // tag is the position of the target set's path in the "referenced properties" stream that
  // fixture() builds, and keyPid is the property that identifies the target there. The tag's low
  // byte comes first, so the damage cases change the tag by writing value[0].
  Node& weak(uint16_t pid, uint16_t tag, uint16_t keyPid, Bytes key) {
    props.push_back({pid, 0x02, cat({le(tag, 2), le(keyPid, 2), Bytes{uint8_t(key.size())}, key})});
    return *this;
  }
  // The tag, key pid and key size appear once in the index header and the bare keys follow, so
  // every key must be a 16-byte AUID. Two keys give 9 + 32 = 41 bytes. Targets are not owned, so
  // no child storages are made.
  Node& weakVector(uint16_t pid, const std::string& name, uint16_t tag, uint16_t keyPid, std::vector<Bytes> keys) {
    props.push_back({pid, 0x12, str(name)});
    Bytes index = cat({le(keys.size(), 4), le(tag, 2), le(keyPid, 2), Bytes{16}});
    for (const Bytes& k : keys) index = cat({index, k});
    streams.emplace_back(name + " index", index);
    return *this;
  }
  // The value holds a lead byte and the stream's name, while the content goes into a sibling
  // stream of that name. Clearing streams therefore leaves a property that points at nothing.
  Node& dataStream(uint16_t pid, const std::string& name, Bytes bytes) {
    props.push_back({pid, 0x42, cat({Bytes{0x55}, str(name)})});
    streams.emplace_back(name, std::move(bytes));
    return *this;
  }

  // Returns the first match or nullptr. Damage cases dereference the result at once, so the pid
  // they name has to exist in the fixture. The pointer is invalid once props grows.
  Prop* prop(uint16_t pid) {
    for (Prop& p : props)
      if (p.pid == pid) return &p;
    return nullptr;
  }
  void remove(uint16_t pid) {
    props.erase(std::remove_if(props.begin(), props.end(), [&](const Prop& p) { return p.pid == pid; }), props.end());
  }
  // Walks child names separated by '/', one level per call, and returns the live node so that
  // damage changes the tree in place. An empty path is the node itself. A missing name throws, so
  // a case whose path no longer fits the fixture fails loudly instead of damaging nothing.
  Node& at(const std::string& path) {
    if (path.empty()) return *this;
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (auto& c : children)
      if (c.first == head) return slash == std::string::npos ? c.second : c.second.at(path.substr(slash + 1));
    throw std::runtime_error("no child " + path);
  }
  Bytes& stream(const std::string& name) {
    for (auto& s : streams)
      if (s.first == name) return s.second;
    throw std::runtime_error("no stream " + name);
  }

  // Layout: a 4-byte header, then a 6-byte entry (pid, form, length) per property, then the values
  // in the same order. One property of 2 bytes gives 4 + 6 + 2 = 12 bytes. Lengths are 16-bit, so
  // a value must stay below 64 KiB; bulk data belongs in dataStream(). The trailing bytes are
  // counted by no length, which is what the "lengths that do not add up" case needs.
  Bytes propertiesStream() const {
    Bytes b = cat({Bytes{byteOrder, 0x20}, le(props.size(), 2)});
    for (const Prop& p : props) b = cat({b, le(p.pid, 2), le(p.form, 2), le(p.value.size(), 2)});
    for (const Prop& p : props) b = cat({b, p.value});
    return cat({b, trailing});
  }
};

// For names in the compound-file directory: ASCII only, and without the terminator that str()
// appends.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Writes a node into a storage that already exists, then creates a storage for each child and
// recurses. The caller creates the storage, so the tree's top node can go straight into the file's
// root.
void emit(CfbWriter& w, CfbWriter::NodeId at, const Node& n, bool withProperties = true) {
  if (!n.clsid.empty()) {
    Bytes c = auid(n.clsid);
    w.setClsid(at, c.data());
  }
  if (withProperties) w.addStream(at, u"properties", n.propertiesStream());
  for (auto& s : n.streams) w.addStream(at, wide(s.first), s.second);
  for (auto& c : n.children) emit(w, w.addStorage(at, wide(c.first)), c.second);
}

Bytes pattern(size_t n) {
  Bytes b(n);
  // i * 7 alone repeats every 256 bytes; adding the block number makes neighbouring blocks differ
  // (byte 0 is 0, byte 256 is 1), so a misplaced sector changes the content and its hash.
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + (i >> 8));
  return b;
}

// A small but complete AAF file: MetaDictionary with an extension class property of a new
// record type, Header, Identification, a composition mob with a slot, sequence, clip and filler,
// a tagged value, extension properties with dynamic ids, a file source mob with a WAVE
// descriptor and network locator, embedded essence, the dictionary with the definitions that
// the weak references name.
Node fixture() {
  // Weak references in this tree use tags 0 to 3, the positions in the path list near the end of
  // this function: class definitions, type definitions, data definitions, container definitions.
  Node mobClass = Node(kClassDefinition);
  mobClass.data(0x0005, auid(kMob)).data(0x0006, str("Mob"))
      .weak(0x0008, 0, 0x0005, auid(kInterchangeObject)).data(0x000a, {0});
  // Property 0x000d gives the pid under which instances store the value. 0xFFFF here and 0xFFFE
  // below are the two extension values on the composition mob, which a reader can interpret only
  // through these definitions.
  Node countProp = Node(kPropertyDefinition);
  countProp.data(0x0005, auid("a1b2c3d4-0001-4000-8000-000000000001")).data(0x0006, str("TestCount"))
      .data(0x000b, auid(kInt32)).data(0x000c, {1}).data(0x000d, le(0xFFFF, 2));
  Node pointProp = Node(kPropertyDefinition);
  pointProp.data(0x0005, auid("a1b2c3d4-0001-4000-8000-000000000002")).data(0x0006, str("TestPoint"))
      .data(0x000b, auid(kTestPointType)).data(0x000c, {1}).data(0x000d, le(0xFFFE, 2));
  mobClass.set(0x0009, "Properties-9", 0x0005,
               {{auid("a1b2c3d4-0001-4000-8000-000000000001"), countProp},
                {auid("a1b2c3d4-0001-4000-8000-000000000002"), pointProp}});
  // Member types and member names are parallel lists: two Int32 entries, and "x" and "y" as
  // consecutive terminated strings. The names take 8 bytes; cutting them to 6 removes just the
  // last terminator.
  Node pointType = Node(kTypeDefinitionRecord);
  pointType.data(0x0005, auid(kTestPointType)).data(0x0006, str("TestPoint"))
      .weakVector(0x001c, "MemberTypes-1c", 1, 0x0005, {auid(kInt32), auid(kInt32)})
      .data(0x001d, cat({str("x"), str("y")}));
  Node meta = Node(kMetaDictionary);
  meta.set(0x0003, "ClassDefinitions-3", 0x0005, {{auid(kMob), mobClass}})
      .set(0x0004, "TypeDefinitions-4", 0x0005, {{auid(kTestPointType), pointType}});

  Node ident = Node(kIdentification);
  ident.data(0x3c01, str("Tarnwick")).data(0x3c02, str("Vantrel")).data(0x3c03, cat({le(0, 2), le(1, 2), le(0, 2), le(0, 2), {1}}))
      .data(0x3c04, str("0.1.0")).data(0x3c05, auid("5a4e7c11-2b6d-4c1e-9a0b-3f1d2e4c5b6a"))
      .data(0x3c06, timestamp(2026, 12, 18, 21, 54, 52)).data(0x3c09, auid("11111111-2222-3333-4444-555555555555"));

  // A new copy for each use, as the sound id serves both as a weak reference key and as the
  // definition's own id.
  auto sound = [] { return auid(kSound); };
  Node clip = Node(kSourceClip);
  clip.weak(0x0201, 2, 0x1b01, sound()).data(0x0202, le(60, 8)).data(0x1101, mobid(2, 7))
      .data(0x1102, le(1, 4)).data(0x1201, le(0, 8));
  Node filler = Node(kFiller);
  filler.weak(0x0201, 2, 0x1b01, sound()).data(0x0202, le(40, 8));
  // The sequence length has to match its parts: clip 60 + filler 40 = 100.
  Node seq = Node(kSequence);
  seq.weak(0x0201, 2, 0x1b01, sound()).data(0x0202, le(100, 8)).vector(0x1001, "Components-1001", {clip, filler});
  Node slot = Node(kTimelineMobSlot);
  slot.data(0x4801, le(1, 4)).data(0x4802, str("A1")).strong(0x4803, "Segment-4803", seq)
      .data(0x4b01, cat({le(48000, 4), le(1, 4)})).data(0x4b02, le(0, 8));
  Node tagged = Node(kTaggedValue);
  // An indirect value carries its own type: a byte-order byte, the type's AUID, then the data, 1 +
  // 16 + 4 = 21 bytes.
  tagged.data(0x5001, str("Note")).data(0x5003, cat({Bytes{0x4C}, auid(kInt32), le(7, 4)}));
  Node comp = Node(kCompositionMob);
  // The name has characters outside ASCII so that decoding is really tested: U+2014 is stored as
  // 14 20, which a reader that dropped high bytes would get wrong.
  comp.data(0x4401, mobid(1, 5)).data(0x4402, str(u"Sequence \u00e9t\u00e9 \u2014 1"))
      .vector(0x4403, "Slots-4403", {slot}).data(0x4404, timestamp(2026, 12, 18, 21, 54, 52))
      .data(0x4405, timestamp(2026, 12, 18, 21, 54, 50)).vector(0x4406, "UserComments-4406", {tagged})
      .data(0x4408, auid("0d010102-0101-0700-060e-2b3404010101"))
      .data(0xFFFF, le(42, 4)).data(0xFFFE, cat({le(3, 4), le(uint32_t(-4), 4)}));

  Node locator = Node(kNetworkLocator);
  locator.data(0x4001, str("file:///media/a.wav"));
  Node wave = Node(kWaveDescriptor);
  wave.data(0x3001, cat({le(48000, 4), le(1, 4)})).data(0x3002, le(60, 8))
      .vector(0x2f01, "Locator-2f01", {locator}).weak(0x3004, 3, 0x1b01, auid(kContainerAaf))
      .data(0x3801, pattern(44));
  Node source = Node(kSourceMob);
  // The empty Slots vector is deliberate coverage: the property and its 12-byte index exist, but
  // there are no element storages.
  source.data(0x4401, mobid(2, 7)).data(0x4402, str("Audio")).vector(0x4403, "Slots-4403", {})
      .data(0x4404, timestamp(2026, 12, 18, 21, 0, 0)).data(0x4405, timestamp(2026, 12, 18, 21, 0, 0))
      .strong(0x4701, "EssenceDescription-4701", wave);
  Node essence = Node(kEssenceData);
  essence.data(0x2701, mobid(2, 7)).dataStream(0x2702, "Data-2702", pattern(10000));
  Node content = Node(kContentStorage);
  // Each set key must equal the element's own identifying property (0x4401 for mobs, 0x2701 for
  // essence), since the reader compares them. The order matters too: the composition is first, so
  // the tests reach it as Mobs-1901{0}.
  content.set(0x1901, "Mobs-1901", 0x4401, {{mobid(1, 5), comp}, {mobid(2, 7), source}})
      .set(0x1902, "EssenceData-1902", 0x2701, {{mobid(2, 7), essence}});

  Node soundDef = Node(kDataDefinition);
  soundDef.data(0x1b01, sound()).data(0x1b02, str("Sound")).data(0x1b03, str("Sound data"));
  Node aafDef = Node(kContainerDefinition);
  aafDef.data(0x1b01, auid(kContainerAaf)).data(0x1b02, str("AAF"));
  Node dict = Node(kDictionary);
  // Collection names are shortened to a 16-character stem here and in Identifi-ionList-3b06. With
  // "-2608" and a key of up to eight hex digits in braces that makes 31 characters, the most a
  // compound-file name can hold. The reader checks mangled names, so the spelling must stay exact.
  dict.set(0x2605, "DataDefinitions-2605", 0x1b01, {{sound(), soundDef}})
      .set(0x2608, "Containe-nitions-2608", 0x1b01, {{auid(kContainerAaf), aafDef}});

  Node header = Node(kHeader);
  header.data(0x3b01, le(0x4949, 2)).data(0x3b02, timestamp(2026, 12, 18, 21, 54, 52))
      .strong(0x3b03, "Content-3b03", content).strong(0x3b04, "Dictionary-3b04", dict)
      .data(0x3b05, {1, 1}).vector(0x3b06, "Identifi-ionList-3b06", {ident})
      .data(0x3b07, le(1, 4)).data(0x3b09, auid("0d011201-0100-0000-060e-2b3404010105"));

  Node root = Node(kRoot);
  root.strong(0x0001, "MetaDictionary-1", meta).strong(0x0002, "Header-2", header);
  // Paths [1,3] [1,4] [2,3b04,2605] [2,3b04,2608].
  std::vector<std::vector<uint16_t>> paths = {{1, 3}, {1, 4}, {2, 0x3b04, 0x2605}, {2, 0x3b04, 0x2608}};
  // The order of paths defines the tags used by weak() and weakVector(); inserting a path anywhere
  // but at the end renumbers every later reference.
  Bytes refs = {0x4C};
  size_t pids = 0;
  // The pid total includes the zero that ends each path: 3 + 3 + 4 + 4 = 14. The stream is then 1
  // + 2 + 4 + 28 = 35 bytes, so dropping one byte gives the 34 that a damage case expects.
  for (auto& p : paths) pids += p.size() + 1;
  refs = cat({refs, le(paths.size(), 2), le(pids, 4)});
  for (auto& p : paths) {
    for (uint16_t pid : p) refs = cat({refs, le(pid, 2)});
    refs = cat({refs, le(0, 2)});
  }
  root.streams.emplace_back("referenced properties", refs);
  return root;
}

std::string writeAaf(const TempDir& dir, const Node& root, uint32_t ss, const std::string& name,
                     const uint8_t* headerClsid = nullptr) {
  CfbWriter w(ss);
  // The signature depends on the sector size, and the reader rejects a mismatch. An explicit
  // headerClsid overrides the choice so that a test can produce such a mismatch.
  w.setHeaderClsid(headerClsid ? headerClsid : ss == 4096 ? CfbWriter::kAafSignature4k : CfbWriter::kAafSignature512);
  emit(w, w.root(), root);
  std::string path = dir.file(name);
  // A failed write is recorded but the path is still returned, so the caller goes on and may
  // report a second failure from the reader.
  EXPECT_EQ(w.write(path), 0) << w.errorText();
  return path;
}

std::string readText(const std::string& path) {
  // Binary mode keeps every byte as stored; the checker tests use this to load whole compound
  // files.
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(AafDump, PrintsTheWholeTreeOfBothSectorSizes) {
  TempDir dir;
  for (uint32_t ss : {512u, 4096u}) {
    SCOPED_TRACE(ss);
    std::string file = writeAaf(dir, fixture(), ss, "fixture.aaf");
    // Starts as a failure value, so a status that was never filled in cannot pass for success.
    int status = -1;
    std::string text = cfbtest::run(cfbtest::tool("aafdump.py") + " " + cfbtest::quote(file) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
    // Both sector sizes are compared with one golden file, so the text dump must not depend on the
    // sector size.
    EXPECT_TRUE(matchesGolden(text, "cfb/aafdump-fixture.txt"));

    std::string json = cfbtest::run(cfbtest::tool("aafdump.py") + " --json " + cfbtest::quote(file) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << json;
    // Queried the way other tests query it: through a Python one-liner on the JSON.
    std::string q = cfbtest::run(
        cfbtest::tool("aafdump.py") + " --json " + cfbtest::quote(file) +
        " | /usr/bin/python3 -c \"import json,sys; d=json.load(sys.stdin); "
        "m=d['root']['properties']['Header']['properties']['Content']['properties']['Mobs']; "
        "e=d['root']['properties']['Header']['properties']['Content']['properties']['EssenceData'][0]['properties']['Data']; "
        "print(m[0]['properties']['TestCount'], m[0]['properties']['TestPoint'], "
        "m[0]['properties']['Slots'][0]['properties']['Segment']['properties']['Components'][0]['properties']['DataDefinition']['target'], "
        "e['size'], e['sha256'][:16], d['file']['sector_size'])\"",
        &status);
    // 42 and (3, -4) prove that the dynamic pids were resolved through the MetaDictionary, and
    // "Sound" that the weak reference was followed. The hash is computed again here in C++,
    // independently of the script.
    EXPECT_EQ(q, "42 {'x': 3, 'y': -4} Sound 10000 " + cfbtest::Sha256::of(pattern(10000)).substr(0, 16) + " " +
                     std::to_string(ss) + "\n");
  }
}

// Each kind of malformed object data is rejected with its own message.
TEST(AafDump, RejectsMalformedObjects) {
  // damage edits the object tree before it is written, so the compound file around it stays well
  // formed. message is a substring that the output must contain.
  struct Case {
    const char* what;
    std::function<void(Node&)> damage;
    const char* message;
  };
  const std::string mobs = "Header-2/Content-3b03/Mobs-1901{0}";
  const std::string seq = mobs + "/Slots-4403{0}/Segment-4803";
  const Case cases[] = {
      {"required property missing", [&](Node& r) { r.at(mobs).remove(0x4405); },
       "required property CreationTime is missing"},
      {"stored form of another type", [](Node& r) { r.at("Header-2").prop(0x3b01)->form = 0x22; },
       "ByteOrder stored as 0x22, its type needs 0x82"},
      {"string without terminator",
       [&](Node& r) { auto& v = r.at(mobs).prop(0x4402)->value; v.resize(v.size() - 2); },
       "string without its terminator"},
      {"enumeration value outside the type",
       [](Node& r) { r.at("MetaDictionary-1/ClassDefinitions-3{0}").prop(0x000a)->value = {2}; },
       "value 2 is not an element of Boolean"},
      {"set reference count", [](Node& r) { r.at("Header-2/Content-3b03").stream("Mobs-1901 index")[19] = 2; },
       "reference count 2, not 1"},
      {"set key other than the element's", [](Node& r) { r.at("Header-2/Content-3b03").stream("Mobs-1901 index")[40] ^= 1; },
       "differs from its property 0x4401"},
      {"vector index size", [&](Node& r) { auto& s = r.at(mobs).stream("Slots-4403 index"); s.push_back(0); },
       "vector index of 17 bytes for 1 elements"},
      {"weak reference to a definition not in the file",
       [&](Node& r) { r.at(seq).prop(0x0201)->value = cat({le(2, 2), le(0x1b01, 2), {16}, auid(kPicture)}); },
       "target 01030202-0100-0000-060e-2b3404010101 is not in its target set"},
      {"weak reference tag out of range",
       [&](Node& r) { r.at(seq).prop(0x0201)->value[0] = 9; }, "tag 9 is not in the referenced properties"},
      {"weak reference tag of another set",
       [&](Node& r) { r.at(seq).prop(0x0201)->value[0] = 3; }, "the type's target set is"},
      {"dynamic pid not in the MetaDictionary",
       [](Node& r) {
         // Drops the definition of pid 0xFFFF but keeps that of 0xFFFE: the index is rebuilt with
         // one entry, local key 1, and the storage for key 0 is erased. Both steps are needed, or
         // the reader would stumble over the set itself before reaching the undefined property.
         auto& c = r.at("MetaDictionary-1/ClassDefinitions-3{0}");
         c.stream("Properties-9 index") = cat({le(1, 4), le(2, 4), le(0xFFFFFFFF, 4), le(5, 2), {16}, le(1, 4), le(1, 4),
                                                auid("a1b2c3d4-0001-4000-8000-000000000002")});
         c.children.erase(c.children.begin());
       },
       "property 0xffff is not defined"},
      {"storage no property names", [](Node& r) { r.at("Header-2").children.emplace_back("Stray", Node(kFiller)); },
       "storage Header-2/Stray is referenced by no property"},
      {"storage under another name than the mangled one",
       [](Node& r) {
         // The property value and the storage name change together, so the reference still
         // resolves and only the name's form is wrong.
         Node& h = r.at("Header-2");
         h.prop(0x3b03)->value = str("Content");
         for (auto& c : h.children) if (c.first == "Content-3b03") c.first = "Content";
       },
       "stored under 'Content', its mangled name is 'Content-3b03'"},
      {"root class id", [](Node& r) { r.clsid = kHeader; }, "root storage has class id"},
      {"properties in big-endian order", [&](Node& r) { r.at(mobs).byteOrder = 0x42; },
       "properties byte order 0x42, not 'L'"},
      {"lengths that do not add up", [&](Node& r) { r.at(mobs).trailing = {0}; },
       "property lengths add up to"},
      {"unknown property id", [&](Node& r) { r.at(mobs).data(0x7777, {1}); }, "property 0x7777 is not defined"},
      {"indirect value of unknown type",
       [&](Node& r) {
         // The value keeps its 21 bytes; only the type id is unknown.
         r.at(mobs + "/UserComments-4406{0}").prop(0x5003)->value =
             cat({Bytes{0x4C}, auid("99999999-0000-0000-0000-000000000000"), le(7, 4)});
       },
       "indirect value of unknown type 99999999-0000-0000-0000-000000000000"},
      {"abstract class", [&](Node& r) { r.at(seq).clsid = kSegment; }, "class Segment is abstract"},
      {"class other than the referenced one", [&](Node& r) { r.at(seq).clsid = kIdentification; },
       "class Identification is not a Segment"},
      {"data stream missing",
       [](Node& r) { r.at("Header-2/Content-3b03/EssenceData-1902{0}").streams.clear(); },
       "missing stream Header-2/Content-3b03/EssenceData-1902{0}/Data-2702"},
      {"value of the wrong size", [&](Node& r) { r.at(mobs + "/Slots-4403{0}").prop(0x4b01)->value.pop_back(); },
       "7 bytes for Rational, which takes 8"},
      {"property twice", [](Node& r) { r.at("Header-2").data(0x3b07, le(1, 4)); }, "property 0x3b07 appears twice"},
      {"property of another class", [](Node& r) { r.at("Header-2").data(0x4402, str("x")); },
       "Name is not a property of Header"},
      {"referenced properties cut short", [](Node& r) { r.stream("referenced properties").pop_back(); },
       "referenced properties: 34 bytes for 14 pids"},
      {"string array without its terminator",
       [](Node& r) { r.at("MetaDictionary-1/TypeDefinitions-4{0}").prop(0x001d)->value.resize(6); },
       "string array without its last terminator"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new fixture, so damage never accumulates.
    Node root = fixture();
    c.damage(root);
    std::string file = writeAaf(dir, root, 512, "bad.aaf");
    int status = -1;
    std::string text = cfbtest::run(cfbtest::tool("aafdump.py") + " " + cfbtest::quote(file) + " 2>&1", &status);
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    // Python also exits with status 1 on an uncaught exception, so the status alone cannot tell a
    // deliberate rejection from a crash of the script.
    EXPECT_EQ(text.find("Traceback"), std::string::npos) << text;
  }
}

TEST(AafDump, RejectsAFileWithoutTheAafSignature) {
  TempDir dir;
  std::string file = writeAaf(dir, fixture(), 512, "sig.aaf", CfbWriter::kAafSignature4k);
  int status = -1;
  std::string text = cfbtest::run(cfbtest::tool("aafdump.py") + " " + cfbtest::quote(file) + " 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("is not the AAF signature for 512-byte sectors"), std::string::npos) << text;
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // the script opens the file.
  std::ofstream(dir.file("junk.aaf")) << std::string(3000, 'j');
  text = cfbtest::run(cfbtest::tool("aafdump.py") + " " + cfbtest::quote(dir.file("junk.aaf")) + " 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text.find("Traceback"), std::string::npos) << text;
}

// ---- cfbcheck ----------------------------------------------------------------------------

uint32_t get32(const Bytes& b, size_t at) {
  // The casts come before the shifts because a uint8_t would promote to int, and a top byte of
  // 0x80 or more shifted by 24 does not fit there.
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The file a damage is applied to, with where its parts are.
struct Image {
  Bytes bytes;
  uint32_t ss = 0;
  // The header fills the first sector-sized block, so sector 0 starts at offset ss.
  size_t sector(uint32_t s) const { return size_t(s + 1) * ss; }
  // Header offset 48 holds the first directory sector, and entries are 128 bytes. Indexing runs
  // straight on from there without following the FAT: with 512-byte sectors entry 8 lies two
  // sectors further, so the writer must place directory sectors contiguously.
  size_t dirEntry(uint32_t i) const { return sector(get32(bytes, 48)) + 128 * i; }
  // Reaches only the first FAT sector, named at header offset 76. It covers 128 sectors in a
  // 512-byte file, so the streams built below must stay small enough to fit.
  size_t fatEntry(uint32_t s) const { return sector(get32(bytes, 76)) + 4 * s; }
  uint32_t start(uint32_t entry) const { return get32(bytes, dirEntry(entry) + 116); }
  // Likewise limited to the first mini FAT sector, found through header offset 60.
  size_t miniFatEntry(uint32_t m) const { return sector(get32(bytes, 60)) + 4 * m; }
};

TEST(CfbCheck, FindsEachKindOfDamage) {
  // Entries (directory ids = creation order): 1 A (big), 2 B (big), 3 c (small), 4 d (small),
  // 5 S (storage), 6 S/x, 7 S/y, 8 S/z (small streams, a full tree of three: all black).
  auto build = [](CfbWriter& w) {
    w.setHeaderClsid(w.sectorSize() == 4096 ? CfbWriter::kAafSignature4k : CfbWriter::kAafSignature512);
    // A and B exceed the 4096-byte cutoff and so use regular sectors, and both need more than one
    // at either size: A takes 18 or 3, B takes 10 or 2. That gives the first FAT entry of A a link
    // to redirect or cut. c and d live in 64-byte mini sectors, two and four of them.
    w.addStream(w.root(), u"A", pattern(9000));
    w.addStream(w.root(), u"B", pattern(5000));
    w.addStream(w.root(), u"c", pattern(100));
    w.addStream(w.root(), u"d", pattern(200));
    CfbWriter::NodeId s = w.addStorage(w.root(), u"S");
    // Three siblings make a tree with y (entry 7) on top and x and z below. The damage cases count
    // on that shape: they turn entry 7 red, cut its left link, or recolour x alone so that the two
    // sides differ in black height.
    w.addStream(s, u"x", pattern(10));
    w.addStream(s, u"y", pattern(20));
    w.addStream(s, u"z", pattern(30));
  };
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
    // A substring of one reported problem; nullptr means that the file must pass.
    const char* problem;
  };
  // Offsets used within a directory entry: 64 name length, 67 colour (0 is red), 68 left sibling,
  // 116 start sector, 120 size. A one-letter name has length 4 with its terminator, so 3 is odd
  // and 2 leaves the terminator out. The size case adds two whole sectors: at 512 bytes, 6024
  // needs 12 sectors while the chain has 10.
  const Case cases[] = {
      {"undamaged", [](Image&) {}, nullptr},
      {"FAT chains cross", [](Image& m) { set32(m.bytes, m.fatEntry(m.start(1)), m.start(2)); }, "used twice"},
      {"chain cut short", [](Image& m) { set32(m.bytes, m.fatEntry(m.start(1)), 0xFFFFFFFE); },
       "its size needs"},
      {"stream size beyond its chain", [](Image& m) { set32(m.bytes, m.dirEntry(2) + 120, 5000 + m.ss * 2); },
       "its size needs"},
      {"sibling order", [](Image& m) { m.bytes[m.dirEntry(6)] = 'z'; m.bytes[m.dirEntry(8)] = 'x'; },
       "out of order"},
      {"red tree root", [](Image& m) { m.bytes[m.dirEntry(7) + 67] = 0; }, "is red"},
      {"black heights differ", [](Image& m) { m.bytes[m.dirEntry(6) + 67] = 0; }, "black heights differ"},
      {"entry unreachable", [](Image& m) { set32(m.bytes, m.dirEntry(7) + 68, 0xFFFFFFFF); },
       "is not reachable from the root"},
      {"FAT sector not marked", [](Image& m) { set32(m.bytes, m.fatEntry(get32(m.bytes, 76)), 0xFFFFFFFF); },
       "not FATSECT"},
      {"mini chains cross", [](Image& m) { set32(m.bytes, m.miniFatEntry(m.start(4)), m.start(3)); },
       "mini sector"},
      {"name length", [](Image& m) { m.bytes[m.dirEntry(3) + 64] = 3; }, "name length 3"},
      {"name without terminator", [](Image& m) { m.bytes[m.dirEntry(3) + 64] = 2; }, "name is not NUL-terminated"},
      {"bytes after the name", [](Image& m) { m.bytes[m.dirEntry(3) + 10] = 'q'; }, "bytes after its name"},
      {"minor version", [](Image& m) { m.bytes[24] = 0x3B; }, "minor version 0x3b"},
      {"file cut short", [](Image& m) { m.bytes.resize(m.bytes.size() - m.ss); }, "out of range"},
      {"allocated sector of no chain", [](Image& m) {
         // Taken before the resize: the file's block count less the header is the number of
         // existing sectors, which is also the index of the one about to be added.
         uint32_t last = uint32_t(m.bytes.size() / m.ss - 1);
         m.bytes.resize(m.bytes.size() + m.ss, 0);
         // Marked as an end of chain, the new sector counts as allocated although no stream starts
         // at it.
         set32(m.bytes, m.fatEntry(last), 0xFFFFFFFE);
       },
       "belongs to no chain"},
  };
  TempDir dir;
  for (uint32_t ss : {512u, 4096u}) {
    CfbWriter w(ss);
    build(w);
    // Fatal, because every case below is a modified copy of this file.
    ASSERT_EQ(w.write(dir.file("good.cfb")), 0);
    Bytes good;
    {
      std::string t = readText(dir.file("good.cfb"));
      good.assign(t.begin(), t.end());
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(ss));
      // A copy per case; good stays intact for the next one.
      Image m{good, ss};
      c.damage(m);
      std::ofstream(dir.file("bad.cfb"), std::ios::binary)
          .write(reinterpret_cast<const char*>(m.bytes.data()), std::streamsize(m.bytes.size()));
      cfbtest::CheckReport r = cfbtest::cfbcheck(dir.file("bad.cfb"));
      EXPECT_EQ(r.text.find("Traceback"), std::string::npos) << r.text;
      if (c.problem == nullptr) {
        EXPECT_EQ(r.status, 0) << r.text;
        continue;
      }
      EXPECT_EQ(r.status, 1) << r.text;
      bool found = false;
      // One damage can lead to several findings, so it is enough that one of them names the
      // expected problem.
      for (auto& p : r.problems) found = found || p.find(c.problem) != std::string::npos;
      EXPECT_TRUE(found) << r.text;
    }
  }
  // Version 3 files carry no directory sector count.
  CfbWriter w(512);
  build(w);
  ASSERT_EQ(w.write(dir.file("v3.cfb")), 0);
  std::string t = readText(dir.file("v3.cfb"));
  // Offset 40 is the low byte of the little-endian directory sector count, so the field now reads
  // 1.
  t[40] = 1;
  std::ofstream(dir.file("v3.cfb"), std::ios::binary) << t;
  cfbtest::CheckReport r = cfbtest::cfbcheck(dir.file("v3.cfb"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.text.find("version 3 file with a directory sector count of 1"), std::string::npos) << r.text;
}

}  // namespace
