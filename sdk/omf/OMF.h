#pragma once
// Our OMF Interchange toolkit: sessions, OMF 1.x and 2.x files in Bento containers, mobs,
// tracks, components, effects, values, attributes, locators, typed property access,
// iterators and media (OMFCodec.h). Every call returns an OMF error code (0 success, 150
// the end of an iteration); OmfGetErrorString gives its text.
//
// Handles are pointer-sized tokens, never pointers a caller may follow: a handle of a
// session that has ended, of a file that is closed, of another kind or of nothing at all
// gives a code (OM_ERR_BAD_SESSION, OM_ERR_BAD_FHDL, OM_ERR_BAD_OBJECT ...), never a crash.
// The toolkit is not thread-safe: one thread uses it at a time.
//
// Properties and types are named by the toolkit's numeric ids (gen/OmfModelIds.h names
// them: kOmfProp_MOBJ_Slots = 72, kOmfType_Int32 = 9 ...); properties a program adds are
// registered on the session (OmfRegisterProperty) and get ids of their own.

#include <cstdint>

#include "sdk/omf/gen/OmfModelIds.h"

typedef int32_t omfErr_t;

enum : omfErr_t {
  OM_ERR_NONE = 0,
  OM_ERR_BAD_SESSION = 1,       // not an open session
  OM_ERR_NULL_PARAM = 2,        // a required argument is missing
  OM_ERR_BAD_PARAM = 3,         // an argument is out of range
  OM_ERR_MEDIA_NOT_INIT = 4,    // the session's media layer is not started (omfmInit)
  OM_ERR_BAD_FHDL = 20,         // not an open file
  OM_ERR_BAD_REVISION = 21,     // a file revision the toolkit does not write
  OM_ERR_NOT_IN_REVISION = 22,  // not available in a file of this revision
  OM_ERR_NOT_OMF_FILE = 25,     // a raw file, not an OMF file
  OM_ERR_WRITE_FAILED = 27,
  OM_ERR_OPEN_FAILED = 28,      // the file cannot be created or opened
  OM_ERR_READ_FAILED = 29,
  OM_ERR_FILE_TOO_BIG = 30,     // the file would pass 4 GiB, the end of its 32-bit offsets
  OM_ERR_ARRAY_FULL = 31,       // a reference array or index holds 65535 elements already
  OM_ERR_BAD_OBJECT = 40,       // not an object of this file
  OM_ERR_WRONG_CLASS = 41,      // the object is not of the class the call needs
  OM_ERR_NO_DESCRIPTOR = 42,    // the mob has no media descriptor
  OM_ERR_TRACK_NOT_FOUND = 43,
  OM_ERR_DUPLICATE_TRACK = 44,  // the mob has a track of that id already
  OM_ERR_DEF_NOT_FOUND = 45,    // no data kind or effect definition of that name
  OM_ERR_DEF_EXISTS = 46,       // a definition of that name exists already
  OM_ERR_TRANSITION_PLACE = 47, // a transition must follow a segment
  OM_ERR_INDEX = 48,            // index out of range
  OM_ERR_CONTAINER_WRITE = 50,  // the container's own code of a failed write (CMDefineValueData);
                                // OmfDefineValueData gives it as 27
  OM_ERR_BAD_MDHDL = 52,        // not a media handle
  OM_ERR_MEDIA_OPEN = 53,       // media of that file mob is open already
  OM_ERR_CODEC_INVALID = 54,    // no codec for that codec id or descriptor
  OM_ERR_SAMPLE_BUFFER = 55,    // the buffer holds fewer bytes than the samples
  OM_ERR_MEDIA_MODE = 56,       // media opened for reading is written, or the other way
  OM_ERR_NO_MEDIA_DATA = 57,    // the file holds no media data for that file mob
  OM_ERR_INVALID_OP_CODEC = 85, // operation not valid on this codec
  OM_ERR_INFO_KIND = 87,        // the codec gives no information of that kind
  OM_ERR_NULLOBJECT = 116,      // a required object is missing
  OM_ERR_PROP_NOT_PRESENT = 118,// the object holds no value of that property
  OM_ERR_BAD_PROP = 119,        // property not known
  OM_ERR_BAD_TYPE = 120,        // type not known
  OM_ERR_BAD_CLASS = 121,       // class not known
  OM_ERR_REGISTRATION = 122,    // registered before with another type or parent
  OM_ERR_VALUE_SIZE = 123,      // the value's size does not fit its type or the buffer
  OM_ERR_VALUE_RANGE = 124,     // the value does not fit its type
  OM_ERR_NEST_LENGTH = 136,     // a nested scope's slot must be as long as the scope
  OM_ERR_NO_MORE_OBJECTS = 150, // the end of an iteration
  OM_ERR_BAD_ITHDL = 151,       // not an iterator handle
  OM_ERR_NOMEMORY = 170,
  OM_ERR_PROP_CHECK = 193,      // property not valid on this class, with this type or revision
  OM_ERR_BENTO_PROBLEM = 205,   // the container reported an error
};

