/*
 * Gives the interfaces fixed-width integers, plain records and integer-backed enumerations to pass
 * around. Only the two identifier types carry operators; these compare raw bytes, which lets both
 * serve as keys of ordered containers. An enumeration is an integer typedef beside an unnamed enum
 * of the same width, so the compiler also accepts numbers that no enumerator names. Records that
 * hold pointers have no destructor and free nothing.
 */
#pragma once
// The value types of our AAF library: the integers, identifiers, records and
// enumerations that the IAAF* interfaces take and give. Wide texts are
// aafCharacter strings of 4-byte characters (UTF-32 on Linux), as the
// interfaces have always taken them; the stored form is UTF-16LE.

#include <cstdint>
#include <cstring>
#include <cwchar>

typedef int8_t aafInt8;
typedef int16_t aafInt16;
typedef int32_t aafInt32;
typedef int64_t aafInt64;
typedef uint8_t aafUInt8;
typedef uint16_t aafUInt16;
typedef uint32_t aafUInt32;
typedef uint64_t aafUInt64;

// Signed, because by the COM convention a failure has the top bit set and so reads as negative.
// ULONG is spelled as 32 bits since unsigned long has 64 on 64-bit Linux.
typedef int32_t HRESULT;
typedef HRESULT AAFRESULT;
typedef uint32_t ULONG;

// Lengths differ between memory and the stored form: U+1F600 is one aafCharacter on Linux but two
// UTF-16 units, four bytes, when stored.
typedef wchar_t aafCharacter;
typedef aafCharacter* aafString_t;
typedef const aafCharacter* aafCharacter_constptr;
typedef const aafCharacter* aafCWString_t;
typedef aafUInt8* aafMemPtr_t;
typedef aafUInt8* aafDataBuffer_t;
typedef const aafUInt8* aafMemConstPtr_t;

typedef aafInt64 aafLength_t;
typedef aafInt64 aafPosition_t;
typedef aafInt64 aafFrameOffset_t;
typedef aafUInt32 aafSlotID_t;
typedef aafUInt32 aafNumSlots_t;
// Only 32 bits, while aafFrameOffset_t has 64: a difference of two offsets above 2147483647 does
// not fit.
typedef aafInt32 aafFrameLength_t;
typedef aafUInt32 aafPhaseFrame_t;

// Four bytes wide, unlike bool. Any non-zero value tests as true, but a comparison with kAAFTrue
// matches 1 alone.
typedef aafInt32 aafBoolean_t;
typedef aafBoolean_t aafBool;
enum : aafInt32 { kAAFFalse = 0, kAAFTrue = 1 };

// A 16-byte identifier (a GUID, or a SMPTE label with its halves swapped).
struct aafUID_t {
  // The first three fields are native integers, so their bytes in memory follow the machine:
  // 0x0d010201 lies as 01 02 01 0d on a little-endian one.
  aafUInt32 Data1;
  aafUInt16 Data2;
  aafUInt16 Data3;
  aafUInt8 Data4[8];
};
typedef const aafUID_t& aafUID_constref;
typedef const aafUID_t* aafUID_constptr;
typedef aafUID_t IID;
typedef const IID& REFIID;
typedef aafUID_t aafArgIDType_t;
typedef const aafUID_t& aafArgIDType_constref;

