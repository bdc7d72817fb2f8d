// The QTMD codec: its registration (class, class dictionary chain, properties shared with
// the writer's), its messages and procedure table, the defaults of its descriptors, movie
// facts read into them, open media and its information.
#include <cstring>
#include <fstream>
#include <iterator>

#include "OmfTestSupport.h"
#include "platform/FinderInfo.h"
#include "sdk/omf/qtmd/QtmdCodec.h"
#include "tests/support/TempHome.h"

namespace {

// A small stand-in for the program's movie reader: the movie header, and per track its
// header and handler, of a QuickTime or MP4 file.
struct Box {
  // Four-character code, kept as raw bytes so that it compares directly with literals such as
  // "moov".
  std::string type;
  // Both are offsets into the whole file string, not relative to the parent. `end` is one past the
  // box, which makes it the offset of the next sibling as well.
  size_t payload, end;
};

// Parses the box header at `at`, with `end` as the limit of the enclosing box. False means there
// is no further whole box here, and that ends the callers' loops; `box` is written only on
// success.
bool nextBox(const std::string& b, size_t at, size_t end, Box* box) {
  if (at + 8 > end) return false;
  // Sizes are big-endian. Each char goes through uint8_t first, because a signed char of 0x80 or
  // more would otherwise sign-extend into the upper bits.
  uint64_t size = (uint64_t(uint8_t(b[at])) << 24) | (uint64_t(uint8_t(b[at + 1])) << 16) |
                  (uint64_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
  size_t head = 8;
  // A size of 1 says that the real size is a 64-bit number after the type, so the header grows
  // from 8 to 16 bytes.
  if (size == 1) {
    if (at + 16 > end) return false;
    size = 0;
    for (int i = 0; i < 8; ++i) size = (size << 8) | uint8_t(b[at + 8 + i]);
    head = 16;
  } else if (size == 0) {
    // A size of 0 means the box runs to the end of what encloses it.
    size = end - at;
  }
  // A box smaller than its own header is refused: with a size below the header `at` might not
  // advance, and the loops that continue at `end` rely on moving forward. A box reaching beyond
  // its parent is refused too.
  if (size < head || at + size > end) return false;
  box->type = b.substr(at + 4, 4);
  box->payload = at + head;
  box->end = at + size;
  return true;
}

// Builds the value from single bytes, so the result does not depend on the byte order of the host
// or on the alignment of `at`.
uint32_t be32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint8_t(b[at + 3]);
}

// Walks the top-level boxes to the first moov, then its children, and fills `m` on the way. The
// result is 0 once a moov was walked. A path that cannot be opened gives an empty string, hence no
// boxes and the error at the end.
int atomReader(const char* path, QtmdMovieFacts* m) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *m = QtmdMovieFacts{};
  Box top;
  for (size_t at = 0; nextBox(b, at, b.size(), &top); at = top.end) {
    // Other top-level boxes, such as the media data, are stepped over by their size alone.
    if (top.type != "moov") continue;
    Box box;
    for (size_t p = top.payload; nextBox(b, p, top.end, &box); p = box.end) {
      if (box.type == "mvhd") {
        bool v1 = b[box.payload] == 1;
        // The header starts with 4 bytes of version and flags and two times. The times take 4
        // bytes each in version 0 and 8 in version 1, which puts the time scale at 4+4+4 = 12 or
        // 4+8+8 = 20. The duration follows it and is 64 bits wide in version 1.
        m->timeScale = int32_t(be32(b, box.payload + (v1 ? 20 : 12)));
        m->duration = v1 ? (int64_t(be32(b, box.payload + 24)) << 32) | be32(b, box.payload + 28)
                         : be32(b, box.payload + 16);
      } else if (box.type == "trak") {
        Box t;
        // Starts empty for each track, so a track without a handler box counts as neither video
        // nor sound.
        std::string handler;
        for (size_t q = box.payload; nextBox(b, q, box.end, &t); q = t.end) {
          if (t.type == "tkhd") {
            bool v1 = b[t.payload] == 1;
            // Width and height are 16.16 fixed point, and the shift keeps the whole pixels:
            // 0x00A00000 gives 160. In version 1 two times and the duration are 4 bytes longer
            // each, which moves the fields by 12.
            int32_t w = int32_t(be32(b, t.payload + (v1 ? 88 : 76)) >> 16);
            int32_t h = int32_t(be32(b, t.payload + (v1 ? 92 : 80)) >> 16);
            // The movie's extent is the largest track in each direction. Tracks of size 0, as
            // sound tracks normally are, do not change it.
            m->right = std::max(m->right, w);
            m->bottom = std::max(m->bottom, h);
          } else if (t.type == "mdia") {
            Box d;
            // The handler type comes after version and flags and one more 4-byte field. Only
            // direct children of mdia are looked at: QuickTime files may hold a second hdlr
            // deeper, inside minf, that describes the data handler and would overwrite the media
            // type.
            for (size_t r = t.payload; nextBox(b, r, t.end, &d); r = d.end)
              if (d.type == "hdlr") handler = b.substr(d.payload + 8, 4);
          }
        }
        // Counted after the track's boxes are all read, so the order of tkhd and mdia does not
        // matter.
        if (handler == "vide") ++m->videoTracks;
        if (handler == "soun") ++m->soundTracks;
      }
    }
    // The first moov settles the answer; anything after it is not read.
    return 0;
  }
  return -2048;  // not a movie file
}