// The code's text (ours); "unknown error" for a code the toolkit never gives.
const char* OmfGetErrorString(omfErr_t code);

struct omfSessionRec;
struct omfFileRec;
struct omfObjectRec;
struct omfIterRec;
typedef omfSessionRec* omfSessionHdl_t;
typedef omfFileRec* omfHdl_t;
typedef omfObjectRec* omfObject_t;
typedef omfIterRec* omfIterHdl_t;
// Names of object handles by what they hold; all are omfObject_t.
typedef omfObject_t omfMobObj_t;
typedef omfObject_t omfTrackObj_t;  // an MSLT in 2.x, a TRAK in 1.x
typedef omfObject_t omfSegObj_t;
typedef omfObject_t omfCpntObj_t;
typedef omfObject_t omfDDefObj_t;   // a data kind (in 1.x a kind that is not written)
typedef omfObject_t omfEDefObj_t;

typedef int omfProperty_t;
typedef int omfType_t;
typedef int64_t omfLength_t;
typedef int64_t omfPosition_t;
typedef uint32_t omfTrackID_t;
typedef int32_t omfArgIDType_t;

struct omfRational_t {
  int32_t numerator;
  int32_t denominator;
};

struct omfUID_t {
  int32_t prefix;
  uint32_t major;
  uint32_t minor;
};

struct omfTimeStamp_t {
  uint32_t seconds;  // since 1970-01-01
  bool isGMT;
};

struct omfVersionType_t {
  uint8_t major;
  uint8_t minor;
};

enum omfProductReleaseType_t : uint16_t {
  kVersionUnknown = 0,
  kVersionReleased = 1,
  kVersionDebug = 2,
  kVersionPatched = 3,
  kVersionBeta = 4,
  kVersionPrivateBuild = 5,
};

struct omfProductVersion_t {
  uint16_t major, minor, tertiary;
  omfProductReleaseType_t type;
  uint16_t patchLevel;
};

// Who writes: copied at OmfSessionBegin into the identification (IDNT) of every file of
// the session. Null texts are left out. The product id is also the prefix of new mob ids.
struct omfProductIdentification_t {
  const char* companyName;
  const char* productName;
  const char* productVersionString;
  int32_t productID;
  const char* platform;
  omfProductVersion_t productVersion;
};

// File revisions.
enum omfFileRev_t : int32_t {
  kOmfRev1x = 0,   // OMF 1.x in a Bento 1.0d4 container
  kOmfRevIMA = 1,  // not written
  kOmfRev2x = 2,   // OMF 2.x in a Bento 1.0d5 container
};

// Revisions a registered class or property is valid in.
enum omfValidity_t : int32_t {
  kOmfValid1x = 0,
  kOmfValid2x = 1,
  kOmfValidBoth = 2,
};

// Kinds of registered classes: 1 is a class of objects (the only kind used).
enum omfClassKind_t : int32_t {
  kOmfClassKindObject = 1,
};

