// The movie-export component and its atom containers: settings built, found,
// changed and refused when damaged; exports of a movie ffmpeg made, read back
// by ffprobe, with their progress messages, a cancel, an encoder that is not
// there and the defaults without settings.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/QtAtomContainer.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtCodecNames.h"
#include "platform/media/QtMovie.h"
#include "platform/media/QtMovieExporter.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/RefusedMediaLibrary.h"
#include "tests/support/TempHome.h"

namespace {

using mediafix::MediaFixtures;

// Atoms are passed around as offsets into the container's bytes, and 0 stands for no atom. The
// test builds two branches, "vide" holding one leaf and "isiz" holding two, copies them through
// raw bytes, and then resizes a leaf in the first branch to see that the second is still found.
TEST(QtAtomContainerTest, BuildFindChangeAndReadBack) {
  QtAtomContainer c;
  QtAtomContainer::Atom video = 0, size = 0, codec = 0;
  ASSERT_EQ(c.insertChild(c.root(), qtFourCC("vide"), 1, nullptr, 0, &video), 0);
  // Only the first six of the 14 bytes are given and the rest are zero. The codec's tag sits at
  // offset 2, which is where the read below looks for it.
  const uint8_t spatial[14] = {0, 24, 'A', 'V', 'd', 'n'};
  ASSERT_EQ(c.insertChild(video, qtFourCC("sptl"), 1, spatial, sizeof spatial, &codec), 0);
  ASSERT_EQ(c.insertChild(c.root(), qtFourCC("isiz"), 1, nullptr, 0, &size), 0);
  // Numbers inside atoms are big-endian: 0x02D0 is 2 * 256 + 208 = 720, the value expected again
  // after the move further down.
  const uint8_t w[4] = {0, 0, 2, 0xD0};
  ASSERT_EQ(c.insertChild(size, qtFourCC("iwdt"), 1, w, 4, nullptr), 0);
  // The parent is looked up again rather than reused, since an atom is an offset and inserting
  // changes the bytes it points into. The second child has the same type and differs by its id, 2.
  size = c.findChildByIndex(c.root(), qtFourCC("isiz"), 1);
  ASSERT_EQ(c.insertChild(size, qtFourCC("iwdt"), 2, w, 4, nullptr), 0);

  // The bytes as the movie toolbox lays a container out, read back whole.
  QtAtomContainer back;
  // The return value is 0 when the bytes hold together as a container. The comparison after it
  // shows that nothing is reordered or normalised on the way through.
  ASSERT_EQ(QtAtomContainer::fromBytes(c.bytes().data(), c.bytes().size(), &back), 0);
  EXPECT_EQ(std::vector<uint8_t>(back.bytes()), c.bytes());
  // Twelve zero bytes come first and the root atom starts at offset 12. Its size field counts from
  // there to the end, so it is the total less 12.
  EXPECT_EQ(std::vector<uint8_t>(c.bytes().begin(), c.bytes().begin() + 12), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(qtBe32(&c.bytes()[12]), c.bytes().size() - 12);
  EXPECT_EQ(qtBe32(&c.bytes()[16]), qtFourCC("sean"));
  // The child count is a 16-bit field 14 bytes into an atom's header. It counts direct children,
  // "vide" and "isiz", and not the three leaves below them.
  EXPECT_EQ(qtBe16(&c.bytes()[12 + 14]), 2) << "the root's children";

  QtAtomContainer::Atom found = back.findChildByIndex(back.findChildByIndex(back.root(), qtFourCC("vide"), 1),
                                                      qtFourCC("sptl"), 1);
  ASSERT_NE(found, 0);
  uint8_t out[32] = {};
  size_t got = 0;
  EXPECT_EQ(back.copyAtomData(found, out, sizeof out, &got), 0);
  // The buffer is larger than the data, so the length comes from the count handed back and not
  // from the buffer's size.
  EXPECT_EQ(got, 14u);
  EXPECT_EQ(qtBe32(out + 2), qtFourCC("AVdn"));
  uint32_t id = 0;
  QtAtomContainer::Atom isiz = back.findChildByIndex(back.root(), qtFourCC("isiz"), 1);
  // The index is a position among siblings of one type, starting at 1, while the id is what was
  // given on insertion. Here they agree, and index 3 of two children gives 0.
  EXPECT_NE(back.findChildByIndex(isiz, qtFourCC("iwdt"), 2, &id), 0);
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(back.findChildByIndex(isiz, qtFourCC("iwdt"), 3), 0);
  EXPECT_EQ(back.countChildrenOfType(isiz, qtFourCC("iwdt")), 2);

  // Data that grows and shrinks moves what follows; the sizes hold.
  const uint8_t longer[40] = {1, 2, 3};
  // The leaf grows from 14 to 40 bytes, so its own size, that of "vide" and that of the root each
  // have to rise by 26, and "isiz" behind it shifts by the same amount.
  EXPECT_EQ(back.setAtomData(found, longer, sizeof longer), 0);
  EXPECT_EQ(back.dataSize(back.findChildByIndex(back.findChildByIndex(back.root(), qtFourCC("vide"), 1),
                                                qtFourCC("sptl"), 1)),
            40u);
  // The offset taken before the growth is stale by now, so the atom has to be searched for again
  // before its children are read.
  isiz = back.findChildByIndex(back.root(), qtFourCC("isiz"), 1);
  EXPECT_EQ(qtBe32(back.data(back.findChildByIndex(isiz, qtFourCC("iwdt"), 1))), 720u);
  QtAtomContainer again;
  EXPECT_EQ(QtAtomContainer::fromBytes(back.bytes().data(), back.bytes().size(), &again), 0);
  // The leaf's own start did not move when its data grew, so its old offset still serves. Parsing
  // the bytes again after the shrink to 2 bytes checks the sizes up the tree.
  EXPECT_EQ(back.setAtomData(found, spatial, 2), 0);
  EXPECT_EQ(QtAtomContainer::fromBytes(back.bytes().data(), back.bytes().size(), &again), 0);

  // A parent has no data to set, a leaf with data takes no children.
  QtAtomContainer::Atom parent = back.findChildByIndex(back.root(), qtFourCC("vide"), 1);
  EXPECT_EQ(back.setAtomData(parent, spatial, 2), -50);
  QtAtomContainer::Atom leaf = back.findChildByIndex(parent, qtFourCC("sptl"), 1);
  EXPECT_EQ(back.insertChild(leaf, qtFourCC("xxxx"), 1, nullptr, 0, nullptr), -50);
  // An offset has to be the start of an atom. One byte further on lands inside a header and is
  // refused instead of being read as one.
  EXPECT_EQ(back.setAtomData(leaf + 1, spatial, 2), -50) << "not an atom's offset";
  // A failed search gives 0, so passing its result straight on ends in -50 and not in a read of
  // the leading zero bytes.
  EXPECT_EQ(back.copyAtomData(0, out, sizeof out, &got), -50);
}

// The good container is 80 bytes: 12 zeros, the root at 12, "vide" at 32 and "sptl" at 52, each
// with a 20-byte header, then 8 bytes of data. The root's size is therefore 68. Each case changes
// one byte of a fresh copy, so a refusal can be traced to that byte alone.
TEST(QtAtomContainerTest, DamagedContainersAreRefused) {
  QtAtomContainer c;
  QtAtomContainer::Atom video = 0;
  c.insertChild(c.root(), qtFourCC("vide"), 1, nullptr, 0, &video);
  const uint8_t data[8] = {};
  c.insertChild(video, qtFourCC("sptl"), 1, data, sizeof data, nullptr);
  std::vector<uint8_t> good = c.bytes();
  QtAtomContainer out;
  // The undamaged bytes have to parse first, or the refusals below would prove nothing.
  ASSERT_EQ(QtAtomContainer::fromBytes(good.data(), good.size(), &out), 0);
  struct Damage {
    const char* what;
    size_t at;
    uint8_t value;
  };
  const Damage damages[] = {
      {"the root longer than the bytes", 15, 0xFF},
      {"a child longer than its parent", 32 + 3, 0xFF},
      {"a child count the children do not fill", 12 + 15, 3},
      {"a child shorter than a header", 52 + 3, 4},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = good;
    bad[d.at] = d.value;
    EXPECT_EQ(QtAtomContainer::fromBytes(bad.data(), bad.size(), &out), -50) << d.what;
  }
  EXPECT_EQ(QtAtomContainer::fromBytes(good.data(), good.size() - 1, &out), -50) << "cut short";
  // Twenty bytes leave 8 after the leading zeros, too few for the root's header, so the length
  // must be checked before the header's fields are read.
  EXPECT_EQ(QtAtomContainer::fromBytes(good.data(), 20, &out), -50);
}

// The name is filled in even when the result is -50: an unknown tag is given back as its four
// characters, so a caller always has something to show in these three cases.
TEST(QtCodecNamesTest, OursThenFfmpegsThenTheCode) {
  std::string name;
  EXPECT_EQ(qtCodecName(qtFourCC("AVdn"), &name), 0);
  EXPECT_EQ(name, "Avid DNxHD Codec");
  EXPECT_EQ(qtCodecName(qtFourCC("avc1"), &name), 0);
  EXPECT_EQ(name, "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10");
  EXPECT_EQ(qtCodecName(qtFourCC("zq9z"), &name), -50);
  EXPECT_EQ(name, "zq9z");
}

// Settings in the exporter's terms: the codec tag, the encoder and its
// options, a picture size.
QtAtomContainer settingsFor(const char* tag, const std::string& encoder, int width, int height) {
  QtAtomContainer c;
  QtAtomContainer::Atom video = 0, size = 0;
  c.insertChild(c.root(), qtFourCC("vide"), 1, nullptr, 0, &video);
  uint8_t spatial[14] = {};
  // Four bytes are copied without a terminating null, so the tag must have at least four
  // characters.
  std::memcpy(spatial + 2, tag, 4);
  c.insertChild(video, qtFourCC("sptl"), 1, spatial, sizeof spatial, nullptr);
  video = c.findChildByIndex(c.root(), qtFourCC("vide"), 1);
  // The text is stored with its length and without a terminating null, so a reader has to go by
  // the atom's data size.
  c.insertChild(video, qtFourCC("VTen"), 1, reinterpret_cast<const uint8_t*>(encoder.data()), encoder.size(), nullptr);
  if (width) {
    c.insertChild(c.root(), qtFourCC("isiz"), 1, nullptr, 0, &size);
    uint8_t v[4];
    qtPutBe32(v, static_cast<uint32_t>(width));
    c.insertChild(size, qtFourCC("iwdt"), 1, v, 4, nullptr);
    // As with "vide" above, the parent is searched for again after an insertion before it takes
    // another child.
    size = c.findChildByIndex(c.root(), qtFourCC("isiz"), 1);
    qtPutBe32(v, static_cast<uint32_t>(height));
    c.insertChild(size, qtFourCC("ihgt"), 1, v, 4, nullptr);
  }
  return c;
}

// One entry is added to both lists per call, so the same index in each belongs to the same
// message.
struct Progress {
  std::vector<int> messages;
  std::vector<int32_t> fractions;
  int cancelAfter = -1;  // updates answered 0 before a cancel
};

// The reference is the Progress given to setProgressProc and has to outlive the export. A nonzero
// answer asks for the cancel.
int16_t recordProgress(const QtMovie*, int16_t message, int16_t, int32_t percent, void* reference) {
  Progress* p = static_cast<Progress*>(reference);
  p->messages.push_back(message);
  p->fractions.push_back(percent);
  // The opening message is in the list too, hence the 1 taken off. With cancelAfter 3, the fourth
  // update makes the list 5 long, 4 > 3 holds and -1 is returned. The closing message is not an
  // update and gets 0.
  if (message == qtMovieProgressUpdatePercent && p->cancelAfter >= 0 &&
      static_cast<int>(p->messages.size()) - 1 > p->cancelAfter) {
    return -1;
  }
  return 0;
}

// Each test gets its own home folder and a fresh ten-frame ProRes movie of 320x240. An export
// leaves its file name, failure text and frame count in the fixture, where the next export
// overwrites them.
class MovieExport : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = fixtures_.ffmpegVideo("source.mov", "testsrc=size=320x240:rate=25", 10, "-c:v prores_ks");
    ASSERT_FALSE(source_.empty());
    ASSERT_EQ(QtMovie::open(source_.c_str(), &movie_), 0);
    track_ = movie_->indTrackOfType(1, qtFourCC("vide"));
    ASSERT_TRUE(track_);
  }
  // Exports the movie's whole track with the settings (none when null)
  // into a new file: the export's result.
  int32_t exportAll(const QtAtomContainer* settings, Progress* progress = nullptr) {
    std::unique_ptr<QtMovieExporter> exporter;
    EXPECT_EQ(QtMovieExporter::open(qtFourCC("spit"), qtFourCC("MooV"), qtFourCC("appl"), &exporter), 0);
    if (settings) exporter->setSettingsFromAtomContainer(*settings);
    if (progress) exporter->setProgressProc(recordProgress, progress);
    // Each export gets a new name, since O_EXCL refuses a file that exists. Several exports in one
    // test thus never share a file.
    out_ = home_.file("out" + std::to_string(++made_) + ".mov");
    int fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0);
    int32_t err = exporter->exportTrackRange(*movie_, track_, 0, static_cast<double>(movie_->duration()), fd);
    ::close(fd);
    // The exporter is destroyed on return, so its text and count are copied out first. They are
    // taken after failures as well, which the tests of errors rely on.
    failure_ = exporter->failureText();
    written_ = exporter->framesWritten();
    return err;
  }
  std::map<std::string, std::string> probe() {
    return mediafix::ffprobeFlat(out_, "-count_packets -show_entries stream=codec_name,codec_tag_string,width,height,"
                                       "nb_read_packets");
  }

  // The order matters: members are built from top to bottom, and the fixtures take their path from
  // the home folder.
  TempHome home_;
  MediaFixtures fixtures_{home_.path()};
  std::string source_, out_, failure_;
  std::unique_ptr<QtMovie> movie_;
  // Points into the movie above, which owns the track.
  const QtTrack* track_ = nullptr;
  int made_ = 0;
  int64_t written_ = 0;
};