// What fixedReader answers for any path. A test sets it before the import that is to use it.
QtmdMovieFacts gFixed;
int fixedReader(const char*, QtmdMovieFacts* m) {
  *m = gFixed;
  return 0;
}

// Installs a movie reader for the length of a test. The setter answers the reader it replaced, and
// the destructor puts that one back even when an ASSERT leaves the test early, so the next test
// does not inherit it.
struct ReaderScope {
  explicit ReaderScope(QtmdMovieReader r) : before(qtmdSetMovieReader(r)) {}
  ~ReaderScope() { qtmdSetMovieReader(before); }
  QtmdMovieReader before;
};

// A session with the codec, and the ids its private properties have (registering them
// again answers them).
struct QtmdSession : OmfSession {
  omfProperty_t fType = 0, videoChan = 0, audioChan = 0, resolution = 0, compressMethod = 0;
  QtmdSession() {
    // The codec goes first, so that the calls below meet properties it has already declared. Their
    // types have to agree with the codec's, since a registration with another type fails.
    EXPECT_EQ(OM_ERR_NONE, OmfRegisterCodec(session, qtmdCodecEntry));
    EXPECT_EQ(OM_ERR_NONE, OmfRegisterProperty(session, kOmfValidBoth, "DIDCompressMethod", "DIDD", kOmfType_Int32,
                                               false, &compressMethod));
    EXPECT_EQ(OM_ERR_NONE, OmfRegisterProperty(session, kOmfValid2x, "fType", "QTMD", kOmfType_Int32, true, &fType));
    EXPECT_EQ(OM_ERR_NONE,
              OmfRegisterProperty(session, kOmfValid2x, "videoChan", "QTMD", kOmfType_Int32, true, &videoChan));
    EXPECT_EQ(OM_ERR_NONE,
              OmfRegisterProperty(session, kOmfValid2x, "audioChan", "QTMD", kOmfType_Int32, true, &audioChan));
    EXPECT_EQ(OM_ERR_NONE,
              OmfRegisterProperty(session, kOmfValid2x, "DIDResolutionID", "DIDD", kOmfType_Int32, true, &resolution));
  }
};