// 1.x physical mob kinds (MDES MobKind).
enum omfPhysicalMobType_t : int32_t {
  kOmfPhysNull = 0,
  kOmfPhysFile = 1,
  kOmfPhysTape = 2,
  kOmfPhysFilm = 3,
  kOmfPhysNagra = 4,
};

// Whether a located file is an OMF file.
enum omfFileFormat_t : int32_t {
  kOmfiMedia = 0,    // an OMF file (also a WAV or AIFC file carrying an OMF container)
  kForeignMedia = 1, // any other file
};

enum omfInterpKind_t : int32_t {
  kConstInterp = 1,
  kLinearInterp = 2,
};

enum omfEditHint_t : int32_t {
  kNoEditHint = 0,
  kProportional = 1,
  kRelativeLeft = 2,
  kRelativeRight = 3,
  kRelativeFixed = 4,
};

enum omfAttrKind_t : int32_t {
  kOMFNullAttribute = 0,
  kOMFIntegerAttribute = 1,
  kOMFStringAttribute = 2,
  kOMFObjectAttribute = 3,
};

// The source a source clip points at: the mob's id (all zero: the original source), the
// track id in it and the start position in the clip's edit rate.
struct omfSourceRef_t {
  omfUID_t sourceID;
  omfTrackID_t sourceTrackID;
  omfPosition_t startTime;
};

// --- Session -------------------------------------------------------------------------------

omfErr_t OmfSessionBegin(const omfProductIdentification_t* ident, omfSessionHdl_t* session);
// Starts the session's media layer; needed before any media or codec call.
omfErr_t omfmInit(omfSessionHdl_t session);
// Ends the session: files still open are abandoned (a new file leaves nothing, an
// appended container is cut off again), codecs' blocks are freed, every handle of the
// session stops being valid.
omfErr_t OmfSessionEnd(omfSessionHdl_t session);

// Registers a class under a parent (a built-in or registered class) for the files of the
// session. Its objects' files carry a CLSD for it (a stub CLSD for a built-in parent).
// Registering it again with the same parent answers 0; another parent gives
// OM_ERR_REGISTRATION.
omfErr_t OmfRegisterClass(omfSessionHdl_t session, const char* classCode, omfClassKind_t kind,
                          omfValidity_t validity, const char* parentCode);
// Registers a property "OMFI:<class>:<name>" of a type on a class: its id in *prop. The
// same (class, name) again answers the same id when the type agrees (the validity widens
// to both revisions when the two differ), else OM_ERR_REGISTRATION. A name the toolkit
// knows already answers its own id under the same rule.
omfErr_t OmfRegisterProperty(omfSessionHdl_t session, omfValidity_t validity, const char* name,
                             const char* classCode, omfType_t type, bool optional,
                             omfProperty_t* prop);

// --- Files ---------------------------------------------------------------------------------

// A new file: its bytes go to a part file beside `path`, renamed over it only when
// OmfFileClose completes; a file that fails or is never closed leaves nothing there.
omfErr_t OmfFileCreate(const char* path, omfSessionHdl_t session, omfFileRev_t rev,
                       omfHdl_t* file);
// A container appended to an existing file, whose bytes stay as they are (its size is
// the "original" range CMDefineValueData may point into); a failed or abandoned file is
// cut back to its old length.
omfErr_t OmfFileCreateAlt(const char* path, omfSessionHdl_t session, omfFileRev_t rev,
                          omfHdl_t* file);
omfErr_t OmfFileGetRevision(omfHdl_t file, omfFileRev_t* rev);
// The HEAD object (1.x calls append to its indexes directly).
omfErr_t OmfFileGetHead(omfHdl_t file, omfObject_t* head);
// Writes the container's table of contents and label and commits the file. Media still
// open is closed first. The handle stops being valid whatever the result; on failure the
// file is abandoned as above.
omfErr_t OmfFileClose(omfHdl_t file);

// --- Objects and classes -------------------------------------------------------------------