// Opening with another output type gives -2003 and leaves the pointer empty.
TEST_F(MovieExport, ComponentIsTheMovieExporterOnly) {
  std::unique_ptr<QtMovieExporter> exporter;
  EXPECT_EQ(QtMovieExporter::open(qtFourCC("spit"), qtFourCC("WAVE"), qtFourCC("appl"), &exporter), -2003);
  EXPECT_FALSE(exporter);
}

TEST_F(MovieExport, MissingMediaLibraryEndsTheExportNamingIt) {
  // FFmpeg's libraries are loaded on the first export: one that is not
  // there ends it with the exporter's error and its name, writes nothing,
  // and codec names fall back to their codes.
  QtAtomContainer settings = settingsFor("AVdn", "dnxhd pix_fmt=yuv422p b=120000000", 1280, 720);
  for (const std::string& soname : mediafix::ffmpegSonames()) {
    SCOPED_TRACE(soname);
    // The refusal lasts as long as this object, one turn of the loop, so each library is missing
    // by itself while the others can be loaded.
    mediafix::RefusedMediaLibrary refused(soname);
    std::string why;
    EXPECT_FALSE(FfmpegLibraries::load(&why));
    EXPECT_EQ(why, "the media library " + soname + " could not be loaded: refused for a test");
    EXPECT_EQ(exportAll(&settings), -2003);
    EXPECT_EQ(failure_, why);
    EXPECT_EQ(written_, 0);
    // The helper has already created the file before the export starts, so what is checked is that
    // it stayed empty.
    EXPECT_EQ(TempHome::readFile(out_), "");
    std::string name;
    EXPECT_EQ(qtCodecName(qtFourCC("avc1"), &name), -50);
    EXPECT_EQ(name, "avc1");
    EXPECT_EQ(qtCodecName(qtFourCC("AVdn"), &name), 0) << "the exporter's own names need no library";
  }
  // Loaded again, the same export works.
  std::string why;
  EXPECT_TRUE(FfmpegLibraries::load(&why)) << why;
  // The same settings that failed above are used again, which shows that a failed load is not
  // remembered once the library is there.
  EXPECT_EQ(exportAll(&settings), 0) << failure_;
  EXPECT_EQ(written_, 10);
  EXPECT_EQ(probe()["streams.stream.0.codec_name"], "dnxhd");
}

