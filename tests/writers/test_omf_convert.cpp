// The OMF media conversion of one WAV or AIFC file, for a record made by
// hand under a composition written by the OMF writer: its own mobs and the
// composition's identities, the picture track of a record with video, and
// what a conversion that cannot be made leaves: the file as it was, named
// and located as foreign media.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/FcpFileInfo.h"
#include "share/DFile.h"
#include "tests/writers/OmfWriterTestSupport.h"

namespace {

// An AAF export that makes WAV files: mob tracks 2 and up hold the sound.
const uint32_t kOptions = OptAaf | OptVideo | OptAudio | OptAafEffects | OptAudioMedia | OptAudioCreate;

class OmfConversion : public aaftest::WriterTest {
 protected:
  void SetUp() override {
    aaftest::WriterTest::SetUp();
    prefs().setAudioFormat(prefs().getFileFormat(), 1);
    FcpExportContext::instance().options = kOptions;
  }

  // A record with picture and one sound channel, its mobs in the
  // composition.
  struct Source {
    FcpFileInfo record{"clip", nullptr};
    explicit Source(omftest::TestWriter& comp, bool video) {
      record.setPath("/media/clip.mov");
      record.videoChannels = video ? 1 : 0;
      record.audioChannels = 1;
      record.setSampleSize(16);
      record.setSampleRate(48000.0f);
      record.sampleCount = 48000;
      record.setRatePair({25, 1});
      record.setDuration(25, 25);
      EXPECT_EQ(comp.CreateMasterMob("clip", nullptr, &record.masterMob, false), 0);
      EXPECT_EQ(comp.CreateTapeMob(1, "Reel", nullptr, nullptr, &record.sourceMob), 0);
      FcpSourceRef ref;
      uintptr_t slot = 0;
      for (int track : {1, 2}) {
        uint32_t kind = track == 1 ? 1 : 2;
        if (track == 1 && !video) continue;
        EXPECT_EQ(comp.CreateFileMob(kind, "", {25, 1}, &record, nullptr, &record.trackMobs[track]), 0);
        EXPECT_EQ(comp.CreatePulldownSourceClip(record.trackMobs[track], 0, kind, 25, &ref, {25, 1}, 0, 1, &slot), 0);
        EXPECT_EQ(comp.AddMasterMobSlot(record.masterMob, kind, {25, 1}, uint32_t(track), 1, "", 25,
                                        record.trackMobs[track], {25, 1}),
                  0);
      }
    }
  };

  // A second of 16-bit mono sound as ffmpeg writes it, under the media
  // writers' temporary name.
  std::string soundFile(const std::string& name) {
    std::string path = file(name);
    int status = -1;
    std::string out = omftest::run("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=1:"
                                   "sample_rate=48000 -ac 1 -c:a pcm_s16le -bitexact " + omftest::quote(path) + " 2>&1",
                                   &status);
    EXPECT_EQ(status, 0) << out;
    return path;
  }

  // The only file of the folder whose name begins with stem.
  std::string named(const std::string& stem) {
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
      std::string leaf = entry.path().filename().string();
      if (leaf.rfind(stem, 0) == 0) found = leaf;
    }
    return found;
  }
};

std::string value(const std::string& text, const std::string& key) {
  size_t at = text.find(key + "=");
  if (at == std::string::npos) return "?";
  size_t end = text.find_first_of(" \n", at);
  return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

}  // namespace

