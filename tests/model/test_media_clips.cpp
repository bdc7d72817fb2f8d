// Media clips: the source points of file clips (stills, freezes, sub-clip
// ranges, media delay, speed changes and rate ratios), the media duration,
// the rate check against the record, log notes, forced mob identities, the
// lengthening of records, speed moved into processed audio media, and what
// file clips write in phases 5 and 11.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/ExportOptionWord.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpDumpText.h"
#include "model/FcpEditShare.h"
#include "model/FcpFileClip.h"
#include "model/FcpFileInfo.h"
#include "model/FcpReportTables.h"
#include "share/Settings.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TranslatedEffects.h"

using namespace cliptest;

namespace {

// Options under which audio media is made rather than referenced. Tests pair it with plain
// kAafOptions to show that a result depends on the processing and not on the clip.
const uint32_t kAudioMedia = ModelHarness::kAafOptions | OptAudioMedia | OptAudioCreate;

// One clip item on the first video (or audio) track.
struct OneClip {
  // The clip goes into either the video or the audio list and the other list stays empty, so its
  // place is track 0, item 0 in both cases. The type, 1 for video or 2 for audio, tells clip()
  // which list to search.
  OneClip(const ClipSpec& clip, uint32_t options = ModelHarness::kAafOptions, bool audio = false)
      : model(audio ? sequenceXml({}, {clipXml(clip)}) : sequenceXml({clipXml(clip)}, {}), options, true),
        type(audio ? 2 : 1) {}
  // The clip is looked up anew at each call and belongs to the model, so the pointer must not
  // outlive this object. The cast gives null when the item is of another kind.
  FcpFileClip* clip() { return dynamic_cast<FcpFileClip*>(clipAt(model.sequence(), type, 0, 0)); }
  ModelHarness model;
  int type;
};

// Each row fixes one rule for the source points at normal speed. A negative in moves both points:
// -10 and 90 become 0 and 100. A still keeps its in, but its out becomes out minus in: 10 and 150
// give 140. A freeze answers its offset for both points. A sub-clip start is added to both: 10 and
// 90 with 20 give 30 and 110.
TEST(FileClipPoints, InAndOutFromTheClipItem) {
  struct Case {
    const char* what;
    double in, out;
    std::string extra;
    bool stillFile;
    // The media delay is taken from each point by itself. With a delay of 5, an in of 10 becomes 5
    // and an out of 90 becomes 85, while an in of 3 stays at 3 because it would fall below zero.
    double sourceIn, sourceOut;
    // A null line means that the log is not looked at for that row; it does not claim that nothing
    // was logged.
    const char* logLine;
  } cases[] = {
      {"plain", 10, 90, "", false, 10, 90, nullptr},
      {"negative in slides", -10, 90, "", false, 0, 100, "** 'A' in() negative; sliding to compensate 10.000000\n"},
      {"still from 0", 0, 150, "<stillframe>TRUE</stillframe>", false, 0, 150, "   STILL 'A'\n"},
      {"still from 10", 10, 150, "<stillframe>TRUE</stillframe>", false, 10, 140, "   STILL 'A'\n"},
      {"still image file", 10, 150, "", true, 10, 140, "   STILL 'A'\n"},
      {"freeze 12", 10, 150, "<stillframeoffset>12</stillframeoffset>", false, 12, 12, "   FREEZEFRAME [25] "},
      {"freeze of a still image", 0, 150, "<stillframeoffset>12</stillframeoffset>", true, 12, 12, nullptr},
      // One picture answers at once: a speed change maps nothing.
      {"freeze at 50 %", 10, 150, "<stillframeoffset>12</stillframeoffset>" + timeRemap(50), false, 12, 12, nullptr},
      {"still at 50 %", 10, 150, "<stillframe>TRUE</stillframe>" + timeRemap(50), false, 10, 140, nullptr},
      {"media delay above in", 3, 90, "<mediadelay>5</mediadelay>", false, 3, 85, "** in: mdelay ignored 3 5\n"},
      {"media delay below in", 10, 90, "<mediadelay>5</mediadelay>", false, 5, 85, nullptr},
      {"sub-clip range", 10, 90, "<subclipinfo><startoffset>20</startoffset><endoffset>30</endoffset></subclipinfo>",
       false, 30, 110, "   SUBCLIP 'A' 20,970\n"},
      {"sub-clip start past the media", 10, 90, "<subclipinfo><startoffset>5000</startoffset></subclipinfo>", false,
       10, 90, "** invalid inoffset 5000 > duration 1000; set to zero\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileSpec f;
    // A still can come from the file as well as from the clip item. The file's flag alone must
    // give the same points as the clip's own stillframe element.
    f.stillFrame = c.stillFile;
    ClipSpec spec;
    spec.in = c.in, spec.out = c.out, spec.file = fileXml(f), spec.extra = c.extra;
    OneClip one(spec);
    FcpFileClip* clip = one.clip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getIn(), c.sourceIn);
    EXPECT_EQ(clip->getOut(), c.sourceOut);
    if (c.logLine) {
      EXPECT_GE(one.model.logCount(c.logLine), 1) << one.model.log();
    }
  }
}

TEST(FileClipPoints, SubClipRangesAreListedWhileTheClipLives) {
  ClipSpec spec;
  spec.file = fileXml(FileSpec());
  spec.extra = "<subclipinfo><startoffset>20</startoffset></subclipinfo>";
  {
    // The inner block destroys the model before the last check. The export context is reached
    // through instance() and outlives the model, so a list left standing there would still name a
    // destroyed clip.
    OneClip one(spec);
    ASSERT_NE(FcpExportContext::instance().subClips, nullptr);
    EXPECT_TRUE(FcpExportContext::instance().subClips->contains(one.clip()));
    EXPECT_TRUE(one.clip()->flags & FcpBaseFileClip::kSubclipRange);
  }
  // The clip left the list when the model went; the list went with flush.
  EXPECT_EQ(FcpExportContext::instance().subClips, nullptr);
}

// Source points through a speed change: speed is record frames per source
// frame (2.0 plays at 50 %), negative for reverse play.
TEST(FileClipPoints, SpeedChangedPoints) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    // When the range is unset, forward points are divided by the speed: 100 and 300 at 2.0 give 50
    // and 150. Reverse points count back from the media's end and change places: 1000 - 300 / 2 =
    // 850 is the in and 1000 - 100 / 2 = 950 the out. A given range is used as it is, swapped for
    // reverse play, so 20 and 70 answer 70 and 20.
    double speed, speedIn, tail;  // setSpeedRange (tail -1: unset)
    double sourceIn, sourceOut;
  } cases[] = {
      {"forward 2.0", 2.0, -1, -1, 50, 150},
      {"forward 2.0 from 40 to 560", 2.0, 40, 560, 40, 560},
      {"forward 0.5", 0.5, -1, -1, 200, 600},
      {"reverse 2.0 unset", -2.0, -1, -1, 850, 950},
      {"reverse 2.0 from 20 to 70", -2.0, 20, 70, 70, 20},
      {"speed 0 divides by nothing", 0.0, -1, -1, 100, 300},
      {"speed not a number", nan, -1, -1, 100, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipSpec spec;
    spec.in = 100, spec.out = 300, spec.file = fileXml(FileSpec());
    OneClip one(spec);
    FcpFileClip* clip = one.clip();
    // The speed is set by hand here, so these rows need neither a time-remap filter nor its
    // translation.
    clip->setSpeedRange(c.speed, c.speedIn, c.tail, FcpBaseFileClip::kSpeedEffect);
    EXPECT_EQ(clip->getIn(), c.sourceIn);
    EXPECT_EQ(clip->getOut(), c.sourceOut);
    // A division by a speed of zero or by one that is no number would show here as an infinite or
    // undefined length, even if both source points came out right.
    EXPECT_TRUE(std::isfinite(clip->duration(25)));
  }
}

