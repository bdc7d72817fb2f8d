#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "platform/host/XmemlFileHost.h"
#include "plugin/FcpWriterFactory.h"
#include "plugin/HostLayer.h"
#include "plugin/fcpVANTREL.h"
#include "share/Settings.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/ScriptedNavUser.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kExample = std::string(VANTREL_FIXTURES) + "/../../examples/two-clips.xml";

// One export through the plug-in's messages, as a host sends them, with a
// chance to act between init and execute.
class PluginRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.writePlainLogSettings();  // a plain diagnostic log, which the test reads
    setExportWriter(0, RecordingExport::runner(RecordingExport::Format::Aaf));
    setExportWriter(1, RecordingExport::runner(RecordingExport::Format::Omf));
    ASSERT_TRUE(host_.load(kExample));
    host_.setAlertStream(alerts_ = std::tmpfile());
  }
  void TearDown() override {
    setExportWriter(0, nullptr);
    setExportWriter(1, nullptr);
    setHostServices(nullptr);
    std::fclose(alerts_);
  }
  std::string log() const { return TempHome::readFile(home_.path() + "/state/Tarnwick/Logs/Vantrel FCP.log"); }

  void exportTo(const std::string& path, const std::function<void(FcpExportContext&)>& beforeExecute) {
    ScriptedNavUser user;
    user.push(ScriptedNavUser::save(path));
    {
      fcpVANTREL plugin;
      plugin.dataInterchangePlugin(nullptr, &host_);
      ASSERT_TRUE(host_.commandRegistered());
      FcpExportContext& ctx = FcpExportContext::instance();
      ASSERT_NE(ctx.log, nullptr);  // init started the context
      if (beforeExecute) beforeExecute(ctx);
      plugin.executeCommand(host_.registeredCommand(), &host_, nullptr, nullptr);
      after_ = ctx.record;
      afterLogOpen_ = ctx.log != nullptr;
    }
    // The plug-in's dealloc ran the terminate callback: the context finished.
    EXPECT_EQ(FcpExportContext::instance().log, nullptr);
    EXPECT_EQ(FcpExportContext::instance().preferences, nullptr);
  }

  TempHome home_;
  XmemlFileHost host_;
  FILE* alerts_ = nullptr;
  FcpErrorRecord after_;
  bool afterLogOpen_ = false;
};

TEST_F(PluginRun, MediaServerPasswordStaysInMemory) {
  const char* secret = "s3cret-Passw0rd";
  std::string settingSeen;
  exportTo(home_.file("cut.aaf"), [&](FcpExportContext& ctx) {
    ctx.preferences->setEditShareServer(0, "media.example");
    ctx.preferences->setEditShareUser(0, "editor");
    ctx.preferences->setEditSharePasswd(0, secret);
  });
  EXPECT_TRUE(afterLogOpen_);
  EXPECT_EQ(after_.firstError, 0);
  std::string text = log();
  // The example's media is not on this machine: warning 303 only.
  EXPECT_NE(text.find(">> done. 0 0x00000002"), std::string::npos);
  EXPECT_EQ(text.find(secret), std::string::npos);
  EXPECT_EQ(TempHome::readFile(home_.file("cut.aaf")).find(secret), std::string::npos);
  EXPECT_EQ(TempHome::readFile(home_.file("cut.html")).find(secret), std::string::npos);
}

TEST_F(PluginRun, MediaFolderOnlyForMediaThatIsMade) {
  // The AAF defaults link the media: no folder. The OMF defaults embed the
  // audio: the folder named after the output is made.
  exportTo(home_.file("linked.aaf"), nullptr);
  EXPECT_FALSE(TempHome::exists(home_.file("linked")));
  exportTo(home_.file("embedded.omf"), [](FcpExportContext& ctx) { ctx.preferences->setFileFormat(1); });
  EXPECT_TRUE(TempHome::exists(home_.file("embedded")));
  EXPECT_EQ(after_.firstError, 0);
  EXPECT_NE(log().find(">> OMF exporting..."), std::string::npos);
}

TEST_F(PluginRun, AvidEffectsSetTheLegacySettings) {
  setSettingAafLegacyDataDefs(false);
  setSettingDvCompressionType(2);
  exportTo(home_.file("avid.aaf"), nullptr);  // effect mode 3 by default
  EXPECT_TRUE(getSettingAafLegacyDataDefs());
  EXPECT_EQ(getSettingDvCompressionType(), 1);
}

TEST_F(PluginRun, CancelledDialogWritesOnlyTheClosingLine) {
  ScriptedNavUser user;  // no answer: cancelled
  {
    fcpVANTREL plugin;
    plugin.dataInterchangePlugin(nullptr, &host_);
    plugin.executeCommand(host_.registeredCommand(), &host_, nullptr, nullptr);
  }
  std::string text = log();
  EXPECT_EQ(text.find(">> retrieving XML"), std::string::npos);
  EXPECT_NE(text.find(">> done. 0 0x00000000"), std::string::npos);
  EXPECT_EQ(host_.alertCount(), 0);
}

}  // namespace
