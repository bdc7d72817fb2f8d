// The motion settings of real clips merged into one Avid effect each in
// the Avid-compatible mode and read back by the independent reader: a
// scaled and moved clip as a Picture-In-Picture with its positions in the
// effect's units, a rotated one as a 3D Warp with its switches, a cropped
// one as a Picture-In-Picture with its crops and feather, a fade of opacity
// alone as a Superimpose and a fade with a keyed zoom as a
// Picture-In-Picture with its keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "share/DFile.h"
#include "tests/support/ModelHarness.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

class AafPromotion : public aaftest::WriterTest {
 protected:
  // The reader's effect lines of the sample exported in the Avid-compatible
  // mode; empty when the samples are not there.
  std::vector<std::string> effects(const std::string& sample) {
    std::string folder = ModelHarness::samplesFolder();
    if (folder.empty()) return {};
    std::string output = file(sample + ".aaf");
    prefs().setEffectMode(0, 3);
    {
      ModelHarness model(folder + "/" + sample, ModelHarness::kAvidOptions);
      EXPECT_NE(model.sequence(), nullptr);
      if (!model.sequence()) return {};
      DFile out(output.c_str(), PathKindPosix);
      FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), ModelHarness::kAvidOptions);
      EXPECT_EQ(FcpExportContext::instance().record.firstError, 0) << sample;
      EXPECT_EQ(model.logCount(" unexpected err"), 0) << sample << "\n" << model.log();
      EXPECT_EQ(model.logCount("failed effe uid defn"), 0) << sample;
      FcpExportContext::instance().record.clear();
    }
    int status = -1;
    report_ = aaftest::run(aaftest::tool("aafcheck.py") + " effects --positions " + aaftest::quote(output), &status);
    EXPECT_EQ(status, 0) << report_;
    std::string dump = aaftest::dump(output, &status);
    EXPECT_EQ(status, 0) << dump.substr(0, 2000);
    dump_ = dump;
    return aaftest::linesWith(report_, "effect top ");
  }

  // The one top-level group at the record position.
  std::string at(const std::vector<std::string>& lines, long position) {
    std::string found;
    std::string tail = " at=" + std::to_string(position);
    for (const std::string& l : lines) {
      if (l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0) {
        EXPECT_TRUE(found.empty()) << "two groups at " << position << ":\n" << found << "\n" << l;
        found = l;
      }
    }
    EXPECT_FALSE(found.empty()) << "no group at " << position << "\n" << report_;
    return found;
  }

  std::string report_;
  std::string dump_;
};

void expectParameters(const std::string& line, const std::vector<std::string>& parameters) {
  for (const std::string& p : parameters) EXPECT_NE(line.find(" " + p), std::string::npos) << p << "\n" << line;
}

void expectNone(const std::string& line, const std::vector<std::string>& names) {
  for (const std::string& n : names) EXPECT_EQ(line.find(" " + n + "="), std::string::npos) << n << "\n" << line;
}