// A new object of a class known to the file's revision (built in or registered).
omfErr_t OmfObjectNew(omfHdl_t file, const char* classCode, omfObject_t* obj);
// Takes the object out of the file: it is not written, its handle stops being valid, and
// references to it that remain are dropped when the file is written.
omfErr_t OmfDeleteObject(omfHdl_t file, omfObject_t obj);
// The object's class code into out (4 characters and a NUL).
omfErr_t OmfGetClassID(omfHdl_t file, omfObject_t obj, char out[5]);
// Whether the object's class is classCode or below it; the tests set *err (may be null).
bool OmfIsTypeOf(omfHdl_t file, omfObject_t obj, const char* classCode, omfErr_t* err);
bool OmfIsCompositionMob(omfHdl_t file, omfObject_t obj, omfErr_t* err);
bool OmfIsMasterMob(omfHdl_t file, omfObject_t obj, omfErr_t* err);
bool OmfIsFileMob(omfHdl_t file, omfObject_t obj, omfErr_t* err);
bool OmfIsTapeMob(omfHdl_t file, omfObject_t obj, omfErr_t* err);
bool OmfIsSequence(omfHdl_t file, omfObject_t obj, omfErr_t* err);

// --- Mobs ----------------------------------------------------------------------------------

// A primary mob is also listed in the HEAD's PrimaryMobs (2.x).
omfErr_t OmfCompositionMobNew(omfHdl_t file, const char* name, bool isPrimary, omfMobObj_t* mob);
omfErr_t OmfMasterMobNew(omfHdl_t file, const char* name, bool isPrimary, omfMobObj_t* mob);
// A source mob with a new descriptor of the class (an MDES subclass, built in or
// registered); the kind is the 1.x MobKind.
omfErr_t OmfSourceMobNew(omfHdl_t file, const char* name, const char* descriptorClass,
                         omfPhysicalMobType_t kind, omfMobObj_t* mob);
omfErr_t OmfTapeMobNew(omfHdl_t file, const char* name, omfMobObj_t* mob);
// A file mob whose descriptor the codec of codecID makes ("AIFC", "WAVE", "JPEG" or a
// registered codec's id): IsOMFI true, SampleRate = the edit rate, Length 0, the codec's
// defaults.
omfErr_t OmfFileMobNew(omfHdl_t file, const char* name, omfRational_t editRate,
                       const char* codecID, omfMobObj_t* mob);
omfErr_t OmfMobGetIdentity(omfHdl_t file, omfMobObj_t mob, omfUID_t* id);
omfErr_t OmfMobSetIdentity(omfHdl_t file, omfMobObj_t mob, omfUID_t id);
// Appends a track: an MSLT with a TRKD (2.x) or a TRAK labelled per kind (1.x). A null
// name writes none. *track may be null.
omfErr_t OmfMobAppendTrack(omfHdl_t file, omfMobObj_t mob, omfRational_t editRate,
                           omfSegObj_t segment, omfPosition_t origin, omfTrackID_t trackID,
                           const char* trackName, omfTrackObj_t* track);
// A master-mob track of the kind whose source clip plays the file mob's track
// fileTrackID from 0 for its length, at its edit rate. *track may be null.
omfErr_t OmfMasterMobAddTrack(omfHdl_t file, omfMobObj_t masterMob, omfDDefObj_t dataKind,
                              omfTrackID_t masterTrackID, const char* trackName,
                              omfMobObj_t fileMob, omfTrackID_t fileTrackID,
                              omfTrackObj_t* track);
omfErr_t OmfMobFindTrackByID(omfHdl_t file, omfMobObj_t mob, omfTrackID_t trackID,
                             omfTrackObj_t* track);
omfErr_t OmfMobGetNumTracks(omfHdl_t file, omfMobObj_t mob, int32_t* count);
// A track's edit rate, segment, origin and id; any out argument may be null.
omfErr_t OmfTrackGetInfo(omfHdl_t file, omfTrackObj_t track, omfRational_t* editRate,
                         omfSegObj_t* segment, omfPosition_t* origin, omfTrackID_t* trackID);