// A QTMD file mob whose locator names the movie at `moviePath`.
omfMobObj_t movieMob(omfHdl_t f, const std::string& moviePath, omfObject_t* desc) {
  // EXPECT rather than ASSERT in these helpers: a fatal assertion returns without a value and
  // compiles only in a void function.
  omfMobObj_t mob = nullptr;
  EXPECT_EQ(OM_ERR_NONE, OmfFileMobNew(f, "Video file", omfRational_t{25, 1}, "QUICKTIME", &mob));
  // The locator takes the directory as an id and the file as a bare name. A path without a slash
  // is used whole, as npos + 1 wraps to 0.
  std::string leaf = moviePath.substr(moviePath.rfind('/') + 1);
  EXPECT_EQ(OM_ERR_NONE, OmfMobAddMacLocator(f, mob, kForeignMedia, "Macintosh HD", OmfMacDirID(moviePath.c_str()),
                                            leaf.c_str()));
  EXPECT_EQ(OM_ERR_NONE, OmfMobGetMediaDescription(f, mob, desc));
  return mob;
}

int32_t readInt(omfHdl_t f, omfObject_t o, omfProperty_t p) {
  // An unlikely start value, so that a read that leaves it alone does not pass for a real 0.
  int32_t v = -999;
  EXPECT_EQ(OM_ERR_NONE, OmfReadInt32(f, o, p, &v)) << p;
  return v;
}

}  // namespace

// Registers names a second time, once in agreement and once in conflict, then looks at the class
// dictionary that a new 2.x file carries and at what a 1.x file does with the codec.
TEST(Qtmd, RegistrationDeclaresTheClassAndSharesItsPropertiesWithTheWriter) {
  TempHome home;
  QtmdSession s;
  // The writer registers the resolution id for 2.x files, the codec for both: one id.
  omfProperty_t writers = 0;
  OMF_OK(OmfRegisterProperty(s.session, kOmfValid2x, "DIDResolutionID", "DIDD", kOmfType_Int32, true, &writers));
  EXPECT_EQ(s.resolution, writers);
  omfProperty_t other;
  EXPECT_EQ(OM_ERR_REGISTRATION,
            OmfRegisterProperty(s.session, kOmfValid2x, "DIDCompressMethod", "DIDD", kOmfType_String, true, &other));
  // The same class id under another parent is a conflict, while repeating it with the parent the
  // codec gave is accepted.
  EXPECT_EQ(OM_ERR_REGISTRATION,
            OmfRegisterClass(s.session, "QTMD", kOmfClassKindObject, kOmfValid2x, "CDCI"));
  OMF_OK(OmfRegisterClass(s.session, "QTMD", kOmfClassKindObject, kOmfValid2x, "DIDD"));
  // Registering the codec again keeps the first.
  OMF_OK(OmfRegisterCodec(s.session, qtmdCodecEntry));

  std::string path = home.file("q.omf");
  omfHdl_t f;
  OMF_OK(OmfFileCreate(path.c_str(), s.session, kOmfRev2x, &f));
  // The dump reads the file from disk, so the file is closed first.
  OMF_OK(OmfFileClose(f));
  ToolResult r = omfdump(path, "--strict");
  ASSERT_EQ(0, r.status) << r.out;
  size_t didd = r.out.find("OMFI:CLSD:Class (omfi:ClassID) = DIDD");
  size_t qtmd = r.out.find("OMFI:CLSD:Class (omfi:ClassID) = QTMD");
  // Both must be found before their order is compared: npos is the largest size_t, and a missing
  // QTMD would satisfy the comparison below.
  ASSERT_NE(std::string::npos, didd) << r.out;
  ASSERT_NE(std::string::npos, qtmd) << r.out;
  EXPECT_LT(didd, qtmd) << "the stub of the built-in parent comes first";
  // The search starts at the QTMD entry, so a parent property of an earlier entry does not count.
  EXPECT_NE(std::string::npos, r.out.find("OMFI:CLSD:ParentClass", qtmd)) << r.out;

  // 1.x files do not know the class.
  omfHdl_t old;
  OMF_OK(OmfFileCreate(home.file("old.omf").c_str(), s.session, kOmfRev1x, &old));
  omfMobObj_t mob;
  EXPECT_EQ(OM_ERR_BAD_CLASS, OmfFileMobNew(old, "v", omfRational_t{25, 1}, "QUICKTIME", &mob));
  OMF_OK(OmfFileClose(old));
}

