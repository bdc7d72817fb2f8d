/*
 * Checks command-line option flags on their whole way from words to preferences. OptionFlags::take
 * turns the words into requests, and OptionFlags::apply then checks them against one output format
 * and writes them into FcpPreferences, either all of them or none. Format 0 is AAF, 1 is OMF and 2
 * is XML. The preferences use a file in a temporary home and credentials in memory, while a fake
 * terminal answers from g_answer. That terminal, the current credential store and the settings are
 * global, so the fixture sets them up before each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/FcpPreferences.h"
#include "platform/CredentialStore.h"
#include "platform/CredentialStoreMemory.h"
#include "platform/PreferencesStore.h"
#include "platform/TerminalPrompt.h"
#include "plugin/OptionFlags.h"
#include "share/Settings.h"
#include "tests/support/TempHome.h"

namespace {

// The terminal the access dialog asks on: without an answer there is no
// terminal; with one, Enter keeps the host and user and the answer is the
// password.
const char* g_answer = nullptr;
// Counts questions for hidden input only, so that tests can tell whether the password was asked
// for; the host and user questions leave it alone.
int g_asked = 0;
TerminalPrompt::Answer fakeTerminal(const char*, bool secret, std::string* answer) {
  // The answer is not written in this case, so only the return value tells the caller what
  // happened.
  if (!g_answer) return TerminalPrompt::NoTerminal;
  if (secret) ++g_asked;
  *answer = secret ? g_answer : "";
  return TerminalPrompt::Answered;
}

// prefs_ works with raw pointers to store_ and credentials_. It is declared after them and reset
// first in TearDown, so it never outlives what it points to.
class OptionFlagsTest : public ::testing::Test {
 protected:
  // Some tests also call this by hand to start afresh within one test. The file path and the
  // credential store stay the same across such calls, so a fresh start gives the defaults only as
  // long as nothing has been saved in between.
  void SetUp() override {
    resetSettingsToDefaults();
    store_.reset(PreferencesStore::onFile(home_.file("prefs.plist")));
    prefs_.reset(new FcpPreferences(VANTREL_RESOURCE_DIR, store_.get(), &credentials_));
    previousStore_ = CredentialStore::setCurrent(&credentials_);
    previousAsker_ = TerminalPrompt::setAsker(fakeTerminal);
    g_answer = nullptr;
    g_asked = 0;
  }
  void TearDown() override {
    prefs_.reset();
    TerminalPrompt::setAsker(previousAsker_);
    CredentialStore::setCurrent(nullptr);
  }

  // Parses the words as a command line and applies them to the format.
  bool flags(int format, const std::vector<std::string>& words, std::string* error) {
    // Requests are only collected here. Nothing reaches the preferences until every word has been
    // parsed, so a mistake in the last word leaves the earlier flags without effect.
    std::vector<OptionFlags::Request> requests;
    for (size_t i = 0; i < words.size(); ++i) {
      std::string takeError;
      // take moves i onto a value given as a separate word: for "--effects", "protocol" it goes
      // from 0 to 1, and the loop's own step then leads to the next flag. It returns false for a
      // word that is no flag at all, while a known flag with a bad or missing value returns true
      // and fills takeError.
      if (!OptionFlags::take(words, &i, &requests, &takeError)) {
        *error = "not a flag: " + words[i];
        return false;
      }
      if (!takeError.empty()) {
        *error = takeError;
        return false;
      }
    }
    return OptionFlags::apply(*prefs_, format, requests, error);
  }

  TempHome home_;
  std::unique_ptr<PreferencesStore> store_;
  CredentialStoreMemory credentials_;
  std::unique_ptr<FcpPreferences> prefs_;
  CredentialStore* previousStore_ = nullptr;
  TerminalPrompt::Asker previousAsker_ = nullptr;
};

// Each row applies its words to one format and reads a single option back. Values may follow an
// equals sign or stand as the next word. Project types and compressions can be given by name, in
// any letter case, or by number: "720P 50" selects 8, and "3" selects 3.
TEST_F(OptionFlagsTest, EachFlagWritesItsOption) {
  struct Case {
    int format;
    std::vector<std::string> words;
    // Wraps the getter for the row's own format; on/off options are turned into 1 or 0 so that all
    // rows can compare an int.
    std::function<int(FcpPreferences&)> read;
    int value;
  } cases[] = {
      {0, {"--effects", "protocol"}, [](FcpPreferences& p) { return p.getEffectMode(0); }, 2},
      {0, {"--effects=protocol", "--effects", "avid", "--effects", "protocol"},
       [](FcpPreferences& p) { return p.getEffectMode(0); }, 2},
      {0, {"--project", "1080i 59.94"}, [](FcpPreferences& p) { return p.getProjectSelector(0); }, 11},
      {0, {"--project", "720P 50"}, [](FcpPreferences& p) { return p.getProjectSelector(0); }, 8},
      {1, {"--project", "3"}, [](FcpPreferences& p) { return p.getProjectSelector(1); }, 3},
      {0, {"--compression", "DV50"}, [](FcpPreferences& p) { return p.getCompressionSelector(0); }, 3},
      {0, {"--compression", "9"}, [](FcpPreferences& p) { return p.getCompressionSelector(0); }, 9},
      {0, {"--video-media", "create"}, [](FcpPreferences& p) { return p.getVideoMedia(0, false); }, 1},
      {0, {"--audio-media", "embed"}, [](FcpPreferences& p) { return p.getAudioMedia(0, false); }, 2},
      // The controls that other choices enable come with those choices
      // (in any order of the words: the panel is clicked in its own).
      {1, {"--audio-media", "create", "--omf-mode", "daw"}, [](FcpPreferences& p) { return p.getAudioMedia(1, false); }, 1},
      {0, {"--audio-file", "pcm", "--audio-media", "create"}, [](FcpPreferences& p) { return p.getAudioFormat(0); }, 3},
      {1, {"--omf-mode", "daw", "--audio-media", "create", "--audio-file", "wave"},
       [](FcpPreferences& p) { return p.getAudioFormat(1); }, 1},
      {0, {"--sample-rate", "44100", "--audio-media", "embed"}, [](FcpPreferences& p) { return p.getSampleRate(0); }, 44100},
      {1, {"--sample-size", "24", "--omf-mode", "daw"}, [](FcpPreferences& p) { return p.getSampleSize(1); }, 24},
      {0, {"--audio-media", "embed", "--handles", "entire"}, [](FcpPreferences& p) { return p.getHandleType(0); }, 1},
      {1, {"--omf-mode", "daw", "--handles", "frames"}, [](FcpPreferences& p) { return p.getHandleType(1); }, 3},
      {0, {"--handle-frames", "120", "--video-media", "create"}, [](FcpPreferences& p) { return p.getHandleSize(0); }, 120},
      {0, {"--media-tc-fps", "24", "--project", "23.976p NTSC"}, [](FcpPreferences& p) { return p.getMediaTcFps(0); }, 24},
      {1, {"--omf-mode", "daw"}, [](FcpPreferences& p) { return p.getOmfMode(1); }, 2},
      {0, {"--ama-link", "on"}, [](FcpPreferences& p) { return p.getAmaLink(0) ? 1 : 0; }, 1},
      {2, {"--prune", "on"}, [](FcpPreferences& p) { return p.getPrune(2) ? 1 : 0; }, 1},
      {0,
       {"--media-server-host", "media.example", "--media-server-user", "ed", "--media-server", "on"},
       [](FcpPreferences& p) { return p.getEditShareMedia(0) ? 1 : 0; },
       1},
  };
  for (const Case& c : cases) {
    // gtest runs SetUp once for the whole test, so every row calls it again. Otherwise an option
    // left by one row, such as the daw mode, could enable a control that the next row has to
    // enable itself.
    SetUp();
    std::string error;
    EXPECT_TRUE(flags(c.format, c.words, &error)) << c.words[0] << ": " << error;
    EXPECT_EQ(c.read(*prefs_), c.value) << c.words[0];
    // Applying changes the preferences in memory and leaves them marked as unsaved; storing them
    // is a separate call to save.
    EXPECT_TRUE(prefs_->isDirty()) << c.words[0];
    TearDown();
  }
}

// take is not told the format, so a refusal that depends on it can only come from apply, after all
// words were parsed. Rows that put a valid --handle-frames 10 before the bad flag show that apply
// does not stop halfway with the first option already written.
TEST_F(OptionFlagsTest, RefusedFlagsChangeNothing) {
  struct Case {
    int format;
    std::vector<std::string> words;
    // Only the start of the expected message, because some messages go on with a list of what is
    // offered.
    const char* error;
  } cases[] = {
      {1, {"--handle-frames", "10", "--effects", "avid"}, "--effects is not an option of the OMF format"},
      {0, {"--omf-mode", "daw"}, "--omf-mode is not an option of the AAF format"},
      {2, {"--handles", "none"}, "--handles is not an option of the XML format"},
      {0, {"--handles", "some"}, "--handles takes entire|none|frames, not 'some'"},
      {0, {"--effects", "Avid"}, "--effects takes avid|protocol, not 'Avid'"},
      {0, {"--handle-frames", "-5"}, "--handle-frames takes a number of frames, not '-5'"},
      {0, {"--handle-frames", "12x"}, "--handle-frames takes a number of frames, not '12x'"},
      {1, {"--audio-media", "link"}, "--audio-media of the OMF format is create or embed"},
      {1, {"--omf-mode", "daw", "--audio-media", "create", "--audio-file", "pcm"},
       "--audio-file pcm is not an option of the OMF format: PCM audio is written as MXF files, which an OMF "
       "composition cannot describe (wave or aifc)"},
      {0, {"--project", "0"}, "no project type '0'; offered: "},
      {0, {"--project", "24p PAL"}, "no project type '24p PAL'; offered: "},  // in the file, not offered
      {0, {"--project", "720p 50", "--compression", "DV50"},
       "no compression 'DV50' in project type '720p 50'; offered: 'DNxHD 120'"},
      {0, {"--media-server", "on"}, "--media-server on needs --media-server-host and --media-server-user"},
      {0, {"--media-server-host", "a\tb"}, "--media-server-host holds a control character"},
      {0, {"--media-server-user", std::string(40, 'u')}, "--media-server-user is longer than 39 bytes"},
      {0, {"--handles"}, "--handles needs entire|none|frames"},
      {0, {"--media-server-password-prompt=x"}, "--media-server-password-prompt takes no value"},
      // No terminal answers: the flags before the prompt stay unapplied.
      {1, {"--handle-frames", "10", "--media-server-password-prompt"},
       "no terminal to ask for the media server's password"},
  };
  for (const Case& c : cases) {
    SetUp();
    std::string error;
    EXPECT_FALSE(flags(c.format, c.words, &error)) << c.error;
    // Compares just as many characters as the expected text has, so a list after "offered: " may
    // change without breaking the row.
    EXPECT_EQ(error.compare(0, std::string(c.error).size(), c.error), 0) << error;
    EXPECT_FALSE(prefs_->isDirty()) << c.error;
    // 30 is the untouched OMF value; a 10 here would mean that the valid flag before the refused
    // one had been written.
    EXPECT_EQ(prefs_->getHandleSize(1), 30) << c.error;
    TearDown();
  }
}

// The compressions on offer depend on the project type, so the project has to be in place before
// the compression name is looked up. The lower-case name finds the entry, and compressions() then
// holds the six that belong to this project.
TEST_F(OptionFlagsTest, AProjectBringsItsCompressions) {
  std::string error;
  ASSERT_TRUE(flags(0, {"--project", "1080i 59.94", "--compression", "dnxhd 220 x"}, &error)) << error;
  EXPECT_STREQ(prefs_->compressionInfo(0)->name, "DNxHD 220 X");
  EXPECT_EQ(prefs_->compressions().count(), 6);
  EXPECT_EQ(prefs_->projectInfo(0)->height, 1080);
}

TEST_F(OptionFlagsTest, AmaLinkLinksAllMedia) {
  std::string error;
  // Starts from 1 for video and 2 for audio, so that the zeros below can only be the work of the
  // AMA link.
  ASSERT_TRUE(flags(0, {"--video-media", "create", "--audio-media", "embed"}, &error)) << error;
  ASSERT_TRUE(flags(0, {"--ama-link", "on"}, &error)) << error;
  EXPECT_EQ(prefs_->getVideoMedia(0, false), 0);
  EXPECT_EQ(prefs_->getAudioMedia(0, false), 0);
  // With the link on, the media choices are not offered: asked for in one
  // go with it, they are refused and nothing changes.
  EXPECT_FALSE(flags(0, {"--video-media", "create", "--ama-link", "on"}, &error));
  EXPECT_EQ(error, "--video-media create is not available: the AMA link is on (--ama-link)");
  // Switching the link off makes the media choices available at once, so both may stand in the
  // same command line.
  ASSERT_TRUE(flags(0, {"--ama-link", "off", "--video-media", "create"}, &error)) << error;
  EXPECT_EQ(prefs_->getVideoMedia(0, false), 1);
  EXPECT_FALSE(prefs_->getAmaLink(0));
}

TEST_F(OptionFlagsTest, MediaServerPasswordComesFromTheTerminalOrTheStore) {
  std::string error;
  // Asked on purpose: the answer becomes the option and, saved, the
  // credential item; it never was an argument.
  g_answer = "typed-secret";
  ASSERT_TRUE(flags(1, {"--media-server-password-prompt"}, &error)) << error;
  EXPECT_EQ(g_asked, 1);
  EXPECT_STREQ(prefs_->getEditSharePasswd(1), "typed-secret");
  ASSERT_EQ(prefs_->save(), 0);
  std::string stored;
  // The credential item's name contains the format, so each format keeps a password of its own;
  // format 1 is stored under OMF.
  ASSERT_TRUE(credentials_.find("Tarnwick:Vantrel:OMF:edit share passwd", &stored));
  EXPECT_EQ(stored, "typed-secret");
  // The saved preferences file must not contain the password; it goes to the credential store
  // alone.
  EXPECT_EQ(TempHome::readFile(home_.file("prefs.plist")).find("typed-secret"), std::string::npos);

  // Turning the server on without a password asks only when none is stored.
  credentials_.store("Tarnwick:Vantrel:AAF:edit share passwd", "label", "kept");
  // The terminal would still answer here. An unchanged g_asked and the stored value coming back
  // show that it was not asked.
  ASSERT_TRUE(flags(0, {"--media-server-host", "h", "--media-server-user", "u", "--media-server", "on"}, &error));
  EXPECT_EQ(g_asked, 1);
  EXPECT_STREQ(prefs_->getEditSharePasswd(0), "kept");

  // No terminal: the prompt flag is refused.
  g_answer = nullptr;
  // The XML format refuses the flag as well; the message is compared only for AAF, on the next
  // call.
  EXPECT_FALSE(flags(2, {"--media-server-password-prompt"}, &error));
  EXPECT_FALSE(flags(0, {"--media-server-password-prompt"}, &error));
  EXPECT_EQ(error, "no terminal to ask for the media server's password");
}

// Guards the table against slips when a row is added: flags and command numbers have to be unique,
// every flag has to appear in the help text, and formats must not be zero.
TEST_F(OptionFlagsTest, TableAndHelp) {
  int count = 0;
  const OptionFlags::Row* rows = OptionFlags::table(&count);
  ASSERT_GT(count, 0);
  std::set<std::string> flagsSeen;
  std::set<uint32_t> commands;
  std::string help = OptionFlags::helpText();
  for (int i = 0; i < count; ++i) {
    // insert reports false in second when the value is already in the set, which is how a
    // duplicate shows up.
    EXPECT_TRUE(flagsSeen.insert(rows[i].flag).second) << rows[i].flag;
    EXPECT_TRUE(commands.insert(rows[i].command).second) << rows[i].flag;
    // Compares addresses, so find has to return the row inside the table and not a copy.
    EXPECT_EQ(OptionFlags::find(rows[i].flag), &rows[i]);
    EXPECT_NE(help.find(rows[i].flag), std::string::npos) << rows[i].flag;
    EXPECT_NE(rows[i].formats, 0) << rows[i].flag;
  }
  // No flag takes the password itself.
  for (const std::string& f : flagsSeen) {
    // Goes by the flag's name, so a new password flag is covered without a change here. A null
    // argument marks a flag that takes no value, which keeps the password off the command line.
    if (f.find("password") != std::string::npos) {
      EXPECT_EQ(OptionFlags::find(f)->argument, nullptr) << f;
    }
  }
  EXPECT_EQ(OptionFlags::find("--nothing"), nullptr);
}

}  // namespace