// The copy's master and file mobs under the composition's identities, a
// picture track for the record's video; the composition's own picture
// values are not at hand (its writer gives an empty record), so none are
// written into the media file.
TEST_F(OmfConversion, TheMediaFileTakesTheCompositionsMobs) {
  std::string output = file("cut.omf");
  std::string media = soundFile("clip_A01TEMP.wav");
  std::string uid, master;
  {
    omftest::TestWriter comp(output, kOptions);
    Source source(comp, true);
    TarnMobID id;
    ASSERT_EQ(comp.GetMobID(source.record.trackMobs[2], nullptr, &id), 0);
    uid = std::to_string(id.prefix()) + "." + std::to_string(id.major()) + "." + std::to_string(id.minor());
    ASSERT_EQ(comp.GetMobID(source.record.masterMob, nullptr, &id), 0);
    master = std::to_string(id.prefix()) + "." + std::to_string(id.major()) + "." + std::to_string(id.minor());
    FcpFileInfo copy(source.record, nullptr);
    DFile path(media.c_str(), PathKindPosix);
    TestLog log;
    {
      FcpOmfExport conversion(&FcpExportContext::instance(), &path, 1, &copy, 1, &comp, nullptr, &source.record);
      EXPECT_TRUE(conversion.converted) << log.text();
    }
    EXPECT_NE(log.text().find("** OOPS, OMF::GetCDCIDescriptorSettings() not implementd\n"), std::string::npos);
    EXPECT_NE(log.text().find("++ OMF adding mmob V1\n"), std::string::npos) << log.text();
    media = path.posixPath();
    ASSERT_EQ(comp.close(), 0);
  }
  EXPECT_NE(media.find("/clip.A01."), std::string::npos) << media;
  int status = -1;
  std::string mobs = omftest::check("mobs", media, &status);
  ASSERT_EQ(status, 0) << mobs;
  std::vector<std::string> masters = omftest::linesWith(mobs, "mob master ");
  ASSERT_EQ(masters.size(), 1u) << mobs;
  EXPECT_EQ(masters[0].rfind("mob master " + master + " 'clip' tracks=V1@25/1,A1@25/1", 0), 0u) << mobs;
  std::string data = omftest::check("media", media, &status);
  EXPECT_EQ(status, 0) << data;
  EXPECT_EQ(value(data, "mob"), uid) << data;
  EXPECT_EQ(value(data, "data"), "0+96044") << data;
  std::string tree = omftest::dump(media, &status);
  EXPECT_EQ(status, 0) << tree;
  // No picture values from an empty record (the codec's own defaults stay).
  for (const char* name : {"DIDD:DisplayXOffset", "DIDD:SampledXOffset", "DIDD:FrameSampleSize",
                           "CDCI:BlackReferenceLevel", "CDCI:WhiteReferenceLevel", "CDCI:ColorRange"}) {
    EXPECT_EQ(tree.find(name), std::string::npos) << name << "\n" << tree;
  }
  EXPECT_NE(tree.find("OMFI:DIDD:OffsetToRLEFrameIndexes (omfi:Long) = -1"), std::string::npos) << tree;
  std::string located = omftest::check("locators", output, &status);
  EXPECT_EQ(status, 0) << located;
  EXPECT_NE(located.find(" " + uid + " "), std::string::npos) << located;
  EXPECT_NE(located.find(":" + media.substr(media.rfind('/') + 1) + " "), std::string::npos) << located;
  EXPECT_NE(located.find(" omfi=1"), std::string::npos) << located;
}

// A file past the 4 GiB a 1.x container's offsets reach (a sparse one here),
// or a container that cannot be written: the file stays as it was, gets its
// final name, and the composition locates it as foreign media.
TEST_F(OmfConversion, WhatCannotBeConvertedIsNamedAndLocatedAsItIs) {
  struct Case {
    const char* name;
    const char* file;
    bool big;
    const char* logLine;
  } cases[] = {
      {"past 4 GiB", "big_A01TEMP.aif", true, "bytes pass the 4 GiB of an OMF 1.x container; not converted\n"},
      {"failed write", "fail_A01TEMP.wav", false, "** omf convert close failed 27\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output = file(std::string(c.name) + ".omf");
    std::string media;
    if (c.big) {
      media = file(c.file);
      std::FILE* f = std::fopen(media.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
      ASSERT_EQ(truncate(media.c_str(), 0x120000000ll), 0);
    } else {
      media = soundFile(c.file);
    }
    std::string before = c.big ? std::string() : TempHome::readFile(media);
    {
      omftest::TestWriter comp(output, kOptions);
      Source source(comp, false);
      FcpFileInfo copy(source.record, nullptr);
      DFile path(media.c_str(), PathKindPosix);
      TestLog log;
      if (!c.big) OmfTestFailWritesAfter(0);
      {
        FcpOmfExport conversion(&FcpExportContext::instance(), &path, 2, &copy, 1, &comp, nullptr, &source.record);
        EXPECT_FALSE(conversion.converted);
      }
      OmfTestFailWritesAfter(-1);
      EXPECT_NE(log.text().find(c.logLine), std::string::npos) << log.text();
      EXPECT_NE(log.text().find("** omf convert failed; '"), std::string::npos) << log.text();
      media = path.posixPath();
      ASSERT_EQ(comp.close(), 0);
    }
    EXPECT_EQ(media.find("TEMP"), std::string::npos) << media;
    EXPECT_NE(media.find(".A01."), std::string::npos) << media;
    if (!c.big) {
      EXPECT_TRUE(TempHome::readFile(media) == before) << "the file is as its writer left it";
    }
    int status = -1;
    std::string located = omftest::check("locators", output, &status);
    EXPECT_EQ(status, 0) << located;
    EXPECT_NE(located.find(":" + media.substr(media.rfind('/') + 1) + " "), std::string::npos) << located;
    EXPECT_NE(located.find(" omfi=0"), std::string::npos) << located;
    std::remove(media.c_str());
  }
}