// Calls the codec's entry point directly, without a session or file, to see what each message
// answers by itself.
TEST(Qtmd, MessagesAndProcedureTable) {
  EXPECT_EQ(OM_ERR_INVALID_OP_CODEC, qtmdCodecEntry(static_cast<omfCodecMessage_t>(99), nullptr));
  EXPECT_EQ(OM_ERR_NONE, qtmdCodecEntry(kCodecMsgRegister, nullptr));

  // The name up to the caller's length, terminated inside it.
  char small[8];
  // Filled with a non-zero byte, so a terminator found afterwards was written by the call.
  std::memset(small, 'x', sizeof small);
  omfCodecDescription_t d{};
  d.name = small;
  d.nameSize = sizeof small;
  OMF_OK(qtmdCodecEntry(kCodecMsgDescribe, &d));
  // The 8-byte buffer takes seven characters and the terminator.
  EXPECT_STREQ("QuickTi", small);
  char name[128];
  d.name = name;
  d.nameSize = sizeof name;
  OMF_OK(qtmdCodecEntry(kCodecMsgDescribe, &d));
  EXPECT_STREQ("QuickTime Codec (2.0  Compatability)", name);
  EXPECT_STREQ("QTMD", d.classCode);
  EXPECT_STREQ("QTMP", d.typeCode);
  EXPECT_STREQ("QUICKTIME", d.codecID);
  EXPECT_EQ(3, d.interfaceVersion);
  EXPECT_STREQ("omfi:data:Picture", d.dataKind);
  EXPECT_EQ(2, d.fileRevision);
  EXPECT_EQ(0, d.embedsMedia);

  // Put into each slot before the codec fills the table. A slot that still holds it afterwards was
  // left alone by the codec.
  struct Sentinel {
    static omfErr_t proc(omfCodecRequest_t*, omfMediaHdl_t, omfHdl_t) { return 4242; }
  };
  omfCodecProcTable_t t;
  for (auto& p : t.procs) p = Sentinel::proc;
  OMF_OK(qtmdCodecEntry(kCodecMsgProcedures, &t));
  for (int slot : {0, 5, 14, 21}) EXPECT_EQ(&Sentinel::proc, t.procs[slot]) << "slot " << slot << " keeps the default";
  omfCodecRequest_t req{};
  // These slots answer success even without a media or file handle.
  for (int slot : {2, 6, 7, 8, 10, 11, 17, 18, 19, 20}) EXPECT_EQ(OM_ERR_NONE, t.procs[slot](&req, nullptr, nullptr));
  EXPECT_EQ(OM_ERR_INVALID_OP_CODEC, t.procs[kCodecProcPutInfo](&req, nullptr, nullptr));
  // Open media and close media need a media handle.
  EXPECT_EQ(OM_ERR_BAD_MDHDL, t.procs[kCodecProcOpen](&req, nullptr, nullptr));
  // The handle is a made-up number: close has to refuse more than just null.
  EXPECT_EQ(OM_ERR_BAD_MDHDL, t.procs[kCodecProcClose](&req, reinterpret_cast<omfMediaHdl_t>(0x1234), nullptr));
  // Every field starts at 7, so a field the procedure does not write is noticed.
  req.select = omfCodecSelectInfo_t{7, 7, 7, 7};
  OMF_OK(t.procs[kCodecProcSelectInfo](&req, nullptr, nullptr));
  EXPECT_EQ(1, req.select.willHandle);
  // One sum covers the three fields that have to be cleared; a 7 left in one of them shows.
  EXPECT_EQ(0, req.select.isNative + req.select.hwAssisted + req.select.relativeLoss);
}

