// The MXF writer's reading forms on files of ours and of ffmpeg's
// (`-f mxf_opatom`): the inspection lists the tracks a file has that a mob
// lacks; the synchronisation re-links a composition exported with media
// on a media server (phase 10) to the files, so that the composition's
// mobs take the files' identities and names and every source reference
// still resolves; cut and damaged files end in warning 328 or a logged
// failure, never a crash.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/FcpFileInfo.h"
#include "model/FcpMediaWriterFactory.h"
#include "model/FcpReportTables.h"
#include "share/str/CStr.h"
#include "tests/cli/MxfExportSupport.h"
#include "tests/support/ModelHarness.h"
#include "writers/FcpMxfExport.h"
#include "writers/FcpWritersMediaFactory.h"

namespace {

using namespace mxftest;

// Our files of one clip: a DV picture and two channels of sound.
struct OurFiles {
  std::string picture, sound1, sound2;
  std::string check;  // mxfcheck.py of the first sound file
};

OurFiles makeOurs(TempHome& home) {
  OurFiles f;
  Exported e = exportDvClip(home, "ours");
  EXPECT_EQ(e.status, 0);
  f.picture = e.files["V01"];
  f.sound1 = e.files["A01"];
  f.sound2 = e.files["A02"];
  return f;
}

std::string ffmpegDv(TempHome& home) {
  std::string path = home.file("ffmpeg-dv.mxf");
  mustRun("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 30 -c:v dvvideo "
          "-pix_fmt yuv420p -an -f mxf_opatom " + quote(path));
  return path;
}

// A composition's master mob with only a picture slot (physical number 1),
// in an AAF file of its own.
class PictureOnlyMob {
 public:
  explicit PictureOnlyMob(const std::string& path)
      : writer(path, OptAaf | OptVideo), record("clip.mov", 30, 25, 0, 25, false, nullptr) {
    record.videoChannels = 1;
    EXPECT_EQ(writer.CreateMasterMob("Clip", nullptr, &master, false), 0);
    uintptr_t tape = 0, file = 0;
    EXPECT_EQ(writer.CreateTapeMob(1, "R7", nullptr, nullptr, &tape), 0);
    EXPECT_EQ(writer.CreateFileMob(1, "MXF", {25, 1}, &record, nullptr, &file), 0);
    FcpSourceRef ref;
    ref.slotId = 1;
    uintptr_t slot = 0;
    EXPECT_EQ(writer.CreatePulldownSourceClip(file, tape, 1, 30, &ref, {25, 1}, 0, 1, &slot), 0);
    writer.ReleaseObject(&slot);
    EXPECT_EQ(writer.AddMasterMobSlot(master, 1, {25, 1}, 1, 1, "", 30, file, {25, 1}), 0);
    EXPECT_EQ(writer.LookupSlot(master, 1, &slot), 0);
    EXPECT_EQ(writer.NameSlot(slot, 1, 1), 0);
    for (uintptr_t* h : {&slot, &tape, &file}) writer.ReleaseObject(h);
  }
  ~PictureOnlyMob() { writer.ReleaseObject(&master); }
  aaftest::TestWriter writer;
  FcpFileInfo record;
  uintptr_t master = 0;
};

// Damaged forms of a good file: cut at several places, its header broken,
// no MXF at all, empty.
std::vector<std::string> damaged(TempHome& home, const std::string& good) {
  Bytes all = readBytes(good);
  std::vector<std::pair<std::string, Bytes>> forms = {
      {"cut-header", Bytes(all.begin(), all.begin() + 40)},
      {"cut-metadata", Bytes(all.begin(), all.begin() + 2000)},
      {"cut-essence", Bytes(all.begin(), all.begin() + 0x80000 + 1000)},
      {"no-footer", Bytes(all.begin(), all.end() - 200)},
      {"empty", Bytes()},
      {"not-mxf", Bytes(5000, 0x41)},
  };
  Bytes broken = all;
  for (size_t i = 300; i < 3000; ++i) broken[i] = uint8_t(i * 37);
  forms.push_back({"broken-sets", broken});
  Bytes lengths = all;
  // Every BER length byte of the first items made huge.
  for (size_t i = 0; i + 25 < 6000; ++i)
    if (lengths[i] == 0x06 && lengths[i + 1] == 0x0e && lengths[i + 2] == 0x2b && lengths[i + 3] == 0x34)
      lengths[i + 17] = 0x7f;
  forms.push_back({"bad-lengths", lengths});
  std::vector<std::string> paths;
  for (const auto& f : forms) {
    std::string path = home.file(f.first + ".mxf");
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!f.second.empty()) std::fwrite(f.second.data(), 1, f.second.size(), out);
    std::fclose(out);
    paths.push_back(path);
  }
  return paths;
}

