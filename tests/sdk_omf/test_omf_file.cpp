// Files: a new file reads back whole, its container and header as readers expect them.
#include <sys/stat.h>

#include "OmfTestSupport.h"
#include "tests/support/TempHome.h"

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
    EXPECT_EQ("an older file", TempHome::readFile(path));
  }  // the session ends with the file open
  EXPECT_EQ("an older file", TempHome::readFile(path));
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
