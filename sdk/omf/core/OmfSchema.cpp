// The generated model tables, indexed once: types and properties by id, classes by code,
// per revision; and the session's registered classes and properties on top of them.
#include <cstring>
#include <map>
#include <mutex>

#include "sdk/omf/core/OmfInternal.h"

namespace omfk {

namespace {

// Table slots are indexed directly by id. The constructor below drops a model row whose id falls
// outside these bounds, so they must stay above the largest id in the generated tables.
constexpr int kMaxType = 64;
constexpr int kMaxProp = 400;

// The first dimension is the revision, 0 for 1.x and 1 for 2.x. The has flags tell a filled slot
// from an unused one, and byName leads to an id, which then picks the slot in props.
struct Index {
  TypeDef types[2][kMaxType];
  bool hasType[2][kMaxType] = {};
  PropDef props[2][kMaxProp];
  bool hasProp[2][kMaxProp] = {};
  std::unordered_map<uint32_t, ClassDef> classes[2];
  std::unordered_map<std::string, int> byName[2];

  Index() {
    for (int i = 0; i < OmfModelTypeCount; ++i) {
      const OmfModelType& t = OmfModelTypes[i];
      if (t.id < 0 || t.id >= kMaxType) continue;
      for (int r = 0; r < 2; ++r) {
        const char* name = r == 0 ? t.name1 : t.name2;
        // A type without a name in a revision does not exist there, so its slot stays unset and
        // typeDef answers null.
        if (!name) continue;
        types[r][t.id] = TypeDef{t.id, name, t.kind, t.size, t.isSigned};
        hasType[r][t.id] = true;
      }
    }
    for (int i = 0; i < OmfModelClassCount; ++i) {
      const OmfModelClass& c = OmfModelClasses[i];
      // A class without a parent code gets parent 0, because fourcc turns null into 0; that marks
      // a root and ends the climbs through the parents.
      if (c.in1) classes[0][fourcc(c.code)] = ClassDef{fourcc(c.code), fourcc(c.parent1), c.declare1, false};
      if (c.in2) classes[1][fourcc(c.code)] = ClassDef{fourcc(c.code), fourcc(c.parent2), c.declare2, false};
    }
    for (int i = 0; i < OmfModelPropertyCount; ++i) {
      const OmfModelProperty& p = OmfModelProperties[i];
      if (p.id < 0 || p.id >= kMaxProp) continue;
      // Each property row fills the slot of one revision only, so an id found under 1.x says
      // nothing about 2.x.
      int r = p.revision == 1 ? 0 : 1;
      PropDef d;
      d.id = p.id;
      d.name = p.name;
      d.owner = fourcc(p.owner);
      d.type = p.type;
      d.altType = p.altType;
      d.optional = p.optional;
      // The class tag of every object, and the 1.x HEAD's byte order that WAVE and AIFC
      // data objects may carry too, belong to no one class.
      if (d.id == kOmfProp_ObjID || d.id == kOmfProp_OOBJ_ObjClass || (r == 0 && d.id == kOmfProp_ByteOrder)) {
        d.owner = 0;
      }
      props[r][p.id] = d;
      hasProp[r][p.id] = true;
      byName[r][d.name] = d.id;
    }
  }
};

// Built on the first call and constant from then on, so the pointers into it that the lookups
// below return stay valid until the process ends.
const Index& index() {
  static const Index i;
  return i;
}

}  // namespace

// The reverse of fourcc, high byte first: 0x48454144 gives "HEAD".
std::string fourccText(uint32_t code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = char(code >> (8 * (3 - i)));
  return s;
}

// A NUL within the first four characters fails the range test, so a short string is never read
// past its end.
bool isFourcc(const char* s) {
  if (!s) return false;
  for (int i = 0; i < 4; ++i)
    if (static_cast<unsigned char>(s[i]) < 0x20 || static_cast<unsigned char>(s[i]) > 0x7E) return false;
  return s[4] == 0;
}

// Null for an id out of range or absent from that revision. As in the other lookups here, a rev
// other than kRev1 means 2.x.
const TypeDef* typeDef(int type, int rev) {
  const Index& x = index();
  int r = rev == kRev1 ? 0 : 1;
  if (type < 0 || type >= kMaxType || !x.hasType[r][type]) return nullptr;
  return &x.types[r][type];
}

const ClassDef* builtinClass(uint32_t code, int rev) {
  const Index& x = index();
  auto& m = x.classes[rev == kRev1 ? 0 : 1];
  auto it = m.find(code);
  return it == m.end() ? nullptr : &it->second;
}

const PropDef* builtinProp(int id, int rev) {
  const Index& x = index();
  int r = rev == kRev1 ? 0 : 1;
  if (id < 0 || id >= kMaxProp || !x.hasProp[r][id]) return nullptr;
  return &x.props[r][id];
}

const PropDef* builtinPropByName(const std::string& name, int rev) {
  const Index& x = index();
  int r = rev == kRev1 ? 0 : 1;
  auto it = x.byName[r].find(name);
  return it == x.byName[r].end() ? nullptr : &x.props[r][it->second];
}

int registeredPropertyId(uint32_t owner, const std::string& name) {
  static std::map<std::pair<uint32_t, std::string>, int> ids;
  // Starts above kMaxProp, so a registered id can never be mistaken for a built-in one.
  static int next = 1000;
  static std::mutex lock;
  std::lock_guard<std::mutex> g(lock);
  auto key = std::make_pair(owner, name);
  auto it = ids.find(key);
  if (it != ids.end()) return it->second;
  ids[key] = next;
  return next++;
}

// getValue uses the two families to let a value stored in one width answer a request for the
// other.
bool isLengthFamily(int type) { return type == kOmfType_Length32 || type == kOmfType_Length64; }
bool isPositionFamily(int type) {
  return type == kOmfType_Position32 || type == kOmfType_Position64;
}

// Built-in classes come first, so a registration under the same code cannot replace one.
const ClassDef* Session::classDef(uint32_t code, int rev) const {
  if (const ClassDef* c = builtinClass(code, rev)) return c;
  auto& m = classes[rev == kRev1 ? 0 : 1];
  auto it = m.find(code);
  return it == m.end() ? nullptr : &it->second;
}

// The same order as classDef: the model's own definition wins over a registered one.
const PropDef* Session::propDef(int id, int rev) const {
  if (const PropDef* p = builtinProp(id, rev)) return p;
  auto& m = props[rev == kRev1 ? 0 : 1];
  auto it = m.find(id);
  return it == m.end() ? nullptr : &it->second;
}

Codec* Session::codecById(const char* codecID) {
  if (!codecID) return nullptr;
  for (auto& c : codecs)
    if (std::strcmp(c->desc.codecID, codecID) == 0) return c.get();
  return nullptr;
}

Codec* Session::codecByClass(uint32_t descriptorClass, int rev) {
  // The codec of the class itself, else of the nearest class above it.
  for (uint32_t code = descriptorClass; code;) {
    // All codecs are tried for one class before the climb to its parent, so a nearer class beats a
    // codec registered earlier for an ancestor.
    for (auto& c : codecs)
      if (fourcc(c->desc.classCode) == code) return c.get();
    const ClassDef* d = classDef(code, rev);
    code = d ? d->parent : 0;
  }
  return nullptr;
}

}  // namespace omfk