TEST(MxfInspection, ListsTheTracksTheFileHasAndTheMobLacks) {
  TempHome home;
  resetSettingsToDefaults();
  OurFiles ours = makeOurs(home);
  ASSERT_FALSE(ours.sound1.empty());
  PictureOnlyMob mob(home.file("composition.aaf"));
  // The first channel's file lists the record's V1, A1 and A2 (slot ids 1,
  // 2 and 3, physical numbers 1, 1 and 2); the mob has the picture.
  for (const std::string& file : {ours.sound1, ours.picture}) {
    DFile path(file.c_str(), PathKindPosix);
    CStr labels;
    { FcpMxfExport inspect(&FcpExportContext::instance(), &path, mob.master, &labels); }
    EXPECT_STREQ(labels.getString(), "A21 A32") << file;
    // Labels already listed stay once; a mob of none removes nothing.
    CStr again("A21");
    { FcpMxfExport inspect(&FcpExportContext::instance(), &path, 0, &again); }
    EXPECT_EQ(aaftest::count(std::string(" ") + again.getString() + " ", " A21 "), 1) << again.getString();
    EXPECT_EQ(std::string(again.getString()).size(), std::string("A21 V11 A32").size()) << again.getString();
  }
  // ffmpeg's files give their tracks no physical numbers: nothing to list.
  std::string theirs = ffmpegDv(home);
  DFile path(theirs.c_str(), PathKindPosix);
  CStr labels;
  { FcpMxfExport inspect(&FcpExportContext::instance(), &path, mob.master, &labels); }
  EXPECT_STREQ(labels.getString(), "");
  // Damaged files: what can be read of them is listed, nothing is lost.
  for (const std::string& bad : damaged(home, ours.sound1)) {
    DFile file(bad.c_str(), PathKindPosix);
    CStr kept("T99");
    { FcpMxfExport inspect(&FcpExportContext::instance(), &file, 0, &kept); }
    EXPECT_TRUE(std::string(kept.getString()).rfind("T99", 0) == 0) << bad << ": " << kept.getString();
  }
}