// Runs the import on a real movie made by ffmpeg, which must be installed. The expected time
// values are read from the same movie, so they do not depend on the time scale ffmpeg chooses.
TEST(Qtmd, MovieOfOneVideoAndOneSoundTrack) {
  TempHome home;
  std::string movie = home.file("shot.mov");
  ToolResult made = runCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i "
                               "sine=duration=2 -c:v mjpeg -c:a pcm_s16le -shortest " + shellQuote(movie));
  ASSERT_EQ(0, made.status) << made.out;
  // Not every file system can store a Finder type. The outcome is kept, and the file type is
  // checked further down only if it was set.
  bool finder = platformSetFinderTypeCreator(movie, 0x4D6F6F56 /* MooV */, 0x54564F44) == FinderInfoDone;
  ReaderScope reader(atomReader);
  QtmdSession s;
  std::string path = home.file("q.omf");
  omfHdl_t f;
  OMF_OK(OmfFileCreate(path.c_str(), s.session, kOmfRev2x, &f));
  omfObject_t desc;
  omfMobObj_t mob = movieMob(f, movie, &desc);
  // A new descriptor's defaults.
  EXPECT_EQ(1024, readInt(f, desc, s.resolution));
  // These defaults are read before the import, which overwrites the channel counts.
  EXPECT_EQ(0, readInt(f, desc, s.videoChan));
  int64_t layout = 0;
  OMF_OK(OmfReadInt(f, desc, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, &layout));
  EXPECT_EQ(1, layout);
  char compression[16];
  OMF_OK(OmfReadString(f, desc, kOmfProp_DIDD_Compression, kOmfType_String, compression, sizeof compression));
  EXPECT_STREQ("none", compression);
  // The compression method is registered as Int32 and holds 0 for none.
  EXPECT_EQ(0, readInt(f, desc, s.compressMethod));

  // Follows the mob's locator to the movie, calls the installed reader and writes its facts into
  // the descriptor `desc` refers to.
  OMF_OK(OmfMediaImportDescriptor(f, mob));
  EXPECT_EQ(1, readInt(f, desc, s.videoChan));
  // Two audio channels are counted for a sound track, whatever the track itself holds: the tone
  // here is a single sound track.
  EXPECT_EQ(2, readInt(f, desc, s.audioChan));
  EXPECT_EQ(160, readInt(f, desc, kOmfProp_DIDD_StoredWidth));
  EXPECT_EQ(120, readInt(f, desc, kOmfProp_DIDD_DisplayHeight));
  EXPECT_EQ(0, readInt(f, desc, kOmfProp_DIDD_SampledXOffset));
  if (finder) {
    EXPECT_EQ(0x4D6F6F56, readInt(f, desc, s.fType));
  }
  QtmdMovieFacts facts;
  // The same reader, called directly, gives the numbers to compare with.
  ASSERT_EQ(0, atomReader(movie.c_str(), &facts));
  omfRational_t rate;
  OMF_OK(OmfReadRational(f, desc, kOmfProp_MDFL_SampleRate, kOmfType_Rational, &rate));
  EXPECT_EQ(facts.timeScale, rate.numerator);
  // The rate is the time scale over 100 and the length is the duration over 100. A time scale of
  // 1000 with a duration of 2000 would give 10 units a second and 20 units, still two seconds.
  EXPECT_EQ(100, rate.denominator);
  omfLength_t length;
  OMF_OK(OmfReadLength(f, desc, kOmfProp_MDFL_Length, &length));
  EXPECT_EQ(facts.duration / 100, length);

  omfDDefObj_t picture, sound, timecode;
  OMF_OK(OmfDatakindLookup(f, "Picture", &picture));
  OMF_OK(OmfDatakindLookup(f, "Sound", &sound));
  OMF_OK(OmfDatakindLookup(f, "Timecode", &timecode));
  int32_t n = -1;
  OMF_OK(OmfMediaGetNumChannels(f, mob, picture, &n));
  EXPECT_EQ(1, n);
  OMF_OK(OmfMediaGetNumChannels(f, mob, sound, &n));
  EXPECT_EQ(2, n);
  OMF_OK(OmfMediaGetNumChannels(f, mob, timecode, &n));
  // A data kind the movie does not have counts 0 channels and is no error.
  EXPECT_EQ(0, n);
  omfCodecSelectInfo_t sel{};
  OMF_OK(OmfMediaGetSelectInfo(f, mob, &sel));
  EXPECT_EQ(1, sel.willHandle);
  OMF_OK(OmfFileClose(f));
  ToolResult r = omfdump(path, "--strict --no-tree");
  EXPECT_EQ(0, r.status) << r.out;
}

