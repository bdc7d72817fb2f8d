// Clips whose media lies in no file the XML locates (generators, titles,
// files known only by their name, a file without media entries, nested
// sequences replaced by dummy clips) still refer to a master-mob slot that
// shows a file mob: the walk's source clips are followed through the
// writer calls to the master-mob slot they name.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/ExportOptionWord.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"

using namespace cliptest;

namespace {

// The effect id doubles as the effect's name. Extra elements land inside the item, after the
// effect, which is where audioTrack() adds a source track to turn the item into one that plays a
// given channel.
std::string generator(const std::string& name, const std::string& effectId, const std::string& extra = "") {
  std::ostringstream s;
  s << "<generatoritem><name>" << name << "</name><duration>100000</duration>" << rate()
    << "<start>0</start><end>100</end><in>0</in><out>100</out><effect><name>" << effectId << "</name><effectid>"
    << effectId << "</effectid><effecttype>generator</effecttype></effect>" << extra << "</generatoritem>";
  return s.str();
}

std::string audioTrack(int index) {
  return "<sourcetrack><mediatype>audio</mediatype><trackindex>" + std::to_string(index) +
         "</trackindex></sourcetrack>";
}

// A clip item holding a nested sequence (one video clip of its own).
std::string nested(const std::string& name, const std::string& extra) {
  // The inner clip does have a file, so what leaves the outer clip without one is the nest itself.
  // The sequence id is built from the name: "Nest" gives "n-Nest".
  ClipSpec inner;
  inner.name = "Inner shot";
  inner.file = fileXml(FileSpec());
  std::ostringstream s;
  s << "<clipitem><name>" << name << "</name><duration>300</duration>" << rate()
    << "<start>0</start><end>100</end><in>0</in><out>100</out>" << extra << "<sequence id='n-" << name
    << "'><name>" << name << "</name><duration>300</duration>" << rate()
    << "<media><video><track>" << clipXml(inner) << "</track></video></media></sequence></clipitem>";
  return s.str();
}

// Video cases keep the default track 0; the audio case passes its channel, counted from 1.
std::string fileClip(const std::string& name, const FileSpec& file, int track = 0) {
  ClipSpec c;
  c.name = name;
  c.file = fileXml(file);
  c.audioTrack = track;
  return clipXml(c);
}

// Every source clip of the composition that names a master mob: its mob,
// data kind and slot.
struct Reference {
  // The fields stay the text captured from the log, so they compare directly with the captured
  // slot records and need no conversion.
  std::string mob;
  std::string kind;
  std::string slot;
};

struct Walk {
  // Tells a source clip that points to a master mob from one that points to some other mob, such
  // as a nested composition.
  std::set<std::string> masterMobs;
  // (mob, slot) -> (kind, file mob)
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> masterSlots;
  std::vector<Reference> references;
};

// Turns the writer's call log into lookup tables. Master mobs and their slots are gathered from
// the whole log, but source clips only between the marks of phases 11 and 12, because the phases
// before that write source clips for the media's own mobs.
Walk readWalk(const std::string& calls) {
  static const std::regex master("^CreateMasterMob .* -> (mob#\\d+)$");
  static const std::regex slot("^AddMasterMobSlot mob=(mob#\\d+) kind=(\\d) .* slot=(\\d+) fileslot=.* "
                               "filemob=(\\S+) ");
  static const std::regex clip("^CreateSourceClip kind=(\\d) .* slot=(\\d+) start=\\S+\\) target=(mob#\\d+) ");
  Walk walk;
  std::istringstream in(calls);
  std::string line;
  bool composition = false;
  std::smatch m;
  while (std::getline(in, line)) {
    if (line == "-- phase 11") composition = true;
    if (line.rfind("-- phase 12", 0) == 0) composition = false;
    // The match refers into the line, so its captures are copied into strings before the next line
    // is read over it.
    if (std::regex_search(line, m, master)) walk.masterMobs.insert(m[1]);
    // A slot named twice for the same mob keeps its last record.
    if (std::regex_search(line, m, slot)) walk.masterSlots[{m[1], m[3]}] = {m[2], m[4]};
    if (composition && std::regex_search(line, m, clip)) walk.references.push_back({m[3], m[1], m[2]});
  }
  return walk;
}

TEST(MediaWithoutFile, EverySourceClipShowsAFileMob) {
  FileSpec noMedia;  // an item whose file names neither picture nor sound
  noMedia.id = "slash", noMedia.name = "/", noMedia.pathurl = "", noMedia.video = false, noMedia.audioChannels = 0;
  FileSpec byName;  // a file known by its name only
  byName.id = "named", byName.name = "Graphic", byName.pathurl = "";
  struct Case {
    const char* what;
    std::vector<std::string> video, audio;
    uint32_t options;
    // How many source clips of the composition must end at a master mob.
    size_t references;
  } cases[] = {
      {"colour matte", {generator("Blue Matte", "Color")}, {}, ModelHarness::kAvidOptions, 1},
      {"render generator", {generator("Noise", "Noise")}, {}, ModelHarness::kAafOptions, 1},
      {"audio generator", {}, {generator("Tone", "Sine", audioTrack(2))}, ModelHarness::kAvidOptions, 1},
      {"title with its title record", {generator("Text", "Text")}, {}, ModelHarness::kAvidOptions, 1},
      {"file without media entries", {fileClip("Slash", noMedia)}, {}, ModelHarness::kAvidOptions, 1},
      {"file known by name", {fileClip("Graphic", byName)}, {fileClip("Graphic", byName, 1)},
       ModelHarness::kAvidOptions, 2},
      {"nested sound on no source track", {}, {nested("Nest", "")}, ModelHarness::kAvidOptions, 1},
      {"nested sound on source track 2", {}, {nested("Nest", audioTrack(2))}, ModelHarness::kAvidOptions, 1},
      {"nested sound in OMF", {}, {nested("Nest", "")}, ModelHarness::kOmfOptions, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The final true says that the first argument is XML text; the fixture tests pass a path and
    // leave it out.
    ModelHarness model(sequenceXml(c.video, c.audio), c.options, true);
    ASSERT_NE(model.sequence(), nullptr);
    bool omf = (c.options & OptOmf) != 0;
    std::string calls = model.walk(omf ? RecordingExport::Format::Omf : RecordingExport::Format::Aaf);
    Walk walk = readWalk(calls);
    size_t toMasters = 0;
    for (const Reference& r : walk.references) {
      // A target that no CreateMasterMob call returned is not counted.
      if (!walk.masterMobs.count(r.mob)) continue;
      ++toMasters;
      auto found = walk.masterSlots.find({r.mob, r.slot});
      if (found == walk.masterSlots.end()) {
        ADD_FAILURE() << r.mob << " has no slot " << r.slot;
        continue;
      }
      // The source clip's data kind must agree with that of the slot it names, so a sound clip
      // cannot pass by pointing to a picture slot.
      EXPECT_EQ(found->second.first, r.kind) << r.mob << " slot " << r.slot;
      // A file mob of "0" means that the slot was added without one, which is the state this test
      // rules out.
      EXPECT_NE(found->second.second, "0") << r.mob << " slot " << r.slot << "\n" << calls;
    }
    // Without this count a walk that wrote no source clips would pass, since the loop above would
    // have nothing to check.
    EXPECT_EQ(toMasters, c.references) << calls;
    // The title's own record shows the title media in the master mob's
    // second picture slot.
    if (std::string(c.what).rfind("title", 0) == 0) {
      size_t slots = 0;
      for (const auto& s : walk.masterSlots) slots += s.second.second != "0" ? 1 : 0;
      EXPECT_EQ(slots, 2u) << calls;
    }
    // The writer must hold no object that was created and then neither attached nor released.
    EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
  }
}

// The records behind those clips carry the channel their clip plays.
TEST(MediaWithoutFile, RecordsCarryTheChannelTheirClipPlays) {
  FileSpec noMedia;
  noMedia.id = "slash", noMedia.name = "/", noMedia.pathurl = "", noMedia.video = false, noMedia.audioChannels = 0;
  struct Case {
    const char* what;
    std::vector<std::string> video, audio;
    int type;
    int videoChannels, audioChannels;
    // Bit n stands for channel n, so bit 0 stays clear: channel 2 gives 0x4, channel 3 gives 0x8,
    // and a clip that names no channel counts as channel 1 and gives 0x2.
    uint32_t channelMask;
  } cases[] = {
      {"video generator", {generator("Blue Matte", "Color")}, {}, 1, 1, 0, 0},
      {"audio generator on channel 2", {}, {generator("Tone", "Sine", audioTrack(2))}, 2, 0, 2, 0x4},
      {"audio generator on no channel", {}, {generator("Tone", "Sine")}, 2, 0, 1, 0x2},
      {"video clip of a file without media", {fileClip("Slash", noMedia)}, {}, 1, 1, 0, 0},
      {"dummy of nested sound on no source track", {}, {nested("Nest", "")}, 2, 0, 1, 0x2},
      {"dummy of nested sound on source track 3", {}, {nested("Nest", audioTrack(3))}, 2, 0, 3, 0x8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelHarness model(sequenceXml(c.video, c.audio), ModelHarness::kAvidOptions, true);
    // The type is the data kind, 1 for picture and 2 for sound, and the zeros pick the first clip
    // of the first list.
    FcpBaseFileClip* clip = mediaClipAt(model.sequence(), c.type, 0, 0);
    ASSERT_NE(clip, nullptr);
    FcpFileInfo* record = clip->getFileInfo(false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->videoChannels, c.videoChannels);
    // The count reaches up to the channel played, while the mask names just that channel: a clip
    // on channel 3 has a count of 3 but a single bit set.
    EXPECT_EQ(record->audioChannels, c.audioChannels);
    EXPECT_EQ(record->channelMask, c.channelMask);
  }
}

}  // namespace
