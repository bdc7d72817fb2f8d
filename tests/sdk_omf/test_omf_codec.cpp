// A program's codec: the messages it gets and in which order, its block handed back to its
// procedures, the defaults of the slots it leaves; streams with sample formats and swaps.
#include <cstring>
#include <string>
#include <vector>

#include "OmfTestSupport.h"
#include "tests/support/TempHome.h"

namespace {

// Messages in order of arrival, recorded by testEntry alone; noClassEntry leaves no trace here.
std::vector<int> gMessages;
// The block testEntry allocates when registered. initProc compares it with the codecData it is
// handed, which shows that the toolkit passes the same pointer on.
void* gBlock = nullptr;
int gInits = 0;

// Fills in the new descriptor. Each write runs only while rc is still zero, so the first error is
// the one returned and nothing is written after it.
omfErr_t initProc(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  ++gInits;
  EXPECT_EQ(gBlock, r->codecData);
  omfObject_t d = r->descriptor;
  const int32_t lines[2] = {0, 0};
  omfErr_t rc = OmfWriteInt32(file, d, kOmfProp_DIDD_StoredWidth, 99);
  if (!rc) rc = OmfWriteInt32(file, d, kOmfProp_DIDD_StoredHeight, 66);
  if (!rc) rc = OmfWriteInt(file, d, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, 1);
  if (!rc) rc = OmfWriteInt32Array(file, d, kOmfProp_DIDD_VideoLineMap, lines, 2);
  if (!rc) rc = OmfWriteRational(file, d, kOmfProp_DIDD_ImageAspectRatio, kOmfType_Rational, omfRational_t{16, 9});
  return rc;
}

// Answers three messages and refuses the rest with OM_ERR_INVALID_OP_CODEC.
omfErr_t testEntry(omfCodecMessage_t message, void* parameters) {
  gMessages.push_back(message);
  switch (message) {
    case kCodecMsgRegister: {
      auto* reg = static_cast<omfCodecRegister_t*>(parameters);
      gBlock = OmfSessionAlloc(reg->session, 64);
      reg->codecData = gBlock;
      // The class is registered here so that the class code given in the describe answer is known
      // to the session. It is tied to DIDD, whose properties initProc writes.
      return OmfRegisterClass(reg->session, "TSTD", kOmfClassKindObject, kOmfValid2x, "DIDD");
    }
    case kCodecMsgDescribe: {
      auto* d = static_cast<omfCodecDescription_t*>(parameters);
      std::strncpy(d->name, "Test Codec", size_t(d->nameSize));
      // Five bytes: the four letters and the terminating null.
      std::memcpy(d->classCode, "TSTD", 5);
      std::strcpy(d->codecID, "TEST");
      d->fileRevision = kOmfRev2x;
      return OM_ERR_NONE;
    }
    case kCodecMsgProcedures:
      // Only this slot is filled; the test later checks what the toolkit does for slots left
      // alone.
      static_cast<omfCodecProcTable_t*>(parameters)->procs[kCodecProcInitDescriptor] = initProc;
      return OM_ERR_NONE;
  }
  return OM_ERR_INVALID_OP_CODEC;
}

// Says yes to every message but never registers the class it names, so registration has to fail
// with OM_ERR_BAD_CLASS.
omfErr_t noClassEntry(omfCodecMessage_t message, void* parameters) {
  if (message == kCodecMsgDescribe) {
    auto* d = static_cast<omfCodecDescription_t*>(parameters);
    std::memcpy(d->classCode, "NONE", 5);
    std::strcpy(d->codecID, "NONE");
  }
  return OM_ERR_NONE;
}

}  // namespace