// The physical track number (2.x TRKD PhysicalTrack; 1.x files have none: 22).
omfErr_t OmfTrackSetPhysicalNum(omfHdl_t file, omfTrackObj_t track, uint32_t number);
omfErr_t OmfMobGetMediaDescription(omfHdl_t file, omfMobObj_t mob, omfObject_t* descriptor);
// Appends a Mac locator (volume name at most 27 bytes, folder id, leaf name) to the
// mob's descriptor and sets the descriptor's IsOMFI from the format. 1.x files store
// VRef 0 in place of the volume name.
omfErr_t OmfMobAddMacLocator(omfHdl_t file, omfMobObj_t mob, omfFileFormat_t format,
                             const char* volumeName, int32_t dirID, const char* fileName);

// The folder id of a Mac locator for a file on this system: the inode number of the
// file's folder (31 bits), 0 when it cannot be found. The toolkit remembers the folder, so
// that a locator it names can be found again in this process (OmfLocatorGetPath).
int32_t OmfMacDirID(const char* posixPath);
// The path a locator names: a Mac locator through the folders OmfMacDirID named (or its
// PathName when registered and absolute), a UNIX locator through its PathName.
omfErr_t OmfLocatorGetPath(omfHdl_t file, omfObject_t locator, char* path, int32_t size);

// --- Components ----------------------------------------------------------------------------

omfErr_t OmfSequenceNew(omfHdl_t file, omfDDefObj_t dataKind, omfSegObj_t* sequence);
// Appends a segment or a transition; the length grows by a segment's length and shrinks
// by a transition's.
omfErr_t OmfSequenceAppend(omfHdl_t file, omfSegObj_t sequence, omfCpntObj_t component);
omfErr_t OmfSequenceGetNumCpnts(omfHdl_t file, omfSegObj_t sequence, int32_t* count);
omfErr_t OmfFillerNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length,
                      omfSegObj_t* filler);
omfErr_t OmfSourceClipNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length,
                          omfSourceRef_t source, omfSegObj_t* clip);
// Any out argument may be null.
omfErr_t OmfSourceClipGetInfo(omfHdl_t file, omfSegObj_t clip, omfDDefObj_t* dataKind,
                              omfLength_t* length, omfSourceRef_t* source);
omfErr_t OmfScopeRefNew(omfHdl_t file, omfDDefObj_t dataKind, uint32_t relativeScope,
                        uint32_t relativeSlot, omfLength_t length, omfSegObj_t* ref);
omfErr_t OmfNestedScopeNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length,
                           omfSegObj_t* nest);
// Appends a slot; one whose length differs from the scope's gives OM_ERR_NEST_LENGTH and
// is not appended.
omfErr_t OmfNestedScopeAppendSlot(omfHdl_t file, omfSegObj_t nest, omfSegObj_t slot);
omfErr_t OmfNestedScopeGetNumSlots(omfHdl_t file, omfSegObj_t nest, int32_t* count);
omfErr_t OmfTransitionNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length,
                          omfPosition_t cutPoint, omfObject_t effect, omfCpntObj_t* transition);
// A component's length (a 1.x sequence's from its components) and data kind.
omfErr_t OmfCpntGetLength(omfHdl_t file, omfCpntObj_t cpnt, omfLength_t* length);
omfErr_t OmfCpntGetDatakind(omfHdl_t file, omfCpntObj_t cpnt, omfDDefObj_t* dataKind);

// Data kinds: "omfi:data:" is put before a bare name. A lookup of a kind the toolkit
// knows (the 24 of every 2.x file) adds its DDEF to the file on first use; any other
// kind must be made with OmfDatakindNew (OM_ERR_DEF_NOT_FOUND until then).
omfErr_t OmfDatakindLookup(omfHdl_t file, const char* name, omfDDefObj_t* dataKind);
omfErr_t OmfDatakindNew(omfHdl_t file, const char* name, omfDDefObj_t* dataKind);
omfErr_t OmfDatakindGetName(omfHdl_t file, omfDDefObj_t dataKind, char* name, int32_t size);