// Labels are whole words: slot 1 with physical number 11 and slot 11 with
// physical number 1 are two labels, and removing one leaves the other.
TEST(MxfInspection, LabelsAreWholeAndUnambiguous) {
  TempHome home;
  aaftest::TestWriter writer(home.file("labels.aaf"), OptAaf | OptAudio);
  FcpFileInfo record("sound.wav", 30, 25, 0, 25, false, nullptr);
  record.audioChannels = 1;
  uintptr_t master = 0, file = 0;
  ASSERT_EQ(writer.CreateMasterMob("m", nullptr, &master, false), 0);
  ASSERT_EQ(writer.CreateFileMob(2, "WAVE", {25, 1}, &record, nullptr, &file), 0);
  FcpSourceRef ref;
  uintptr_t fileSlot = 0;
  ASSERT_EQ(writer.CreatePulldownSourceClip(file, 0, 2, 30, &ref, {25, 1}, 0, 1, &fileSlot), 0);
  writer.ReleaseObject(&fileSlot);
  for (uint32_t slotId : {1u, 11u}) {
    ASSERT_EQ(writer.AddMasterMobSlot(master, 2, {25, 1}, slotId, 1, "", 30, file, {25, 1}), 0);
    uintptr_t slot = 0;
    ASSERT_EQ(writer.LookupSlot(master, slotId, &slot), 0);
    ASSERT_EQ(writer.NameSlot(slot, 2, slotId == 1 ? 11 : 1), 0);
    writer.ReleaseObject(&slot);
  }
  AafPtr<IAAFMob> mob;
  ASSERT_EQ(mob.query(FcpAafExport::fromHandle(master), IID_IAAFMob), 0);
  FcpMxfExport reader(&FcpExportContext::instance(), nullptr, int64_t(0));
  CStr labels("A111 A1.1");
  ASSERT_EQ(reader.ListTrackLabels(mob.get(), &labels, true), 0);
  EXPECT_STREQ(labels.getString(), "A111 A1.1 A1.11 A11.1");
  ASSERT_EQ(reader.ListTrackLabels(mob.get(), &labels, false), 0);
  EXPECT_STREQ(labels.getString(), "A111 A1.1");
  writer.ReleaseObject(&file);
  writer.ReleaseObject(&master);
}

class MxfSync : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettingsToDefaults();
    previous_ = FcpMediaWriterFactory::install(&FcpWritersMediaFactory::instance());
  }
  void TearDown() override {
    FcpMediaWriterFactory::install(previous_);
    FcpExportContext::instance().record.clear();
    resetSettingsToDefaults();
  }

  // Clips of 30 frames one after the other on V1, each of a record of its
  // own (file ids f1, f2 ...) whose media is the file given, all of reel R9.
  std::string sequence(const std::vector<std::string>& files) {
    std::string rate = "<rate><timebase>25</timebase><ntsc>FALSE</ntsc></rate>";
    std::string items;
    for (size_t i = 0; i < files.size(); ++i) {
      std::string id = "f" + std::to_string(i + 1), start = std::to_string(30 * i), end = std::to_string(30 * i + 30);
      items += "<clipitem id=\"c" + id + "\"><name>Shot " + id + "</name><duration>30</duration>" + rate +
               "<start>" + start + "</start><end>" + end + "</end><in>0</in><out>30</out><file id=\"" + id +
               "\"><name>" + std::filesystem::path(files[i]).filename().string() + "</name><pathurl>" +
               pathUrl(files[i]) + "</pathurl>" + rate + "<duration>30</duration><timecode>" + rate +
               "<frame>90000</frame><displayformat>NDF</displayformat><reel><name>R9</name></reel></timecode>"
               "<media><video><samplecharacteristics><width>720</width><height>576</height>"
               "</samplecharacteristics></video></media></file><sourcetrack><mediatype>video</mediatype>"
               "<trackindex>1</trackindex></sourcetrack></clipitem>";
    }
    std::string xml = home.file("sync" + std::to_string(++count_) + ".xml");
    writeText(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml version=\"5\"><sequence "
                   "id=\"s\"><name>Sync</name><duration>" + std::to_string(30 * files.size()) + "</duration>" + rate +
                       "<media><video><track>" + items + "</track></video></media></sequence></xmeml>\n");
    return xml;
  }

  // Exports the sequence with its media on a media server: the sync phase
  // runs over the files the records name.
  struct Synced {
    std::string output, dump, chains, log;
    uint32_t warnings = 0;
  };
  Synced sync(const std::string& xml) {
    const uint32_t options = OptAaf | OptVideo | OptAudio | OptAafEffects | OptVideoSync | OptAudioSync;
    Synced s;
    s.output = home.file("sync" + std::to_string(count_) + ".aaf");
    {
      ModelHarness model(xml, options);
      EXPECT_NE(model.sequence(), nullptr);
      DFile out(s.output.c_str(), PathKindPosix);
      FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), options);
      s.log = model.log();
      s.warnings = FcpExportContext::instance().record.warnings;
    }
    s.dump = aaftest::dump(s.output);
    s.chains = aaftest::run(aaftest::tool("aafcheck.py") + " chains --no-locator " + quote(s.output) + " 2>&1");
    return s;
  }

  TempHome home;

 private:
  FcpMediaWriterFactory* previous_ = nullptr;
  int count_ = 0;
};

