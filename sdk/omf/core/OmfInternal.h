#pragma once
// The toolkit's inner structures: sessions with their registrations and codecs, files
// with their objects and values, media, iterators and streams, and the handles that name
// them. Shared by the files of sdk/omf; callers see only OMF.h and OMFCodec.h.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/omf/OMF.h"
#include "sdk/omf/OMFCodec.h"
#include "sdk/omf/bento/BentoFile.h"
#include "sdk/omf/bento/BentoToc.h"
#include "sdk/omf/gen/OmfModelTables.h"

namespace omfk {

// Four-character codes as numbers ('H' in the high byte).
inline uint32_t fourcc(const char* s) {
  if (!s) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(s[i] ? s[i] : ' ');
  return v;
}
std::string fourccText(uint32_t code);
bool isFourcc(const char* s);  // exactly four printable characters

enum RevBit : int { kRev1 = 1, kRev2 = 2 };

// --- Schema -------------------------------------------------------------------------------

struct ClassDef {
  uint32_t code = 0;
  uint32_t parent = 0;   // 0: a root
  bool declare = false;  // files carry a CLSD for it
  bool registered = false;
};

struct PropDef {
  int id = 0;
  std::string name;      // "OMFI:MOBJ:Slots"
  uint32_t owner = 0;    // class code; 0: any object
  int type = -1, altType = -1;
  bool optional = true;
};

struct TypeDef {
  int id;
  const char* name;  // in the revision asked
  OmfTypeKind kind;
  int size;
  bool isSigned;
};

const TypeDef* typeDef(int type, int rev);
const ClassDef* builtinClass(uint32_t code, int rev);
const PropDef* builtinProp(int id, int rev);
const PropDef* builtinPropByName(const std::string& name, int rev);
// The process-wide id of a registered (class, name): the same name gets the same id in
// every session.
int registeredPropertyId(uint32_t owner, const std::string& name);
bool isLengthFamily(int type);    // Length32, Length64 (and Long for 1.x lengths)
bool isPositionFamily(int type);  // Position32, Position64

// --- Sessions -----------------------------------------------------------------------------

struct Codec {
  omfCodecEntry_t entry = nullptr;
  void* data = nullptr;  // the block the codec keeps (its register message sets it)
  omfCodecDescription_t desc{};
  char name[128] = {0};
  omfCodecProc_t procs[kOmfCodecProcCount] = {};
};

struct File;

struct Session {
  uint32_t serial = 0;
  bool mediaInit = false;
  std::string company, product, versionText, platform;
  int32_t productID = 0;
  omfProductVersion_t version{};
  std::unordered_map<uint32_t, ClassDef> classes[2];  // registered, per revision (1.x, 2.x)
  std::unordered_map<int, PropDef> props[2];          // registered, per revision
  std::vector<uint32_t> classOrder;                   // registration order
  std::vector<std::unique_ptr<Codec>> codecs;
  std::vector<File*> files;
  std::vector<struct Iter*> iters;  // iterators of its files, freed at the session's end
  std::vector<void*> blocks;  // allocations of OmfSessionAlloc

  const ClassDef* classDef(uint32_t code, int rev) const;
  const PropDef* propDef(int id, int rev) const;
  Codec* codecById(const char* codecID);
  Codec* codecByClass(uint32_t descriptorClass, int rev);
};

// --- Values and objects ------------------------------------------------------------------

// A value on disk: segments of the file, in order.
struct DiskValue {
  std::vector<BentoSegment> segs;
  uint64_t size = 0;
};

struct Prop {
  int id;
  int type;
  std::string bytes;               // the stored bytes while the value is in memory
  std::unique_ptr<DiskValue> disk;  // set when the value lives in the file

  uint64_t size() const { return disk ? disk->size : bytes.size(); }
};

enum ObjFlags : uint32_t {
  kObjDeleted = 1,
  kObjUnwritten = 2,  // kept by the toolkit, never written (1.x data kinds)
};

struct Obj {
  uint32_t cls = 0;
  uint32_t flags = 0;
  std::vector<Prop> props;
  // A data kind's 1.x track kind (TrackType); a 1.x track's id (its label is written).
  int kind = 0;
  uint32_t trackID = 0;
  uint32_t dataKind = 0;  // a 1.x component's data kind: its object's index + 1