// Feeds chosen facts through the import to check the arithmetic, including values a generated
// movie would hardly have.
TEST(Qtmd, MovieFactsBecomeTheDescriptor) {
  TempHome home;
  std::string movie = home.file("m.mov");
  // The content is never parsed, since fixedReader ignores the path. The file only has to exist,
  // because a locator that names no file writes nothing.
  TempHome::writeFile(movie, "movie");
  ReaderScope reader(fixedReader);
  QtmdSession s;
  omfHdl_t f;
  OMF_OK(OmfFileCreate(home.file("q.omf").c_str(), s.session, kOmfRev2x, &f));
  struct Case {
    int32_t timeScale;
    int64_t duration;
    omfLength_t length;
  };
  // The length is the duration divided by 100, rounded down but at least 1: 50 gives 0 and is
  // raised to 1, 12345 gives 123. The time scale has no part in it.
  for (const Case& c : {Case{600, 50, 1}, Case{600, 100, 1}, Case{2500, 12345, 123}, Case{90000, 180000, 1800}}) {
    // The first four numbers are the edges of a rectangle away from the origin: 1090 - 10 = 1080
    // is the height and 1940 - 20 = 1920 the width. Two video and three sound tracks follow.
    gFixed = QtmdMovieFacts{10, 20, 1090, 1940, c.timeScale, c.duration, 2, 3};
    omfObject_t desc;
    // A new mob for each case, so no value can be left over from the case before.
    omfMobObj_t mob = movieMob(f, movie, &desc);
    OMF_OK(OmfMediaImportDescriptor(f, mob));
    omfLength_t length;
    OMF_OK(OmfReadLength(f, desc, kOmfProp_MDFL_Length, &length));
    EXPECT_EQ(c.length, length) << c.duration;
    EXPECT_EQ(1080, readInt(f, desc, kOmfProp_DIDD_StoredHeight));
    EXPECT_EQ(1920, readInt(f, desc, kOmfProp_DIDD_SampledWidth));
    EXPECT_EQ(2, readInt(f, desc, s.videoChan));
    // Three sound tracks at two channels each.
    EXPECT_EQ(6, readInt(f, desc, s.audioChan));
  }
  // A locator naming no file writes nothing and still answers 0.
  omfObject_t desc;
  // gFixed still describes a movie 1080 high, so the 0 read below shows that the reader's facts
  // did not reach the descriptor.
  omfMobObj_t mob = movieMob(f, home.file("gone.mov"), &desc);
  OMF_OK(OmfMediaImportDescriptor(f, mob));
  EXPECT_EQ(0, readInt(f, desc, kOmfProp_DIDD_StoredHeight));
  OMF_OK(OmfFileClose(f));
}