TEST(OmfCodec, RegisteredCodecMakesItsFileMobs) {
  TempHome home;
  OmfSession s;
  gMessages.clear();
  OMF_OK(OmfRegisterCodec(s.session, testEntry));
  // Pins the count, the order and the numeric values, so renumbering the message constants breaks
  // this check.
  EXPECT_EQ((std::vector<int>{0, 14, 21}), gMessages);
  EXPECT_EQ(OM_ERR_BAD_CLASS, OmfRegisterCodec(s.session, noClassEntry));
  omfHdl_t f;
  OMF_OK(OmfFileCreate(home.file("t.omf").c_str(), s.session, kOmfRev2x, &f));
  omfMobObj_t mob;
  // "TEST" is the codecID from testEntry's description; it picks the codec, and making the mob
  // runs initProc once.
  OMF_OK(OmfFileMobNew(f, "t", omfRational_t{25, 1}, "TEST", &mob));
  EXPECT_EQ(1, gInits);
  omfObject_t d;
  OMF_OK(OmfMobGetMediaDescription(f, mob, &d));
  char cls[5], kit[32];
  OMF_OK(OmfGetClassID(f, d, cls));
  EXPECT_STREQ("TSTD", cls);
  OMF_OK(OmfReadString(f, d, kOmfProp_MDES_KitCodecDesc, kOmfType_String, kit, sizeof kit));
  EXPECT_STREQ("Test Codec", kit);
  int32_t w = 0;
  OMF_OK(OmfReadInt32(f, d, kOmfProp_DIDD_StoredWidth, &w));
  EXPECT_EQ(99, w);
  // The slots it left answer the toolkit's defaults.
  omfMobObj_t master;
  OMF_OK(OmfMasterMobNew(f, "m", false, &master));
  omfMediaHdl_t media;
  // Slots left empty do not all fail alike: creating media and importing a descriptor report an
  // invalid operation, while the select info below succeeds with willHandle set to 1.
  EXPECT_EQ(OM_ERR_INVALID_OP_CODEC, OmfMediaCreate(f, master, 1, mob, omfRational_t{25, 1},
                                                   kToolkitCompressionDisable, 8, 1, &media));
  EXPECT_EQ(OM_ERR_INVALID_OP_CODEC, OmfMediaImportDescriptor(f, mob));
  omfCodecSelectInfo_t sel{};
  OMF_OK(OmfMediaGetSelectInfo(f, mob, &sel));
  EXPECT_EQ(1, sel.willHandle);
  // Closed before the dump, since a separate process then reads the file from disk.
  OMF_OK(OmfFileClose(f));
  ToolResult r = omfdump(home.file("t.omf"), "--no-tree");
  EXPECT_EQ(0, r.status) << r.out;
}

TEST(OmfCodec, StreamsSwapSamplesOnTheWayWithoutTouchingTheCallers) {
  TempHome home;
  OmfSession s;
  omfHdl_t f;
  OMF_OK(OmfFileCreate(home.file("t.omf").c_str(), s.session, kOmfRev2x, &f));
  omfDDefObj_t kind;
  OMF_OK(OmfDatakindLookup(f, "Int32", &kind));
  omfSegObj_t c;
  OMF_OK(OmfConstantValueNew(f, kind, 1, 0, nullptr, &c));
  omfStream_t st;
  OMF_OK(OmfStreamOpen(f, c, kOmfProp_CVAL_Value, kOmfType_DataValue, &st));
  // Both formats are 16 bits wide and differ only in byte order: native in memory, big-endian in
  // the file.
  omfSampleFormat_t mem{16, 1, 0, 0, 0, kOmfNativeByteOrder}, inFile{16, 1, 0, 0, 0, kOmfBigEndian};
  OMF_OK(OmfStreamSetFormats(st, &mem, &inFile));
  OMF_OK(OmfStreamSetSwapProc(st, OmfSwapBytes));
  const uint16_t samples[3] = {0x0102, 0x0304, 0x0506};
  OMF_OK(OmfStreamWrite(st, samples, sizeof samples));
  // The write must not swap inside the caller's buffer.
  EXPECT_EQ(0x0102, samples[0]);
  uint8_t stored[6];
  int64_t n;
  OMF_OK(OmfReadDataValue(f, c, kOmfProp_CVAL_Value, kOmfType_DataValue, 0, stored, 6, &n));
  // On a little-endian host 0x0102 lies in memory as 02 01, and the swap stores it as 01 02.
  EXPECT_EQ(0, std::memcmp(stored, "\x01\x02\x03\x04\x05\x06", 6));
  // The position counts bytes: 2 skips one sample, so the four bytes read next are 0x0304 and
  // 0x0506.
  OMF_OK(OmfStreamSeek(st, 2));
  uint16_t back[2];
  uint64_t got;
  OMF_OK(OmfStreamRead(st, back, sizeof back, &got));
  EXPECT_EQ(4u, got);
  EXPECT_EQ(0x0304, back[0]);
  // With the swap procedure gone, the stored 01 02 reads as 0x0201 on a little-endian host.
  OMF_OK(OmfStreamResetProcs(st));
  OMF_OK(OmfStreamSeek(st, 0));
  OMF_OK(OmfStreamRead(st, back, 2, &got));
  EXPECT_EQ(0x0201, back[0]) << "without the swap the stored bytes come as they are";
  uint64_t length;
  OMF_OK(OmfStreamGetLength(st, &length));
  EXPECT_EQ(6u, length);
  OMF_OK(OmfStreamClose(st));
  // Closing a stream a second time must be reported as a bad handle.
  EXPECT_EQ(OM_ERR_BAD_MDHDL, OmfStreamClose(st));
  // A 3-byte unit is swapped whole.
  uint8_t three[6] = {1, 2, 3, 4, 5, 6};
  // The arguments are the length in bytes and the unit size: 1 2 3 becomes 3 2 1, the middle byte
  // staying put.
  OmfSwapBytes(three, 6, 3);
  EXPECT_EQ(0, std::memcmp(three, "\x03\x02\x01\x06\x05\x04", 6));
  OMF_OK(OmfFileClose(f));
}