// Recomputing the speed range divides the record length by |speed|: a
// speed of zero or one that is no number counts as normal speed there too.
TEST(FileClipPoints, SpeedRangeIsRecomputedWithoutDividingByZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double speed;
    // The field counts from the end of the media, so the out point is 1000 minus the tail. At
    // normal speed the 100 record frames use 100 source frames from 40, which ends at 140 and
    // leaves a tail of 860.
    double speedTail;  // after setIn
    double sourceIn, sourceOut;
  } cases[] = {
      // 100 record frames at 2.0 use 50 source frames from 40: 1000 - 90.
      {"forward 2.0", 2.0, 910, 40, 90},
      {"speed 0", 0.0, 860, 40, 140},
      {"speed not a number", nan, 860, 40, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipSpec spec;
    spec.in = 100, spec.out = 300, spec.file = fileXml(FileSpec());
    OneClip one(spec);
    FcpFileClip* clip = one.clip();
    // The end of 560 is there to be replaced. If setIn() did not recompute the range, the out
    // point would stay at 560 instead of becoming 90 or 140.
    clip->setSpeedRange(c.speed, 40, 560, FcpBaseFileClip::kSpeedEffect);
    clip->setIn(40);
    EXPECT_EQ(clip->speedIn, 40);
    EXPECT_EQ(clip->speedTail, c.speedTail);
    EXPECT_EQ(clip->getIn(), c.sourceIn);
    EXPECT_EQ(clip->getOut(), c.sourceOut);
  }
}

TEST(FileClipPoints, ReverseWithoutSubClipLimitsWarns) {
  // A clip longer than its media, played backwards, without media processing.
  ClipSpec spec;
  // The clip item claims 2000 frames while its file has 1000, and the reverse points must be
  // counted from the file's length: 1000 - 300 / 2 = 850. Counting from 2000 would give 1850, past
  // the end of the media.
  spec.in = 100, spec.out = 300, spec.duration = 2000, spec.file = fileXml(FileSpec());
  OneClip one(spec);
  FcpFileClip* clip = one.clip();
  clip->setSpeedRange(-2.0, -1, -1, FcpBaseFileClip::kSpeedEffect);
  EXPECT_EQ(clip->getIn(), 850);
  // The line shows the out point before it is divided by the speed, so the numbers in it do not
  // add up to 850 by themselves. The figure in brackets is the clip item's own duration.
  EXPECT_EQ(one.model.logCount("** in: subclip limits OFF 850 = 1000 - 300 [2000]\n"), 1);
  EXPECT_TRUE(FcpExportContext::instance().record.warnings & 0x100000);
}