// Clips of a program by their record positions: "525_1806_01 3" at 3158,
// "DYR19728_01 5" at 15521 (its start set by the transition before it),
// "DYR10516_01 6" at 25912.
TEST_F(AafPromotion, MotionSettingsOfAProgram) {
  std::vector<std::string> lines = effects("fcp7-v5_helt-program_25.xml");
  if (lines.empty() && ModelHarness::samplesFolder().empty()) GTEST_SKIP() << "no shared samples";
  // Scale 125 and centre (0.124834, 0.0377358): positions 999 times the
  // centre, in thousandths.
  std::string pip = at(lines, 3158);
  EXPECT_EQ(pip.find("effect top 2 depth=0 op='Picture-In-Picture_v2' length=49 "), 0u) << pip;
  // (Parameters show by the names the dictionary registers their
  // definitions under: the picture-in-picture's scale shares its
  // identifiers with the host's "ScaleX" and "ScaleY", the 3D warp's scale
  // switch is "DVE_SCALE_ENABLED_U" and its y scale "DVE_SCALE_Z_U".)
  expectParameters(pip, {"AFX_POS_X_U=12470917/100000", "AFX_POS_Y_U=3769807/100000", "ScaleX=125/1",
                         "ScaleY=125/1"});
  expectNone(pip, {"AFX_FG_KEY_OPACITY_U", "AFX_CROP_LEFT_U", "AFX_CROP_RIGHT_U", "AFX_BORDER_SOFT_U"});
  // Scale, centre and a rotation of -2 degrees: a 3D warp, its three
  // switches on, the rotation in degrees.
  std::string warp = at(lines, 15521);
  EXPECT_EQ(warp.find("effect top 2 depth=0 op='SBlend_v2' "), 0u) << warp;
  expectParameters(warp, {"DVE_ROT_Z_U=-2/1", "DVE_SCALE_ENABLED_U=True", "DVE_POS_ENABLED_U=True",
                          "DVE_ROT_ENABLED_U=True", "DVE_SCALE_X_U=125/1", "DVE_SCALE_Z_U=125/1",
                          "DVE_POS_X_U=-9154187/100000", "DVE_POS_Y_U=-7775237/100000"});
  for (const char* once : {"DVE_SCALE_ENABLED_U=", "DVE_POS_ENABLED_U=", "DVE_ROT_ENABLED_U="}) {
    EXPECT_EQ(aaftest::count(warp, once), 1) << once << "\n" << warp;
  }
  // Crop right 89, top 55, feather 4 with the scale at 100: crops and the
  // feather in the picture-in-picture's units, its scale added.
  std::string crop = at(lines, 25912);
  EXPECT_EQ(crop.find("effect top 2 depth=0 op='Picture-In-Picture_v2' length=12 "), 0u) << crop;
  expectParameters(crop, {"AFX_CROP_RIGHT_U=-88911/100", "AFX_CROP_TOP_U=54945/100", "AFX_BORDER_SOFT_U=12/10",
                          "ScaleX=100/1", "ScaleY=100/1"});
  expectNone(crop, {"AFX_CROP_LEFT_U", "AFX_CROP_BOTTOM_U", "AFX_POS_X_U"});
  // The operations by their identifiers in the dictionary.
  EXPECT_NE(dump_.find("40354b09-153f-463f-834b-8018ad6a01ed"), std::string::npos);
  EXPECT_NE(dump_.find("47052d96-effc-431a-b2fe-3b4291c5d8fd"), std::string::npos);
  // No separate motion effect is written beside a promoted one.
  for (const std::string& l : lines) {
    for (const char* op : {"op='FCP Scale'", "op='FCP Position'", "op='FCP Crop'", "op='FCP Opacity'"}) {
      EXPECT_EQ(l.find(op), std::string::npos) << l;
    }
  }
}

// A fade of opacity alone, and a fade with a keyed zoom and move.
TEST_F(AafPromotion, KeyedOpacityAndZoom) {
  std::vector<std::string> lines = effects("fcp7-v5_tords-garasje_25.xml");
  if (lines.empty() && ModelHarness::samplesFolder().empty()) GTEST_SKIP() << "no shared samples";
  std::string fade = at(lines, 4334);
  EXPECT_EQ(fade.find("effect top 2 depth=0 op='Superimpose_2' "), 0u) << fade;
  EXPECT_NE(fade.find(" AFX_FG_KEY_OPACITY_U=["), std::string::npos) << fade;
  std::string zoom = at(lines, 1185);
  EXPECT_EQ(zoom.find("effect top 2 depth=0 op='Picture-In-Picture_v2' "), 0u) << zoom;
  // Keys at the clip's source frames 2, 67, 86 and 102 over its range 2 to
  // 150, the centre's 999 times its keys.
  expectParameters(zoom, {"AFX_FG_KEY_OPACITY_U=[84/147:100/1 100/147:0/1]", "ScaleX=[0/147:100/1 65/147:125/1]",
                          "ScaleY=[0/147:100/1 65/147:125/1]", "AFX_POS_X_U=[0/147:0/1 65/147:11448540/100000]",
                          "AFX_POS_Y_U=[0/147:0/1 65/147:-12278210/100000]"});
  EXPECT_NE(dump_.find("f9ff09d2-cc85-3d29-a982-a8776842dac0"), std::string::npos);
}

}  // namespace