// Effects (2.x): "omfi:effect:" is put before a bare id. A lookup finds only the file's
// own definitions (OM_ERR_DEF_NOT_FOUND otherwise). bypass may be null (none written).
omfErr_t OmfEffectDefLookup(omfHdl_t file, const char* effectID, omfEDefObj_t* def);
omfErr_t OmfEffectDefNew(omfHdl_t file, const char* effectID, const char* name,
                         const char* description, const omfArgIDType_t* bypass,
                         bool isTimeWarp, omfEDefObj_t* def);
omfErr_t OmfEffectNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length,
                      omfEDefObj_t def, omfSegObj_t* effect);
// An effect slot: the argument id and its value (a segment; required).
omfErr_t OmfEffectAddSlot(omfHdl_t file, omfSegObj_t effect, omfArgIDType_t argID,
                          omfSegObj_t value);
// A constant of the kind: the value's bytes as they are to be stored.
omfErr_t OmfConstantValueNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length,
                             int64_t valueSize, const void* value, omfSegObj_t* cval);
omfErr_t OmfVaryingValueNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length,
                            omfInterpKind_t interpolation, omfSegObj_t* vval);
// A control point at a time (a fraction of the value's length); points are kept in time
// order.
omfErr_t OmfVaryingValueAddPoint(omfHdl_t file, omfSegObj_t vval, omfRational_t time,
                                 omfEditHint_t hint, omfDDefObj_t dataKind, int64_t valueSize,
                                 const void* value);

// Attributes: the list of an object follows its class (a mob's UserAttributes, a
// component's Attributes, an ATTR's own AttrRefs); the list is made on first use.
omfErr_t OmfAppendAttribute(omfHdl_t file, omfObject_t obj, omfObject_t attribute);
omfErr_t OmfAddIntAttribute(omfHdl_t file, omfObject_t obj, const char* name, int32_t value);
omfErr_t OmfAddStringAttribute(omfHdl_t file, omfObject_t obj, const char* name,
                               const char* value);
// The attribute of that whole name (OM_ERR_PROP_NOT_PRESENT when none).
omfErr_t OmfFindAttribute(omfHdl_t file, omfObject_t obj, const char* name,
                          omfObject_t* attribute);

// --- Properties ----------------------------------------------------------------------------
// A property is checked against the object's class, the file's revision and the type
// given (OM_ERR_PROP_CHECK); values are stored in the file's byte order (little-endian).
// The Length and Position families are read and written with either of their types:
// OmfWriteLength and OmfWritePosition choose the 32-bit type whenever the value fits.

bool OmfIsPropertyPresent(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type);
// The type the value is stored with.
omfErr_t OmfGetPropertyType(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t* type);
omfErr_t OmfGetValueSize(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                         int64_t* size);

// Integers, booleans and enumerations of any size; LayoutType takes and gives 1..4 (full
// frame, separate fields, single field, mixed fields) and stores 0..3.
omfErr_t OmfWriteInt(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                     int64_t value);
omfErr_t OmfReadInt(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                    int64_t* value);
omfErr_t OmfWriteInt32(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t value);
omfErr_t OmfReadInt32(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t* value);
omfErr_t OmfWriteUInt32(omfHdl_t file, omfObject_t obj, omfProperty_t prop, uint32_t value);
omfErr_t OmfReadUInt32(omfHdl_t file, omfObject_t obj, omfProperty_t prop, uint32_t* value);
omfErr_t OmfWriteInt16(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int16_t value);
omfErr_t OmfWriteUInt16(omfHdl_t file, omfObject_t obj, omfProperty_t prop, uint16_t value);
omfErr_t OmfWriteBoolean(omfHdl_t file, omfObject_t obj, omfProperty_t prop, bool value);
omfErr_t OmfReadBoolean(omfHdl_t file, omfObject_t obj, omfProperty_t prop, bool* value);
omfErr_t OmfWriteLength(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfLength_t value);
omfErr_t OmfReadLength(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfLength_t* value);
omfErr_t OmfWritePosition(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                          omfPosition_t value);
omfErr_t OmfReadPosition(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                         omfPosition_t* value);
// Rational or ExactEditRate.
omfErr_t OmfWriteRational(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                          omfRational_t value);
omfErr_t OmfReadRational(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                         omfRational_t* value);
// String or UniqueName; a read copies at most size - 1 bytes and a NUL (a longer value
// gives OM_ERR_VALUE_SIZE with the text cut there).
omfErr_t OmfWriteString(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                        const char* text);
omfErr_t OmfReadString(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                       char* text, int32_t size);
omfErr_t OmfWriteUID(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfUID_t value);
omfErr_t OmfReadUID(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfUID_t* value);
// ClassID (2.x) or ObjectTag (1.x): four characters.
omfErr_t OmfWriteClassID(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                         const char* code);
omfErr_t OmfReadClassID(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                        char out[5]);
omfErr_t OmfWriteTimeStamp(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                           omfTimeStamp_t value);
omfErr_t OmfReadTimeStamp(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                          omfTimeStamp_t* value);
omfErr_t OmfWriteVersionType(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                             omfVersionType_t value);
omfErr_t OmfReadVersionType(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                            omfVersionType_t* value);
omfErr_t OmfWriteProductVersion(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                                omfProductVersion_t value);
omfErr_t OmfReadProductVersion(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                               omfProductVersion_t* value);
// Int32Array of count values.
omfErr_t OmfWriteInt32Array(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                            const int32_t* values, int32_t count);
omfErr_t OmfReadInt32Array(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t* values,
                           int32_t maxCount, int32_t* count);