TEST(FileClipPoints, TimeRemapFilterSetsTheSpeed) {
  // The clip's speed is what the time-remap translation hands it.
  TranslatedEffectsScope translated;
  struct Case {
    const char* what;
    double percent;
    bool reverse;
    bool speedEffect;
    // The speed is 100 divided by the percentage, negative for reverse. 20 % reverse gives -5.0,
    // so the points are 1000 - 300 / 5 = 940 and 1000 - 100 / 5 = 980. At 0 % that division has no
    // result, and the clip must behave just as at 100 %.
    double speed;
    double sourceIn, sourceOut;
  } cases[] = {
      {"50 %", 50, false, true, 2.0, 50, 150},
      {"20 % reverse", 20, true, true, -5.0, 940, 980},
      {"100 %", 100, false, false, 1.0, 100, 300},
      {"0 % is jammed to 100 %", 0, false, false, 1.0, 100, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipSpec spec;
    spec.in = 100, spec.out = 300, spec.file = fileXml(FileSpec()), spec.extra = timeRemap(c.percent, c.reverse);
    OneClip one(spec);
    FcpFileClip* clip = one.clip();
    EXPECT_EQ((clip->flags & FcpBaseFileClip::kSpeedEffect) != 0, c.speedEffect);
    EXPECT_DOUBLE_EQ(clip->speed, c.speed);
    EXPECT_EQ(clip->getIn(), c.sourceIn);
    EXPECT_EQ(clip->getOut(), c.sourceOut);
    // The effect and the flag must agree: a clip at normal speed has neither, so no needless speed
    // effect is left on it.
    EXPECT_EQ(clip->findEffect(41) != nullptr, c.speedEffect);
  }
}

TEST(FileClipPoints, GraphOfATimeRemap) {
  // The clip's speed is what the time-remap translation hands it.
  TranslatedEffectsScope translated;
  // In and out keys at times 0 and 100 with values 0 and 50: half speed.
  std::string graph =
      "<parameter><parameterid>graphdict</parameterid><keyframe><when>0</when><value>0</value><speedkfin>TRUE"
      "</speedkfin></keyframe><keyframe><when>100</when><value>50</value><speedkfout>TRUE</speedkfout></keyframe>"
      "</parameter>";
  ClipSpec spec;
  // The filter's percentage says 100, yet the clip must come out at 2.0. The keys decide: 100
  // record frames over 50 source frames. A speed taken from the percentage would fail here.
  spec.in = 0, spec.out = 100, spec.file = fileXml(FileSpec()), spec.extra = timeRemap(100, false, graph);
  OneClip one(spec);
  FcpFileClip* clip = one.clip();
  EXPECT_EQ(clip->speed, 2.0);
  EXPECT_EQ(clip->speedIn, 0);
  // The tail is counted from the end of the 1000 frames, so the last key's value of 50 is stored
  // as 950 and read back by getOut() as 50.
  EXPECT_EQ(clip->speedTail, 1000 - 50);
  EXPECT_EQ(clip->getIn(), 0);
  EXPECT_EQ(clip->getOut(), 50);
}

// Audio clips with a time remap are speed-changed for processed audio media
// (a record of their own speed), and reverse play at 100 % is a change too.
TEST(AudioClipSpeed, TimeRemapAsksForAFootageSpeedRecord) {
  struct Case {
    const char* what;
    double percent;
    bool reverse;
    uint32_t options;
    // The log gives the play rate, 0.50 for 50 %, which is the inverse of the clip's speed of 2.0.
    // A row with a line also expects the flag on the record, and a row without one expects
    // neither.
    const char* logLine;
  } cases[] = {
      {"100 % reverse", 100, true, kAudioMedia, "   speed -1.00 needs fileInfo\n"},
      {"50 %", 50, false, kAudioMedia, "   speed 0.50 needs fileInfo\n"},
      {"100 %", 100, false, kAudioMedia, nullptr},
      {"50 % referenced", 50, false, ModelHarness::kAafOptions, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipSpec spec;
    spec.file = fileXml(FileSpec()), spec.audioTrack = 1, spec.extra = timeRemap(c.percent, c.reverse);
    OneClip one(spec, c.options, true);
    // The flag is looked for on the file's record and not on the clip, because it is the media
    // that has to be made at another speed.
    FcpFileInfo* record = one.clip()->getFileInfo(false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ((record->flags & FcpFileInfo::kFootageSpeed) != 0, c.logLine != nullptr);
    // The short text is counted first, so that a second line with another speed, or any such line
    // in a row that expects none, is caught as well.
    EXPECT_EQ(one.model.logCount("needs fileInfo"), c.logLine ? 1 : 0);
    if (c.logLine) {
      EXPECT_EQ(one.model.logCount(c.logLine), 1) << one.model.log();
    }
  }
}

// With processed audio media the speed goes into the media: the record
// plays at the clip's speed, the clip keeps its source points and loses the
// speed effect.
TEST(AudioClipSpeed, SpeedMovesIntoTheMedia) {
  // The clip's speed is what the time-remap translation hands it.
  TranslatedEffectsScope translated;
  ClipSpec spec;
  spec.in = 100, spec.out = 300, spec.audioTrack = 1, spec.file = fileXml(FileSpec());
  // The start offset is added after the division by the speed: 100 / 2 + 20 = 70. Adding it first
  // would give (100 + 20) / 2 = 60. The end offset of 30 does not move the out point.
  spec.extra = timeRemap(50) + "<subclipinfo><startoffset>20</startoffset><endoffset>30</endoffset></subclipinfo>";
  OneClip one(spec, kAudioMedia, true);
  FcpFileClip* clip = one.clip();
  FcpFileInfo* record = clip->getFileInfo(false);
  EXPECT_TRUE(record->flags & FcpFileInfo::kFootageSpeed);
  EXPECT_EQ(record->footageSpeed, 2.0);
  EXPECT_FALSE(clip->flags & FcpBaseFileClip::kSpeedEffect);
  EXPECT_EQ(clip->findEffect(41), nullptr);
  // The speed stays on the clip although the effect and its flag are gone, and the source points
  // are still divided by it. Resetting it to 1.0 would move the in point from 70 to 120.
  EXPECT_EQ(clip->speed, 2.0);
  // 100 / 2 and 300 / 2, each with the start offset of the sub-clip range.
  EXPECT_EQ(clip->getIn(), 70);
  EXPECT_EQ(clip->getOut(), 170);
  EXPECT_EQ(one.model.logCount("++ clip discarding speed 2.000000 effect chan:1\n"), 1);
}

TEST(AudioClipSpeed, SpeedOfReferencedAudioIsAWarning) {
  // The clip's speed is what the time-remap translation hands it.
  TranslatedEffectsScope translated;
  ClipSpec spec;
  spec.audioTrack = 1, spec.file = fileXml(FileSpec()), spec.extra = timeRemap(50);
  OneClip one(spec, ModelHarness::kAafOptions, true);
  // Referenced audio has no new media that could take up the speed, so it stays on the clip as an
  // effect and is reported, both as a warning bit and as one event.
  EXPECT_TRUE(one.clip()->flags & FcpBaseFileClip::kSpeedEffect);
  EXPECT_TRUE(FcpExportContext::instance().record.warnings & 0x40000);
  EXPECT_EQ(one.model.eventCount(316), 1);
}

TEST(MediaClip, MediaDuration) {
  ClipSpec spec;
  spec.duration = 100, spec.timebase = 30, spec.file = fileXml(FileSpec());
  OneClip one(spec);
  FcpFileClip* clip = one.clip();
  // A rate of -1 asks for the duration in the clip's own rate. Another rate converts it: 100
  // frames at 30 are 100 * 60 / 30 = 200 frames at 60.
  EXPECT_EQ(clip->getMediaDuration(-1), 100);
  EXPECT_EQ(clip->getMediaDuration(30), 100);
  EXPECT_EQ(clip->getMediaDuration(60), 200);
  // A duration stored with a rate of 0 cannot be converted. The answer is then 0 with one line in
  // the log, not the result of a division by zero.
  clip->setMediaDuration(100, 0);
  EXPECT_EQ(clip->getMediaDuration(25), 0);
  EXPECT_EQ(one.model.logCount("** FILECLIP: _duration ill-defined\n"), 1);
}

// A clip item without a rate of its own (the Adobe editor writes them)
// counts its in, out and duration in its sequence's rate: in a 50 fps
// sequence on a 29.97 file its in point of 50779 is frame 50779 of the
// master, whose rate is brought to the sequence's; a clip item at the
// file's rate has its in point brought from 29.97 to 50.
TEST(MediaClip, ClipItemWithoutARateCountsInItsSequencesRate) {
  struct Case {
    const char* what;
    // A rate of 0 stands for a clip item that has none of its own, and its numbers are already
    // frames at 50. The other row counts at 29.97: frame 3000 lies at 100.1 seconds, which is
    // frame 5005 at 50.
    int clipRate;
    double in, out, duration;
    // The closing bracket belongs to the text searched for. Without it a start of 50050 would pass
    // for 5005.
    const char* start;
  } cases[] = {
      {"no rate of its own", 0, 50779, 57335, 249960, " start=50779)"},
      {"29.97 of its own", 30, 3000, 6556, 149826, " start=5005)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileSpec f;
    f.timebase = 30, f.ntsc = true, f.duration = 149826, f.tcFrame = 0, f.video = false;
    ClipSpec spec;
    spec.start = 0, spec.end = 6556, spec.in = c.in, spec.out = c.out, spec.duration = c.duration;
    spec.timebase = c.clipRate, spec.ntsc = true, spec.audioTrack = 1, spec.file = fileXml(f);
    // The model is built directly because OneClip offers no way to give the sequence its own
    // length and rate, and the rate of 50 is the point of the test.
    ModelHarness model(sequenceXml({}, {clipXml(spec)}, 7000, 50), ModelHarness::kAvidOptions, true);
    FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 2, 0, 0);
    ASSERT_NE(clip, nullptr);
    if (c.clipRate == 0) {
      EXPECT_EQ(clip->timebase(), 50);
      EXPECT_EQ(clip->clipTimecode.rate, 50);
    }
    std::string calls = model.walk(RecordingExport::Format::Aaf);
    size_t at = calls.find("CreateSourceClip kind=2 length=6556 ");
    ASSERT_NE(at, std::string::npos) << calls;
    // The search is held to this one call. In the whole text, the start of some later call could
    // satisfy the check.
    std::string source = calls.substr(at, calls.find('\n', at) - at);
    EXPECT_NE(source.find(c.start), std::string::npos) << source;
  }
}

// Two ways of settling a rate mismatch are checked, and the cases where nothing changes. With
// processed audio the record takes the rate of 25 and keeps its 1000 frames. When the sequence
// runs at the file's rate the clip is converted instead: 100 * 24 / 30 = 80 for the in and 1000 *
// 24 / 30 = 800 for the duration. In a sequence of 25 that last clip keeps its numbers.
TEST(MediaClip, RateCheckAgainstTheRecord) {
  struct Case {
    const char* what;
    int clipRate, fileRate, sequenceRate;
    // The first three rows have the same rates and differ in the options or the track type alone:
    // the record changes for an audio clip with processed media, and for neither of the others.
    uint32_t options;
    bool audio;
    double recordFrames;
    int recordTimebase;
    double in, frames;
    bool event;
  } cases[] = {
      {"25 on 30, audio processed", 25, 30, 25, kAudioMedia, true, 1000, 25, 100, 1000, true},
      {"25 on 30, referenced", 25, 30, 25, ModelHarness::kAafOptions, true, 1000, 30, 100, 1000, false},
      {"25 on 30, video with audio media", 25, 30, 25, kAudioMedia, false, 1000, 30, 100, 1000, false},
      {"30 on 24 in a 24 sequence", 30, 24, 24, ModelHarness::kAafOptions, false, 1000, 24, 80, 800, false},
      {"30 on 24 in a 25 sequence", 30, 24, 25, ModelHarness::kAafOptions, false, 1000, 24, 100, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileSpec f;
    f.timebase = c.fileRate, f.timecode = false;
    ClipSpec spec;
    spec.in = 100, spec.out = 200, spec.timebase = c.clipRate, spec.file = fileXml(f);
    if (c.audio) spec.audioTrack = 1;
    std::string clip = clipXml(spec);
    ModelHarness model(c.audio ? sequenceXml({}, {clip}, 600, c.sequenceRate)
                               : sequenceXml({clip}, {}, 600, c.sequenceRate),
                       c.options, true);
    FcpFileClip* fileClip = dynamic_cast<FcpFileClip*>(clipAt(model.sequence(), c.audio ? 2 : 1, 0, 0));
    ASSERT_NE(fileClip, nullptr);
    FcpFileInfo* record = fileClip->getFileInfo(false);
    EXPECT_EQ(record->getDuration(-1), c.recordFrames);
    EXPECT_EQ(record->timebase(), c.recordTimebase);
    // The stored fields are read directly, since getIn() could add adjustments of its own and hide
    // whether the stored values were converted.
    EXPECT_EQ(fileClip->in, c.in);
    EXPECT_EQ(fileClip->_duration.frames, c.frames);
    EXPECT_EQ(model.eventCount(347), c.event ? 1 : 0);
  }
}

TEST(MediaClip, LogNotes) {
  struct Case {
    // The notes are pasted into the XML as they stand, so control characters have to be written as
    // character references. A note made of nothing else comes out empty, while those inside a text
    // are kept.
    const char* note;
    const char* kept;
  } cases[] = {
      {"&#13;&#10;&#9;", ""},
      // Values are read without the blanks around them; the note is kept.
      {" x", "x"},
      {"a&#9;b&#13;&#10;c", "a\tb\r\nc"},
      {"", ""},
      {"Good take", "Good take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ClipSpec spec;
    spec.file = fileXml(FileSpec());
    spec.extra = std::string("<logginginfo><lognote>") + c.note + "</lognote></logginginfo>";
    OneClip one(spec);
    // The comparison also fails on a null pointer, so a clip with an empty note must still answer
    // an empty string.
    EXPECT_STREQ(one.clip()->logNote(), c.kept);
  }
}

// Text after the private prefix is the master's identity up to the comma; without that prefix the
// whole comment is taken. A track's identity is found by its track name: 'V1[]abc' gives 'abc' for
// the first video track. In 'V1xyz' there are no brackets, and 'yz' is what remains.
TEST(MediaClip, ForcedMobIdentitiesFromAMasterComment) {
  struct Case {
    const char* comment;
    bool master;
    const char* masterText;
    const char* videoText;
  } cases[] = {
      {"TW_PRIVATE[]060a2b34,more", true, "060a2b34", nullptr},
      {",060a2b34", true, ",060a2b34", nullptr},
      {"V1[]abc,A1[]def", true, "V1[]abc,A1[]def", "abc"},
      {"V1xyz", true, "V1xyz", "yz"},
      {"", false, nullptr, nullptr},
  };
  // These settings are global, so they are switched off again at the end of the test. The checks
  // in between are EXPECTs and not ASSERTs, because an early return would leave the settings on
  // for the tests that follow.
  setSettingImportExportMobIdEnable(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    ClipSpec spec;
    spec.file = fileXml(FileSpec());
    spec.extra = std::string("<comments><mastercomment4>") + c.comment + "</mastercomment4></comments>";
    OneClip one(spec);
    // The buffer starts with other text, to prove that a call that finds nothing empties it and
    // does not leave the old content for the caller.
    char buffer[64] = "junk";
    EXPECT_EQ(one.clip()->getMasterMobIdText(buffer, sizeof buffer), c.master);
    EXPECT_STREQ(buffer, c.masterText ? c.masterText : "");
    EXPECT_EQ(one.clip()->getFileMobIdText(1, 1, buffer, sizeof buffer), c.videoText != nullptr);
    EXPECT_STREQ(buffer, c.videoText ? c.videoText : "");
    // None of the comments names a third audio track, so the answer must be no even where
    // identities of other tracks are given.
    EXPECT_FALSE(one.clip()->getFileMobIdText(2, 3, buffer, sizeof buffer));
  }
  // The media server's identities are not taken from comments.
  setSettingEditShareEnable(true);
  ClipSpec spec;
  spec.file = fileXml(FileSpec());
  spec.extra = "<comments><mastercomment4>TW_PRIVATE[]060a2b34</mastercomment4></comments>";
  OneClip one(spec);
  char buffer[64] = "junk";
  EXPECT_FALSE(one.clip()->getMasterMobIdText(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(one.clip()->getFileMobIdText(1, 1, buffer, sizeof buffer));
  setSettingEditShareEnable(false);
  setSettingImportExportMobIdEnable(false);
}

// A media server whose query library is the test's: it finds every ".mov"
// or ".mxf" file (unless told to fail) and keeps the requests it gets.
class FakeMediaServer : public FcpxEditShare {
 public:
  FakeMediaServer() : FcpxEditShare("", nullptr) {}
  // The test does not call this itself; the code under test does so before its first request. It
  // puts the static function in the place of a library and marks the server as ready.
  int32_t Load() override {
    query_ = &FakeMediaServer::entry;
    ready_ = true;
    return 0;
  }
  // These are static because entry() is called through a plain function pointer and has no object
  // to reach. They therefore survive from one case to the next and must be reset before each.
  static std::vector<std::string> requests;
  static int findResult;

 private:
  static int entry(int32_t, Request* request) {
    // A request is kept as its command number, argument and text, with '-' for a null pointer, so
    // that a whole exchange can be compared as a list of strings.
    requests.push_back(std::to_string(request->command) + " " + (request->argument ? request->argument : "-") + " " +
                       (request->text ? request->text : "-"));
    if (request->command == CommandMediaPath) {
      // On failure the answer is left as it was, so the caller has nothing but the result code to
      // go by.
      if (findResult != 0) return findResult;
      // The file found has another name than the clip's 'take.mov'. The requests that follow show
      // whether the server's file is used or the clip's.
      request->answer = "/space/media/take_1.mxf";
      return 0;
    }
    request->answer = "060a2b34.101";
    return 0;
  }
};
std::vector<std::string> FakeMediaServer::requests;
int FakeMediaServer::findResult = 0;

// With the media server enabled the identities are asked of the server's
// file of the track; the answers are logged and never used.
TEST(MediaClip, ForcedMobIdentitiesAskTheMediaServer) {
  struct Case {
    const char* what;
    int findResult;  // the library's answer to the media-path request
    // Each identity takes two requests: command 2 finds the server's file for the track, then
    // command 3 asks for the master's identity or command 4 for the track's. When nothing is found
    // the second request is not sent, which leaves three requests instead of six.
    std::vector<std::string> requests;
    const char* masterLine;
    const char* fileLine;
    int32_t warning;
  } cases[] = {
      {"found",
       0,
       {"2 take.mov V1", "3 take_1.mxf -", "2 take.mov A2", "4 take_1.mxf A2", "2 take.mov V1", "4 take_1.mxf V1"},
       "++ ES mmob 0 '060a2b34.101'\n",
       "++ ES file smob 0 '060a2b34.101'\n",
       0},
      {"not on the server", -2, {"2 take.mov V1", "2 take.mov A2", "2 take.mov V1"}, nullptr, nullptr, 328},
  };
  setSettingEditShareEnable(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMediaServer::requests.clear();
    FakeMediaServer::findResult = c.findResult;
    ClipSpec spec;
    spec.file = fileXml(FileSpec());
    spec.extra = "<comments><mastercomment4>TW_PRIVATE[]060a2b34,more</mastercomment4></comments>";
    OneClip one(spec);
    FakeMediaServer server;
    // The context gets the address of a local object, so it is set back to null before the server
    // goes out of scope.
    FcpExportContext::instance().editShare = &server;
    char buffer[64] = "junk";
    // The comment holds a usable identity and the server may answer too, yet the result is no.
    // With the server enabled neither source forces an identity.
    EXPECT_FALSE(one.clip()->getMasterMobIdText(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(one.clip()->getFileMobIdText(2, 2, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    // The third video track is asked for as V1, whereas the second audio track above keeps its
    // number as A2.
    EXPECT_FALSE(one.clip()->getFileMobIdText(1, 3, buffer, sizeof buffer));
    FcpExportContext::instance().editShare = nullptr;
    EXPECT_EQ(FakeMediaServer::requests, c.requests);
    EXPECT_EQ(one.model.logCount("++ ES mmob "), c.masterLine ? 1 : 0);
    EXPECT_EQ(one.model.logCount("++ ES file smob "), c.fileLine ? 2 : 0);
    if (c.masterLine) {
      EXPECT_EQ(one.model.logCount(c.masterLine), 1) << one.model.log();
    }
    if (c.fileLine) {
      EXPECT_EQ(one.model.logCount(c.fileLine), 2) << one.model.log();
    }
    FcpErrorRecord& record = FcpExportContext::instance().record;
    // A file missing on the server is a warning and must not count as an error, so the first error
    // stays 0 in both cases.
    EXPECT_EQ((record.warnings & fcpWarningBit(328)) != 0, c.warning == 328);
    EXPECT_EQ(record.firstError, 0);
  }
  setSettingEditShareEnable(false);
}

TEST(MediaClip, RecordIsLengthenedToCoverTheSource) {
  struct Case {
    const char* what;
    // The larger of the two points decides the new length: an in of 1020 and an out of 1010 give
    // 1020 frames, with a single line for the in.
    double in, out;
    bool audio;
    double recordFrames;
    // Audio that is one frame too long lengthens the record without this line; from two frames on
    // it is reported as for video.
    const char* logLine;
  } cases[] = {
      {"inside", 0, 1000, false, 1000, nullptr},
      {"video out by 10", 10, 1010, false, 1010, "** 'A' V0 out:1010 exceeds footage 1000; inc 10 (1.00)\n"},
      {"video in by 20", 1020, 1010, false, 1020, "** 'A' V0 in:1020 exceeds footage 1000; inc 20 (1.00)\n"},
      {"audio out by one frame", 0, 1001, true, 1001, nullptr},
      {"audio out by two frames", 0, 1002, true, 1002, "** 'A' A1 out:1002 exceeds footage 1000; inc 2 (1.00)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipSpec spec;
    spec.in = c.in, spec.out = c.out, spec.file = fileXml(FileSpec());
    if (c.audio) spec.audioTrack = 1;
    OneClip one(spec, ModelHarness::kAafOptions, c.audio);
    EXPECT_EQ(one.clip()->getFileInfo(false)->getDuration(-1), c.recordFrames);
    EXPECT_EQ(one.model.logCount("exceeds footage"), c.logLine ? 1 : 0) << one.model.log();
    if (c.logLine) {
      EXPECT_EQ(one.model.logCount(c.logLine), 1) << one.model.log();
    }
    // The adjustment itself is logged whenever the length changes, also in the one-frame audio
    // case that gives no 'exceeds' line.
    if (c.recordFrames != 1000) {
      EXPECT_EQ(one.model.logCount("   duration adj by "), 1);
    }
  }
}

// A clip on a channel past the limit leaves silence of its length, so that
// the clips after it keep their places: 'B' 0-100, 'A' (channel 9) 100-200,
// 'C' 200-300 append 100 frames of 'B', 100 of silence, then 100 of 'C'
// (before, 'C' followed 'B' at once and played at 100).
TEST(MediaClip, AudioBeyondTheChannelLimitIsLeftOut) {
  ClipSpec spec;
  spec.file = fileXml(FileSpec());
  spec.start = 100, spec.end = 200, spec.audioTrack = 9;
  ClipSpec before = spec;
  // Channel 8 is the last one within the limit, so the neighbours are exported while the clip on 9
  // is dropped.
  before.name = "B", before.start = 0, before.end = 100, before.audioTrack = 8;
  ClipSpec after = before;
  after.name = "C", after.start = 200, after.end = 300;
  ModelHarness model(sequenceXml({}, {clipXml(before) + clipXml(spec) + clipXml(after)}), ModelHarness::kAafOptions,
                     true);
  // The whole test rests on this limit. With a higher one, channel 9 would be exported and the
  // checks below would fail for a misleading reason.
  ASSERT_EQ(getSettingMaxAudioChannelCount(), 8);
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  EXPECT_EQ(model.logCount("** dropping FILE clip 'A' 9 > 8\n"), 1);
  EXPECT_EQ(model.logCount("   exporting FILE clip 'A'"), 0);
  EXPECT_EQ(model.logCount("   exporting FILE clip 'B'"), 1);
  // The dropped clip must not leave objects behind: what the writer created has been released by
  // the end of the walk.
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
  // What the sequence of the clips' track receives, in order.
  std::vector<std::string> appended;
  // Maps the name of a created object to its call and length, so that an append, which gives names
  // alone, can be turned back into what was appended.
  std::map<std::string, std::string> made;
  std::string track;
  std::istringstream in(calls);
  std::string line;
  while (std::getline(in, line)) {
    size_t arrow = line.find(" -> ");
    if ((line.rfind("CreateSourceClip kind=2 ", 0) == 0 || line.rfind("CreateFiller kind=2 ", 0) == 0) &&
        arrow != std::string::npos) {
      std::string op = line.substr(0, line.find(' '));
      std::string length = line.substr(line.find("length=") + 7);
      made[line.substr(arrow + 4)] = op + " " + length.substr(0, length.find(' '));
    }
    if (line.rfind("AppendComponent ", 0) == 0) {
      std::string sequence = line.substr(line.find("seq=") + 4);
      sequence = sequence.substr(0, sequence.find(' '));
      std::string component = line.substr(line.find("component=") + 10);
      component = component.substr(0, component.find(' '));
      // Components made by other calls, or of another kind than audio, are not in the map and are
      // passed over.
      if (!made.count(component)) continue;
      // The first sequence to receive a known component is taken as the clips' track. Appends to
      // other sequences are then ignored, so they cannot mix into the order being checked.
      if (track.empty()) track = sequence;
      if (sequence == track) appended.push_back(made[component]);
    }
  }
  // (The sequence runs 600 frames: a filler ends the track.)
  EXPECT_EQ(appended, (std::vector<std::string>{"CreateSourceClip 100", "CreateFiller 100", "CreateSourceClip 100",
                                                "CreateFiller 300"}))
      << calls;
}

// A clip that follows another of the same name and range takes over its composition mob by
// retaining it. The third clip has the same offset of 20 and differs in name and place, which is
// enough to keep it apart.
TEST(MediaClip, ClipsOfOneNameAndFootageShareTheCompositionMob) {
  ClipSpec a;
  a.file = fileXml(FileSpec());
  a.extra = "<subclipinfo><startoffset>20</startoffset></subclipinfo>";
  ClipSpec b = a;
  b.start = 100, b.end = 200;
  ClipSpec other = a;
  other.name = "C", other.start = 200, other.end = 300;
  ModelHarness model(sequenceXml({clipXml(a) + clipXml(b) + clipXml(other)}, {}), ModelHarness::kAafOptions, true);
  FcpFileClip* first = dynamic_cast<FcpFileClip*>(clipAt(model.sequence(), 1, 0, 0));
  FcpFileClip* second = dynamic_cast<FcpFileClip*>(clipAt(model.sequence(), 1, 0, 1));
  FcpFileClip* third = dynamic_cast<FcpFileClip*>(clipAt(model.sequence(), 1, 0, 2));
  ASSERT_TRUE(sameSubclipRange(first, second));
  EXPECT_FALSE(sameSubclipRange(first, third));
  // A clip does not count as a match for itself, although its name and range are equal.
  EXPECT_FALSE(sameSubclipRange(first, first));
  RecordingExport writer(RecordingExport::Format::Aaf, &FcpExportContext::instance(), model.sequence(),
                         ModelHarness::kAafOptions);
  // The first clip must hold its mob before the second one is exported; otherwise there would be
  // nothing to share.
  writer.CreateCompositionMob("A", &first->compositionMob, true, 2, 1000);
  // The qualified name calls this class's own phase directly, without virtual dispatch, and on a
  // writer of the test's own, so nothing but phase 5 of these two clips is written.
  second->FcpFileClip::exportPhase(&writer, 5, nullptr, 0);
  third->FcpFileClip::exportPhase(&writer, 5, nullptr, 0);
  EXPECT_EQ(second->compositionMob, first->compositionMob);
  // The third clip's range is its own: it makes a composition mob of its own.
  EXPECT_NE(third->compositionMob, first->compositionMob);
  EXPECT_NE(writer.text().find("RetainObject object=mob#1 -> 2"), std::string::npos) << writer.text();
  // The shared mob was created once and retained once, so it is released through both clips.
  writer.ReleaseObject(&second->compositionMob);
  writer.ReleaseObject(&first->compositionMob);
  if (third->compositionMob) writer.ReleaseObject(&third->compositionMob);
  for (FcpFileClip* clip : {first, second, third}) {
    // The direct calls may have left a master mob on a clip, and no walk follows to release it.
    if (clip->masterMob) writer.ReleaseObject(&clip->masterMob);
  }
}

TEST(MediaClip, LayerOfALayeredFileIsNamedInItsSegment) {
  FileSpec f;
  // The file's usual video element is switched off because the extra media below brings two of its
  // own, one for each layer.
  f.name = "poster.psd", f.pathurl = "file://localhost/Volumes/Media/poster.psd", f.video = false;
  f.audioChannels = 0;
  f.extraMedia =
      "<video><layerindex>1</layerindex><samplecharacteristics><width>800</width><height>600</height>"
      "</samplecharacteristics></video><video><layerindex>2</layerindex><samplecharacteristics><width>400</width>"
      "<height>300</height></samplecharacteristics></video>";
  ClipSpec spec;
  spec.name = "A very long clip name that is cut at 32 bytes";
  spec.file = fileXml(f);
  spec.extra = "<sourcetrack><mediatype>video</mediatype><trackindex>2</trackindex></sourcetrack>";
  OneClip one(spec);
  FcpFileClip* clip = one.clip();
  EXPECT_TRUE(clip->flags & FcpBaseFileClip::kLayerGiven);
  // The track index in the XML counts from 1 and the layer kept on the clip from 0, so track 2 is
  // layer 1. The size is that of the second video element, 400 by 300, not of the first.
  EXPECT_EQ(clip->videoLayer, 1);
  EXPECT_EQ(clip->layerWidth, 400);
  EXPECT_EQ(clip->layerHeight, 300);
  EXPECT_EQ(clip->getFileInfo(false)->getVideoLayer(), 1);
  one.model.walk(RecordingExport::Format::Aaf);
  EXPECT_NE(one.model.writer()->text().find("SetClipCommentInfo clip=seg#"), std::string::npos);
  // The text joins the first 32 bytes of the clip's name, ending in 'cu', and the leaf name of the
  // file with a slash.
  EXPECT_NE(one.model.writer()->text().find("text='A very long clip name that is cu/poster.psd' size=12 values="
                                            "010000002c01000090010000"),
            std::string::npos)
      << one.model.writer()->text();
}

// The layer comment cuts the clip's name at 32 bytes and the whole text at
// 63, each at the end of a whole UTF-8 character.
TEST(MediaClip, LayerCommentIsCutAtWholeCharacters) {
  // The name has 34 bytes, and a plain cut at 32 would keep half of the two-byte letter, so 31
  // remain. The final 'b' is a literal of its own because it is a hex digit and would otherwise be
  // read as part of the escape before it.
  const std::string name = std::string(31, 'a') + "\xC3\xA6" + "b";  // bytes 31 and 32 are one letter
  const std::string leaf = std::string(30, 'p') + "\xC3\xB8" + ".psd";  // bytes 62 and 63 of the whole
  FileSpec f;
  f.name = leaf, f.pathurl = "file://localhost/Volumes/Media/" + std::string(30, 'p') + "%C3%B8.psd";
  f.video = false, f.audioChannels = 0;
  f.extraMedia =
      "<video><layerindex>1</layerindex><samplecharacteristics><width>800</width><height>600</height>"
      "</samplecharacteristics></video><video><layerindex>2</layerindex><samplecharacteristics><width>400</width>"
      "<height>300</height></samplecharacteristics></video>";
  ClipSpec spec;
  spec.name = name;
  spec.file = fileXml(f);
  spec.extra = "<sourcetrack><mediatype>video</mediatype><trackindex>2</trackindex></sourcetrack>";
  OneClip one(spec);
  // The path is written with percent escapes and must come back as the plain bytes. If it did not,
  // the leaf would have other lengths and the cut would fall somewhere else.
  ASSERT_STREQ(leafName(one.clip()->getFileInfo(false)->getPath()), leaf.c_str());
  one.model.walk(RecordingExport::Format::Aaf);
  // 31 bytes of name, the slash and 30 of the leaf make 62. The next letter needs two bytes and
  // the limit of 63 has room for one, so it is left out whole.
  std::string text = std::string(31, 'a') + "/" + std::string(30, 'p');
  // The closing quote is part of the search, so a stray half letter after the last 'p' would make
  // it fail.
  EXPECT_NE(one.model.writer()->text().find("text='" + text + "' size=12"), std::string::npos)
      << one.model.writer()->text();
}

}  // namespace