TEST_F(MxfSync, TwoRecordsOfOneTapeTakeTheFilesIdentities) {
  OurFiles ours = makeOurs(home);
  ASSERT_FALSE(ours.picture.empty());
  std::string check = mxfCheck(ours.picture);
  std::string master = packageField(check, "material", "mobid");
  std::string fileMob = packageField(check, "file", "mobid");
  std::string tape = packageField(check, "source", "mobid");
  ASSERT_FALSE(master.empty() || fileMob.empty() || tape.empty()) << check;

  // Two records of one reel, of our picture file and of a copy of it: the
  // second finds the master and file identities taken, and the tape mob
  // they share already synchronised.
  std::string copy = home.file("copy-of-picture.mxf");
  std::filesystem::copy_file(ours.picture, copy);
  Synced s = sync(sequence({ours.picture, copy}));
  EXPECT_NE(s.log.find("   MMOB id already set\n"), std::string::npos) << s.log.substr(s.log.find("syncing") == std::string::npos ? 0 : s.log.find("syncing") - 200, 5000);
  EXPECT_NE(s.log.find("   tape SMOB id already set\n"), std::string::npos) << s.log;
  EXPECT_EQ(s.chains.find("error"), std::string::npos) << s.chains;
  EXPECT_NE(s.chains.find(" unresolved=0"), std::string::npos) << s.chains;
  std::string composed = mobWithId(s.dump, master);
  EXPECT_NE(composed.find("MasterMob"), std::string::npos) << composed;
  // Its name is the file's master mob's: the clip's of the first export.
  EXPECT_NE(composed.find("Name: \"Clip\""), std::string::npos) << composed;
  EXPECT_NE(mobWithId(s.dump, fileMob).find("SourceMob"), std::string::npos);
  std::string tapeMob = mobWithId(s.dump, tape);
  EXPECT_NE(tapeMob.find("Name: \"R7\""), std::string::npos) << tapeMob;
  EXPECT_EQ(aaftest::count(s.dump, "MobID: " + tape), 1);
}

TEST_F(MxfSync, FfmpegFilesAreSynchronisedToo) {
  std::string theirs = ffmpegDv(home);
  std::string check = mxfCheck(theirs);
  std::string master = packageField(check, "material", "mobid");
  std::string fileMob = packageField(check, "file", "mobid");
  ASSERT_FALSE(master.empty() || fileMob.empty()) << check;
  Synced s = sync(sequence({theirs}));
  EXPECT_EQ(s.chains.find("error"), std::string::npos) << s.chains;
  EXPECT_NE(mobWithId(s.dump, master).find("MasterMob"), std::string::npos) << s.dump.substr(0, 3000);
  std::string file = mobWithId(s.dump, fileMob);
  EXPECT_NE(file.find("SourceMob"), std::string::npos);
  // The picture descriptor takes the file's values: the IEC DV 625 coding.
  EXPECT_NE(file.find("Compression: 04010202-0201-0200-060e-2b3404010101"), std::string::npos) << file << s.log.substr(s.log.find("syncing media"), 2000);
  EXPECT_EQ(s.warnings & fcpWarningBit(328), 0u);
}