// Object references.
omfErr_t OmfWriteObjRef(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfObject_t target);
omfErr_t OmfReadObjRef(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfObject_t* target);
omfErr_t OmfAppendObjRefArray(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                              omfObject_t target);
// Elements of an ObjRefArray, a MobIndex, an Int32Array or a position array.
omfErr_t OmfGetNumElements(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t* count);
// Element `index` (from 1) of an ObjRefArray.
omfErr_t OmfReadObjRefArray(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t index,
                            omfObject_t* target);
// 1.x mob indexes (CompositionMobs, SourceMobs, MediaData): (mob id, object) entries.
omfErr_t OmfAppendMobIndex(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfUID_t id,
                           omfObject_t target);
omfErr_t OmfReadMobIndex(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t index,
                         omfUID_t* id, omfObject_t* target);

// Whole values of a type as the bytes to be stored, from an offset into the value
// (writing past its end makes it longer; references cannot be written this way). A large
// value goes straight to the file. The read gives at most size bytes from the offset.
omfErr_t OmfWriteDataValue(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                           int64_t offset, const void* data, int64_t size);
omfErr_t OmfReadDataValue(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                          int64_t offset, void* data, int64_t size, int64_t* bytesRead);

// Makes a VarLenBytes or DataValue value of the object be `size` bytes of the file from
// `offset` without copying them; the range must lie within the bytes the file had before
// OmfFileCreateAlt. Codes: 20, 25, 116, 119, 120, 193, and 205 for a container error (27
// when the container failed to write).
omfErr_t OmfDefineValueData(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                            uint64_t offset, uint64_t size);

// --- Iterators -----------------------------------------------------------------------------
// An iterator walks one object at a time; asked about another object it starts again.

omfErr_t OmfIteratorAlloc(omfHdl_t file, omfIterHdl_t* iter);
omfErr_t OmfIteratorClear(omfIterHdl_t iter);
omfErr_t OmfIteratorDispose(omfIterHdl_t iter);
// The next component and its position in the sequence (offset may be null).
omfErr_t OmfSequenceGetNextCpnt(omfIterHdl_t iter, omfSegObj_t sequence, omfPosition_t* offset,
                                omfCpntObj_t* component);
omfErr_t OmfNestedScopeGetNextSlot(omfIterHdl_t iter, omfSegObj_t nest, omfSegObj_t* slot);
omfErr_t OmfMobGetNextTrack(omfIterHdl_t iter, omfMobObj_t mob, omfTrackObj_t* track);
// The next property of the object, in the order it was first set, with its stored type.
omfErr_t OmfGetNextProperty(omfIterHdl_t iter, omfObject_t obj, omfProperty_t* prop,
                            omfType_t* type);
