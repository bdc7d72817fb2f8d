// Files: a new file reads back whole, its container and header as readers expect them.
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "OmfTestSupport.h"
#include "tests/support/TempHome.h"

// Takes the shortest path to a complete file: a composition with one track that holds only filler.
// The strict reader must find nothing wrong, and its dump goes to the test's output.
TEST(OmfFile, EmptyCompositionFileReadsBack) {
  TempHome home;
  OmfSession s;
  std::string path = home.file("empty.omf");
  omfHdl_t file;
  OMF_OK(OmfFileCreate(path.c_str(), s.session, kOmfRev2x, &file));
  omfMobObj_t mob;
  OMF_OK(OmfCompositionMobNew(file, "Sequence 1", true, &mob));
  omfDDefObj_t sound;
  OMF_OK(OmfDatakindLookup(file, "omfi:data:Sound", &sound));
  omfSegObj_t fill;
  OMF_OK(OmfFillerNew(file, sound, 100, &fill));
  OMF_OK(OmfMobAppendTrack(file, mob, omfRational_t{25, 1}, fill, 0, 1, nullptr, nullptr));
  OMF_OK(OmfFileClose(file));
  ToolResult r = omfdump(path, "--strict");
  EXPECT_EQ(0, r.status) << r.out;
  std::printf("%s\n", r.out.c_str());
}

// Writes twice to one path that already holds a file. The first session ends without closing, and
// the old contents must survive; the second closes its file, which then takes the old one's place.
TEST(OmfFile, NothingAppearsBeforeCloseAndAnAbandonedFileLeavesNothing) {
  TempHome home;
  std::string path = home.file("out.omf");
  TempHome::writeFile(path, "an older file");
  {
    OmfSession s;
    omfHdl_t file;
    OMF_OK(OmfFileCreate(path.c_str(), s.session, kOmfRev2x, &file));
    omfMobObj_t mob;
    OMF_OK(OmfCompositionMobNew(file, "Never written", false, &mob));
    // Checked while the new file is open, so the path itself must not have been touched yet.
    EXPECT_EQ("an older file", TempHome::readFile(path));
  }  // the session ends with the file open
  EXPECT_EQ("an older file", TempHome::readFile(path));
  // -A lists hidden names too, so a leftover temporary file would show up.
  ToolResult ls = runCommand("ls -A " + shellQuote(home.path()));
  EXPECT_EQ("out.omf\n", ls.out);

  OmfSession s;
  omfHdl_t file;
  OMF_OK(OmfFileCreate(path.c_str(), s.session, kOmfRev2x, &file));
  OMF_OK(OmfFileClose(file));
  EXPECT_EQ(0, omfdump(path).status);
  EXPECT_EQ("out.omf\n", runCommand("ls -A " + shellQuote(home.path())).out);
}

TEST(OmfFile, TableOfContentsOverManyBlocks) {
  TempHome home;
  OmfSession s;
  std::string path = home.file("many.omf");
  omfHdl_t file;
  OMF_OK(OmfFileCreate(path.c_str(), s.session, kOmfRev2x, &file));
  omfMobObj_t mob;
  OMF_OK(OmfCompositionMobNew(file, "A", false, &mob));  // a name shorter than 4 bytes
  omfDDefObj_t picture;
  OMF_OK(OmfDatakindLookup(file, "Picture", &picture));
  omfSegObj_t seq;
  OMF_OK(OmfSequenceNew(file, picture, &seq));
  for (int i = 0; i < 300; ++i) {
    omfSegObj_t clip;
    // The identities are made up and name no mob in this file. Each differs in its last number, so
    // no two clips are the same.
    omfSourceRef_t src{{501, 7, uint32_t(i)}, 1, i};
    OMF_OK(OmfSourceClipNew(file, picture, 10 + i, src, &clip));
    OMF_OK(OmfSequenceAppend(file, seq, clip));
  }
  OMF_OK(OmfMobAppendTrack(file, mob, omfRational_t{24, 1}, seq, 0, 1, "V1", nullptr));
  OMF_OK(OmfFileClose(file));
  ToolResult r = omfdump(path, "--strict --no-tree");
  EXPECT_EQ(0, r.status) << r.out;
  // 300 clips of 6 values each and their names take many 1024-byte blocks.
  int blocks = 0;
  ASSERT_EQ(1, std::sscanf(r.out.substr(r.out.find("blocks=")).c_str(), "blocks=%d", &blocks)) << r.out;
  EXPECT_GT(blocks, 20);
}