TEST_F(MxfSync, DamagedFilesEndInAWarningOrALoggedFailure) {
  OurFiles ours = makeOurs(home);
  ASSERT_FALSE(ours.picture.empty());
  for (const std::string& bad : damaged(home, ours.picture)) {
    SCOPED_TRACE(bad);
    FcpExportContext::instance().record.clear();
    Synced s = sync(sequence({bad}));
    bool warned = (s.warnings & fcpWarningBit(328)) != 0;
    bool logged = s.log.find("** mxf ") != std::string::npos || s.log.find("** file '") != std::string::npos;
    EXPECT_TRUE(warned || logged) << s.log.substr(s.log.find("syncing media") == std::string::npos ? 0 : s.log.find("syncing media"), 3000);
    EXPECT_EQ(s.chains.find("error"), std::string::npos) << s.chains;
  }
}

}  // namespace

// Two records of one reel share the composition's tape mob; only the file
// of one of them is there to synchronise (the other's is missing: warning
// 328), in either order. The tape mob takes the identity of the file's
// tape mob, and the file mob of the record that was not synchronised
// follows it too: every source clip still names a mob of the file.
TEST_F(MxfSync, ATapeMobSharedWithARecordLeftUnsynchronisedKeepsItsReferences) {
  OurFiles ours = makeOurs(home);
  ASSERT_FALSE(ours.picture.empty());
  std::string tape = packageField(mxfCheck(ours.picture), "source", "mobid");
  ASSERT_FALSE(tape.empty());
  std::string missing = home.file("missing.mxf");
  for (const std::vector<std::string>& files : {std::vector<std::string>{ours.picture, missing},
                                                std::vector<std::string>{missing, ours.picture}}) {
    SCOPED_TRACE(files[0]);
    Synced s = sync(sequence(files));
    EXPECT_NE(s.warnings & fcpWarningBit(328), 0u) << s.log;
    int status = -1;
    std::string bounds = aaftest::run(aaftest::tool("aafcheck.py") + " bounds " + quote(s.output) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << bounds;
    EXPECT_TRUE(aaftest::linesWith(bounds, "error: ").empty()) << bounds;
    EXPECT_NE(s.chains.find(" unresolved=0"), std::string::npos) << s.chains;
    // One tape mob of that identity, named by both records' file mobs.
    EXPECT_EQ(aaftest::count(s.dump, "MobID: " + tape), 1) << s.dump.substr(0, 2000);
    EXPECT_EQ(aaftest::count(s.dump, "SourceID: " + tape), 2) << s.dump.substr(0, 2000);
    EXPECT_NE(s.log.find("   1 mob references follow synchronised identities\n"), std::string::npos) << s.log;
  }
}

// One record of picture and two channels of sound whose file is a picture
// file only: the picture synchronises, the channels find no sound in it
// ("mxf mob query failed"). The sound file mobs share the tape mob that
// took the file's identity and follow it.
TEST_F(MxfSync, TheChannelsOfARecordFollowTheTapeMobItsPictureSynchronised) {
  OurFiles ours = makeOurs(home);
  ASSERT_FALSE(ours.picture.empty());
  std::string tape = packageField(mxfCheck(ours.picture), "source", "mobid");
  ASSERT_FALSE(tape.empty());
  std::string xml = oneClip(25, false, 30, 720, 576);
  const std::string media = "file://localhost/Volumes/Media/clip.mov";
  xml.replace(xml.find(media), media.size(), pathUrl(ours.picture));
  std::string path = home.file("picture-and-sound.xml");
  writeText(path, xml);
  Synced s = sync(path);
  EXPECT_EQ(aaftest::count(s.log, "** mxf mob query failed "), 2) << s.log;
  EXPECT_NE(s.log.find("   2 mob references follow synchronised identities\n"), std::string::npos) << s.log;
  int status = -1;
  std::string bounds = aaftest::run(aaftest::tool("aafcheck.py") + " bounds " + quote(s.output) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << bounds;
  EXPECT_TRUE(aaftest::linesWith(bounds, "error: ").empty()) << bounds;
  EXPECT_EQ(aaftest::count(s.dump, "MobID: " + tape), 1);
  EXPECT_EQ(aaftest::count(s.dump, "SourceID: " + tape), 3) << "the picture's and both channels' file mobs";
}