// Needs no movie: the information comes from a descriptor filled by hand. Opening needs media data
// with the mob's id, which is why it is tried once before and once after that data exists.
TEST(Qtmd, OpenMediaAnswersItsInformation) {
  TempHome home;
  QtmdSession s;
  omfHdl_t f;
  OMF_OK(OmfFileCreate(home.file("q.omf").c_str(), s.session, kOmfRev2x, &f));
  omfMobObj_t mob;
  OMF_OK(OmfFileMobNew(f, "Video file", omfRational_t{25, 1}, "QUICKTIME", &mob));
  omfObject_t desc;
  OMF_OK(OmfMobGetMediaDescription(f, mob, &desc));
  OMF_OK(OmfWriteInt32(f, desc, kOmfProp_DIDD_StoredWidth, 720));
  OMF_OK(OmfWriteInt32(f, desc, kOmfProp_DIDD_StoredHeight, 486));
  OMF_OK(OmfWriteInt(f, desc, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, 2));
  omfMediaHdl_t media;
  EXPECT_EQ(OM_ERR_NO_MEDIA_DATA, OmfMediaOpen(f, mob, &media)) << "no image data yet";
  // Image data under the mob's id.
  omfObject_t data, head;
  omfUID_t id;
  OMF_OK(OmfMobGetIdentity(f, mob, &id));
  OMF_OK(OmfObjectNew(f, "IDAT", &data));
  // The media data belongs to the mob through this id alone. It also has to be listed in the head
  // object, which the append below does.
  OMF_OK(OmfWriteUID(f, data, kOmfProp_MDAT_MobID, id));
  // Arbitrary bytes: six of them are no 720 by 486 picture, and opening does not mind.
  const uint8_t frame[6] = {1, 2, 3, 4, 5, 6};
  OMF_OK(OmfWriteDataValue(f, data, kOmfProp_IDAT_ImageData, kOmfType_DataValue, 0, frame, 6));
  OMF_OK(OmfFileGetHead(f, &head));
  OMF_OK(OmfAppendObjRefArray(f, head, kOmfProp_HEAD_MediaData, data));

  OMF_OK(OmfMediaOpen(f, mob, &media));
  // Each item is an id and room for its value, and an id of 0 ends the list.
  omfInfoItem_t items[] = {{2, {}}, {3, {}}, {5, {}}, {13, {}}, {14, {}}, {7, {}}, {0, {}}};
  OMF_OK(OmfMediaGetInfo(media, kOmfInfoFrame, items));
  // Reads the i-th 32-bit word of a value. memcpy is used because a byte buffer promises no
  // alignment for int32_t.
  auto word = [](const uint8_t* v, int i) {
    int32_t x;
    std::memcpy(&x, v + 4 * i, 4);
    return x;
  };
  EXPECT_EQ(2, word(items[0].value, 0));
  EXPECT_EQ(720, word(items[1].value, 0));
  // Item 5 is a rectangle of four words: 0, 0, then the stored width and height.
  EXPECT_EQ(0, word(items[2].value, 0));
  EXPECT_EQ(0, word(items[2].value, 1));
  EXPECT_EQ(720, word(items[2].value, 2));
  EXPECT_EQ(486, word(items[2].value, 3));
  EXPECT_EQ(1, word(items[3].value, 0));
  EXPECT_EQ(0, word(items[4].value, 0));
  omfInfoItem_t unknown[] = {{99, {}}, {0, {}}};
  EXPECT_EQ(OM_ERR_INVALID_OP_CODEC, OmfMediaGetInfo(media, kOmfInfoFrame, unknown));
  // Ids are counted separately for each kind of information: 2 here is not the 2 of the frame list
  // above.
  omfDefaultItem_t defaults[] = {{1, {}}, {2, {}}, {3, {}}, {4, {}}, {0, {}}};
  OMF_OK(OmfMediaGetInfo(media, kOmfInfoDefaults, defaults));
  EXPECT_EQ(16, word(defaults[0].value, 0));
  // A rational takes two words, numerator first: 48000/1.
  EXPECT_EQ(48000, word(defaults[1].value, 0));
  EXPECT_EQ(1, word(defaults[1].value, 1));
  EXPECT_EQ(1, word(defaults[2].value, 0));
  EXPECT_EQ(2, word(defaults[3].value, 0));
  EXPECT_EQ(OM_ERR_INFO_KIND, OmfMediaGetInfo(media, static_cast<omfInfoKind_t>(7), items));
  EXPECT_EQ(OM_ERR_INFO_KIND, OmfMediaGetInfo(media, static_cast<omfInfoKind_t>(10), items));
  // Kind 5 fails with another error than 7 and 10, so callers can tell the two refusals apart.
  EXPECT_EQ(OM_ERR_INVALID_OP_CODEC, OmfMediaGetInfo(media, static_cast<omfInfoKind_t>(5), items));
  int64_t count = -1;
  OMF_OK(OmfMediaGetSampleCount(media, &count));
  // The count stays 0 although six bytes of image data are stored.
  EXPECT_EQ(0, count);
  OMF_OK(OmfMediaClose(media));
  // Closing ends the handle, and using it again has to give an error.
  EXPECT_EQ(OM_ERR_BAD_MDHDL, OmfMediaGetInfo(media, kOmfInfoFrame, items));
  OMF_OK(OmfFileClose(f));
}