// Runs twice on one path: the first round leaves two media and the file open when its session
// ends, the second closes them and its audio is decoded.
TEST(OmfFile, InterleavedMediaKeepTheirSamplesAndOpenMediaIsAbandonedWithItsFile) {
  TempHome home;
  std::string path = home.file("two.omf");
  std::vector<int16_t> a(200000), b(200000);
  for (size_t i = 0; i < a.size(); ++i) {
    // The values wrap around in 16 bits. One ramp rises and the other falls, by different steps,
    // so samples from the wrong media or the wrong place do not match.
    a[i] = int16_t(i * 3);
    b[i] = int16_t(-int(i) * 5);
  }
  for (bool close : {false, true}) {
    OmfSession s;
    omfHdl_t f;
    OMF_OK(OmfFileCreate(path.c_str(), s.session, kOmfRev2x, &f));
    omfDDefObj_t sound;
    OMF_OK(OmfDatakindLookup(f, "Sound", &sound));
    omfMobObj_t master;
    OMF_OK(OmfMasterMobNew(f, "m", false, &master));
    omfMediaHdl_t media[2];
    for (int k = 0; k < 2; ++k) {
      omfMobObj_t fm;
      omfSegObj_t clip;
      OMF_OK(OmfFileMobNew(f, "a", omfRational_t{48000, 1}, "AIFC", &fm));
      OMF_OK(OmfSourceClipNew(f, sound, 200000, omfSourceRef_t{}, &clip));
      OMF_OK(OmfMobAppendTrack(f, fm, omfRational_t{48000, 1}, clip, 0, 1, nullptr, nullptr));
      OMF_OK(OmfMediaCreate(f, master, omfTrackID_t(k + 1), fm, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16,
                            1, &media[k]));
    }
    // Blocks of both, one after the other: their data lie in the file interleaved, each
    // value in several segments.
    for (size_t at = 0; at < a.size(); at += 40000) {
      OMF_OK(OmfMediaWriteSamples(media[0], 40000, &a[at], 80000));
      OMF_OK(OmfMediaWriteSamples(media[1], 40000, &b[at], 80000));
    }
    if (!close) {
      EXPECT_FALSE(TempHome::exists(path));
      continue;  // the session ends with the media and the file open: nothing is left
    }
    // Only the first media is closed by hand; the second is left open so that closing the file has
    // to finish it.
    OMF_OK(OmfMediaClose(media[0]));
    OMF_OK(OmfFileClose(f));  // closes the other media
  }
  ToolResult r = omfdump(path, "--strict --no-tree --extract " + shellQuote(home.file("media")));
  ASSERT_EQ(0, r.status) << r.out;
  for (int k = 0; k < 2; ++k) {
    const std::vector<int16_t>& want = k == 0 ? a : b;
    // Decodes to standard output as little-endian samples, to compare with the vectors as they lie
    // in memory on a little-endian host.
    ToolResult dec = runCommand("ffmpeg -v error -i " + shellQuote(home.file("media/media-" + std::to_string(k + 1) + ".aif")) +
                                " -f s16le -");
    ASSERT_EQ(0, dec.status);
    // Must come before the memcmp, which reads as many bytes from the vector as were decoded.
    ASSERT_EQ(want.size() * 2, dec.out.size());
    EXPECT_EQ(0, std::memcmp(dec.out.data(), want.data(), dec.out.size())) << "media " << k + 1;
  }
}