inline bool operator==(const aafUID_t& a, const aafUID_t& b) {
  // Comparing bytes works because the fields fill all 16 bytes (4 + 2 + 2 + 8) and leave no
  // padding of undefined content.
  return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator!=(const aafUID_t& a, const aafUID_t& b) { return !(a == b); }
// A strict order for lookups, not a numeric one: on a little-endian machine Data1 = 0x100 (bytes
// 00 01 00 00) sorts before Data1 = 1 (bytes 01 00 00 00).
inline bool operator<(const aafUID_t& a, const aafUID_t& b) {
  return std::memcmp(&a, &b, sizeof a) < 0;
}

// A mob identity: a SMPTE basic UMID. The in-memory layout (32 bytes, no
// padding) equals the stored form on a little-endian machine.
struct aafMobID_t {
  aafUInt8 SMPTELabel[12];
  aafUInt8 length;
  aafUInt8 instanceHigh;
  aafUInt8 instanceMid;
  aafUInt8 instanceLow;
  aafUID_t material;
};
typedef const aafMobID_t& aafMobID_constref;
typedef const aafMobID_t* aafMobID_constptr;
// The comparisons below read the whole object, so padding added by a changed field could make
// equal ids differ.
static_assert(sizeof(aafMobID_t) == 32, "MobID layout");

inline bool operator==(const aafMobID_t& a, const aafMobID_t& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator!=(const aafMobID_t& a, const aafMobID_t& b) { return !(a == b); }
inline bool operator<(const aafMobID_t& a, const aafMobID_t& b) {
  return std::memcmp(&a, &b, sizeof a) < 0;
}

// Nothing here reduces the fraction or excludes a zero denominator; 50/2 and 25/1 are equal rates
// with different fields.
struct aafRational_t {
  aafInt32 numerator;
  aafInt32 denominator;
};
typedef const aafRational_t& aafRational_constref;

// Where 64-bit integers are aligned to 8 bytes, four bytes of padding precede startTime (36 to
// 40), so compare the fields, not the raw memory.
struct aafSourceRef_t {
  aafMobID_t sourceID;
  aafSlotID_t sourceSlotID;
  aafPosition_t startTime;
};

struct aafDateStruct_t {
  aafInt16 year;
  aafUInt8 month;
  aafUInt8 day;
};
struct aafTimeStruct_t {
  aafUInt8 hour;
  aafUInt8 minute;
  aafUInt8 second;
  aafUInt8 fraction;
};
struct aafTimeStamp_t {
  aafDateStruct_t date;
  aafTimeStruct_t time;
};

typedef aafUInt8 aafProductReleaseType_t;
enum : aafUInt8 {
  kAAFVersionUnknown = 0,
  kAAFVersionReleased = 1,
  kAAFVersionDebug = 2,
  kAAFVersionPatched = 3,
  kAAFVersionBeta = 4,
  kAAFPrivateBuild = 5
};

// The one-byte type brings the fields to 9 bytes, which alignment rounds up to 10; the last byte
// is padding.
struct aafProductVersion_t {
  aafUInt16 major;
  aafUInt16 minor;
  aafUInt16 tertiary;
  aafUInt16 patchLevel;
  aafProductReleaseType_t type;
};

struct aafVersionType_t {
  aafInt8 major;
  aafInt8 minor;
};

// Copying the record copies only its pointers, so the texts and the version must outlive every
// copy.
struct aafProductIdentification_t {
  aafCharacter* companyName;
  aafCharacter* productName;
  aafProductVersion_t* productVersion;
  aafCharacter* productVersionString;
  aafUID_t productID;
  aafCharacter* platform;
};
typedef const aafProductIdentification_t* aafProductIdentification_constptr;

typedef aafInt32 aafDropType_t;
enum : aafInt32 { kAAFTcNonDrop = 0, kAAFTcDrop = 1 };

// fps is a whole number, so 29.97 drop-frame is given as 30 with kAAFTcDrop. One hour is then
// 108000 - 108 = 107892 frames, against 90000 at 25 fps non-drop.
struct aafTimecode_t {
  aafFrameOffset_t startFrame;
  aafDropType_t drop;
  aafUInt16 fps;
};

typedef aafInt32 aafFadeType_t;
enum : aafInt32 { kAAFFadeNone = 0, kAAFFadeLinearAmp = 1, kAAFFadeLinearPower = 2 };

typedef aafInt32 aafFrameLayout_t;
enum : aafInt32 {
  kAAFFullFrame = 0,
  kAAFSeparateFields = 1,
  kAAFOneField = 2,
  kAAFMixedFields = 3,
  kAAFSegmentedFrame = 4
};

typedef aafInt32 aafColorSiting_t;
enum : aafInt32 {
  kAAFCoSiting = 0,
  kAAFAveraging = 1,
  kAAFThreeTap = 2,
  kAAFQuincunx = 3,
  kAAFRec601 = 4,
  // Lies far outside the run 0 to 4, so a table indexed by siting needs a range check first.
  kAAFUnknownSiting = 255
};

typedef aafInt32 aafAlphaTransparency_t;
enum : aafInt32 { kAAFMinValueTransparent = 0, kAAFMaxValueTransparent = 1 };

typedef aafInt32 aafFieldNumber_t;
enum : aafInt32 { kAAFUnspecifiedField = 0, kAAFFieldOne = 1, kAAFFieldTwo = 2 };

typedef aafInt32 aafPulldownKind_t;
enum : aafInt32 {
  kAAFTwoThreePD = 0,
  kAAFPALPD = 1,
  kAAFOneToOneNTSC = 2,
  kAAFOneToOnePAL = 3,
  kAAFVideoTapNTSC = 4,
  kAAFOneToOneHDSixty = 5,
  kAAFTwentyFourToSixtyPD = 6,
  kAAFTwoToOnePD = 7
};

typedef aafInt32 aafPulldownDir_t;
enum : aafInt32 { kAAFTapeToFilmSpeed = 0, kAAFFilmToTapeSpeed = 1 };

typedef aafInt32 aafEditHint_t;
enum : aafInt32 {
  kAAFNoEditHint = 0,
  kAAFProportional = 1,
  kAAFRelativeLeft = 2,
  kAAFRelativeRight = 3,
  kAAFRelativeFixed = 4
};

typedef aafInt32 aafCompressEnable_t;
// Enable is 0 and disable is 1, so testing the value as a boolean gives the opposite answer.
enum : aafInt32 { kAAFCompressionEnable = 0, kAAFCompressionDisable = 1 };

typedef aafInt32 aafMobKind_t;
enum : aafInt32 {
  kAAFCompMob = 0,
  kAAFMasterMob = 1,
  kAAFFileMob = 2,
  kAAFTapeMob = 3,
  kAAFFilmMob = 4,
  kAAFPrimaryMob = 5,
  kAAFAllMob = 6,
  kAAFPhysicalMob = 7
};

typedef aafInt32 aafSearchTag_t;
enum : aafInt32 {
  kAAFNoSearch = 0,
  kAAFByMobID = 1,
  kAAFByMobKind = 2,
  kAAFByName = 3,
  kAAFByClass = 4,
  kAAFByDataDef = 5,
  kAAFByMediaCrit = 6,
  kAAFByUsageCode = 7,
  kAAFByMasterMobUsageCode = 8,
  kAAFBySourceMobUsageCode = 9,
  kAAFByCompositionMobUsageCode = 10
};

typedef aafInt32 aafCriteriaType_t;
enum : aafInt32 {
  kAAFAnyRepresentation = 0,
  kAAFFastestRepresentation = 1,
  kAAFBestFidelityRepresentation = 2,
  kAAFSmallestRepresentation = 3,
  kAAFUseRepresentationProc = 4
};

// searchTag says which member of tags is in force, and must be set together with it. Nothing
// checks the pair: objClass, datadef and usageCode are all aafUID_t in the same storage, so a
// wrong tag silently reads one as another. name is a bare pointer that the caller keeps alive
// during the search.
struct aafSearchCrit_t {
  aafSearchTag_t searchTag;
  union {
    aafMobID_t mobID;
    aafMobKind_t mobKind;
    aafCharacter* name;
    aafUID_t objClass;
    aafUID_t datadef;
    aafCriteriaType_t mediaCrit;
    aafUID_t usageCode;
  } tags;
};

struct aafMediaCriteria_t {
  aafCriteriaType_t type;
  // Untyped, so the compiler cannot check what is passed; both sides must agree on what it points
  // to.
  void* proc;
};

typedef aafInt32 aafTypeCategory_t;
enum : aafInt32 {
  kAAFTypeCatUnknown = 0,
  kAAFTypeCatInt = 1,
  kAAFTypeCatCharacter = 2,
  kAAFTypeCatStrongObjRef = 3,
  kAAFTypeCatWeakObjRef = 4,
  kAAFTypeCatRename = 5,
  kAAFTypeCatEnum = 6,
  kAAFTypeCatFixedArray = 7,
  kAAFTypeCatVariableArray = 8,
  kAAFTypeCatSet = 9,
  kAAFTypeCatRecord = 10,
  kAAFTypeCatStream = 11,
  kAAFTypeCatString = 12,
  kAAFTypeCatExtEnum = 13,
  kAAFTypeCatIndirect = 14,
  kAAFTypeCatOpaque = 15,
  kAAFTypeCatEncrypted = 16
};

typedef aafUInt32 aafFileRev_t;
// The first revision is 0, so a zeroed variable reads as kAAFRev1 and not as unset.
enum : aafUInt32 { kAAFRev1 = 0, kAAFRev2 = 1 };

typedef aafInt32 aafFileExistence_t;
typedef aafInt32 aafFileAccess_t;
typedef aafInt32 aafMediaOpenMode_t;
enum : aafInt32 { kAAFMediaOpenReadOnly = 0, kAAFMediaOpenAppend = 1 };

// A rectangle of the essence format specifiers.
struct aafRect_t {
  // An offset and an extent, not two corners: xOffset 10 with xSize 100 covers columns 10 to 109.
  aafInt32 xOffset;
  aafInt32 yOffset;
  aafInt32 xSize;
  aafInt32 ySize;
};