TEST_F(MovieExport, ProgressOpensUpdatesEveryFrameAndCloses) {
  QtAtomContainer settings = settingsFor("AVdn", "dnxhd pix_fmt=yuv422p b=120000000", 1280, 720);
  Progress progress;
  ASSERT_EQ(exportAll(&settings, &progress), 0) << failure_;
  std::vector<int> want = {qtMovieProgressOpen};
  for (int i = 0; i < 10; ++i) want.push_back(qtMovieProgressUpdatePercent);
  want.push_back(qtMovieProgressClose);
  EXPECT_EQ(progress.messages, want);
  // Fractions are fixed-point with 0x10000 as the whole. Index 0 belongs to the opening message,
  // so index 1 is the first of ten frames, 65536 / 10 = 6553, and index 10 is the last, at 65536.
  EXPECT_EQ(progress.fractions[1], 0x10000 / 10);
  EXPECT_EQ(progress.fractions[10], 0x10000);
  EXPECT_EQ(written_, 10);
  std::map<std::string, std::string> p = probe();
  EXPECT_EQ(p["streams.stream.0.codec_name"], "dnxhd");
  EXPECT_EQ(p["streams.stream.0.codec_tag_string"], "AVdn");
  EXPECT_EQ(p["streams.stream.0.width"] + "x" + p["streams.stream.0.height"], "1280x720");
  EXPECT_EQ(p["streams.stream.0.nb_read_packets"], "10");
}