  Prop* find(int id) {
    for (Prop& p : props)
      if (p.id == id) return &p;
    return nullptr;
  }
};

struct Media;
struct Stream;

struct File {
  uint32_t serial = 0;
  Session* session = nullptr;
  int rev = kRev2;  // kRev1 or kRev2
  omfFileRev_t revision = kOmfRev2x;
  BentoFile bento;
  std::vector<Obj> objs;  // index 0 is the HEAD
  std::unordered_map<std::string, uint32_t> kinds;    // data kind name -> object index
  std::unordered_map<std::string, uint32_t> effects;  // effect id -> object index
  std::vector<Media*> media;
  std::vector<Stream*> streams;
  struct CmValue {
    uint32_t obj;
    int prop, type;
  };
  std::vector<CmValue> cmValues;  // the container values handed out (CMValue handles)
  uint32_t idnt = 0;
  bool failed = false;  // a write of streamed data failed

  bool v1() const { return rev == kRev1; }
  Obj* obj(uint32_t index) {
    return index < objs.size() && !(objs[index].flags & kObjDeleted) ? &objs[index] : nullptr;
  }
  // Bento id of an object and back.
  static uint32_t bentoId(uint32_t index) { return index == 0 ? 1 : 0x10000 + index - 1; }
  static bool indexOfBentoId(uint32_t id, uint32_t* index) {
    if (id == 1) return *index = 0, true;
    if (id < 0x10000) return false;
    *index = id - 0x10000 + 1;
    return true;
  }
};

// --- Media, streams, iterators ------------------------------------------------------------

struct Stream {
  uint32_t serial = 0;
  File* file = nullptr;
  uint32_t obj = 0;
  int prop = 0, type = 0;
  uint64_t position = 0;
  omfSampleFormat_t memFormat{}, fileFormat{};
  omfSwapProc_t swap = nullptr;
  int swapUnit = 0;
};

struct Media {
  uint32_t serial = 0;
  File* file = nullptr;
  Codec* codec = nullptr;
  bool writing = false;
  uint32_t masterMob = 0, fileMob = 0, descriptor = 0, data = 0;
  omfTrackID_t trackID = 0;
  omfRational_t sampleRate{0, 1};
  int32_t bitsPerSample = 0, numChannels = 0;
  int64_t sampleCount = 0;
  int64_t position = 0;
  Stream* stream = nullptr;
  void* codecState = nullptr;
};

struct Iter {
  uint32_t serial = 0;
  Session* session = nullptr;
  uint32_t fileSerial = 0;  // the file is looked up by it: it may be closed meanwhile
  File* file = nullptr;     // valid while that lookup succeeds
  uint32_t target = UINT32_MAX;
  int what = 0;
  int32_t next = 0;
  int64_t offset = 0;
};

// --- Handles ------------------------------------------------------------------------------

enum HandleKind : uint64_t {
  kHSession = 1,
  kHFile = 2,
  kHObject = 3,
  kHMedia = 4,
  kHIter = 5,
  kHStream = 6,
  kHValue = 7,
};

uint32_t newSerial();
uintptr_t makeHandle(HandleKind kind, uint32_t serial, uint32_t index = 0);

void registerSession(Session* s);
void forgetSession(Session* s);
void registerFile(File* f);
void forgetFile(File* f);
void registerMedia(Media* m);
void forgetMedia(Media* m);
void registerIter(Iter* i);
void forgetIter(Iter* i);
void registerStream(Stream* s);
void forgetStream(Stream* s);

Session* sessionOf(omfSessionHdl_t h);
File* fileOf(omfHdl_t h);
Media* mediaOf(omfMediaHdl_t h);
Iter* iterOf(omfIterHdl_t h);
Stream* streamOf(omfStream_t h);
// The object of a handle in that file: false when it is another file's, deleted or none.
bool objectOf(File* f, omfObject_t h, uint32_t* index);
omfObject_t objectHandle(File* f, uint32_t index);
inline omfHdl_t fileHandle(File* f) {
  return reinterpret_cast<omfHdl_t>(makeHandle(kHFile, f->serial));
}

// --- The clock ---------------------------------------------------------------------------

uint32_t clockSeconds();
uint32_t nextMobTick();

}  // namespace omfk