// The closing message still arrives after a cancel, so a progress window that was opened can be
// taken down. The result is -128, distinct from the -50 and -2003 of real failures.
TEST_F(MovieExport, NonZeroAnswerCancels) {
  QtAtomContainer settings = settingsFor("AVdv", "dvvideo pix_fmt=yuv420p", 720, 576);
  Progress progress;
  progress.cancelAfter = 3;
  EXPECT_EQ(exportAll(&settings, &progress), -128);
  EXPECT_EQ(progress.messages.size(), 6u) << "open, four updates, close";
  EXPECT_EQ(progress.messages.back(), qtMovieProgressClose);
}

// The three failures share the result -50, so the text is what tells them apart.
TEST_F(MovieExport, MissingEncoderOrOptionIsAMissingCodec) {
  QtAtomContainer none = settingsFor("AVdn", "nosuchencoder b=1", 0, 0);
  EXPECT_EQ(exportAll(&none), -50);
  EXPECT_EQ(failure_, "no encoder 'nosuchencoder'");
  QtAtomContainer option = settingsFor("AVdn", "dnxhd pix_fmt=yuv422p b=120000000 nosuchoption=3", 1280, 720);
  EXPECT_EQ(exportAll(&option), -50);
  EXPECT_EQ(failure_, "the dnxhd encoder has no option 'nosuchoption'");
  // DNxHD takes only certain pairs of picture size and bit rate, and 1 Mbit/s is not one of them
  // for 1280x720. The text goes on after the checked part, so it is searched and not compared
  // whole.
  QtAtomContainer refused = settingsFor("AVdn", "dnxhd pix_fmt=yuv422p b=1000000", 1280, 720);
  EXPECT_EQ(exportAll(&refused), -50);
  EXPECT_NE(failure_.find("the dnxhd encoder does not take the settings"), std::string::npos) << failure_;
}

TEST_F(MovieExport, WithoutSettingsPhotoJpegAtTheSourcesSize) {
  ASSERT_EQ(exportAll(nullptr), 0) << failure_;
  std::map<std::string, std::string> p = probe();
  EXPECT_EQ(p["streams.stream.0.codec_name"], "mjpeg");
  EXPECT_EQ(p["streams.stream.0.codec_tag_string"], "jpeg");
  EXPECT_EQ(p["streams.stream.0.width"] + "x" + p["streams.stream.0.height"], "320x240");
  EXPECT_EQ(p["streams.stream.0.nb_read_packets"], "10");
}

TEST_F(MovieExport, PadsAndTheCodecsOwnRaster) {
  // Eight black lines above the picture; a raster of the codec's own cuts
  // what does not fit.
  QtAtomContainer padded = settingsFor("2vuy", "rawvideo pix_fmt=uyvy422 pad_top=8 order=tff", 320, 240);
  ASSERT_EQ(exportAll(&padded), 0) << failure_;
  std::map<std::string, std::string> p = probe();
  EXPECT_EQ(p["streams.stream.0.width"] + "x" + p["streams.stream.0.height"], "320x248");
  std::string raw = mediafix::run("ffmpeg -nostdin -v error -i " + mediafix::quote(out_) +
                                  " -frames:v 1 -f rawvideo -pix_fmt yuv422p - 2>/dev/null");
  // In planar 4:2:2 a pixel takes two bytes on average. The luma plane comes first, one byte a
  // pixel, so the first 320 * 8 bytes are the eight padded lines.
  ASSERT_EQ(raw.size(), 320u * 248 * 2);
  // 16 is black in video-range luma, where 0 would lie below black.
  for (size_t i = 0; i < 320 * 8; ++i) ASSERT_EQ(static_cast<uint8_t>(raw[i]), 16) << i;
  int row = 0;
  for (size_t i = 320 * 8; i < 320 * 9; ++i) row += static_cast<uint8_t>(raw[i]);
  // The ninth line's average must exceed 20, clearly above black.
  EXPECT_GT(row, 320 * 20) << "the picture starts below";
  // The stored size wins over both the size asked for and the padding: 320 x 247 would be needed,
  // and 160x200 comes out.
  QtAtomContainer stored = settingsFor("2vuy", "rawvideo pix_fmt=uyvy422 store=160x200 pad_top=7", 320, 240);
  ASSERT_EQ(exportAll(&stored), 0) << failure_;
  p = probe();
  EXPECT_EQ(p["streams.stream.0.width"] + "x" + p["streams.stream.0.height"], "160x200");
}

}  // namespace
