/*
 * Checks string preferences kept in a plist file by setting values in memory, writing them with
 * synchronize() and judging the result through a separate Python reader or a second store. Changes
 * wait in the store until synchronize() merges them into the file as it stands at that moment, and
 * a store keeps its own reading until invalidate() or its own synchronize(). Each test makes a
 * TempHome before it touches a path, because the default location follows the current home. The
 * application name behind current() is shared by the whole process, so the test that changes it
 * puts it back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/PreferencesStore.h"
#include "tests/support/TempHome.h"

namespace {

// Runs a command and returns its standard output.
std::string run(const std::string& command, int* status = nullptr) {
  // When popen fails the result is an empty string and *status keeps the caller's value, so a
  // caller should preset it to something other than 0.
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose returns a wait status rather than a plain exit code. Comparing it with 0 is enough to
  // tell a clean exit from everything else.
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// The independent reader's view of a plist file.
std::string plistcheck(const std::string& path, int* status = nullptr) {
  // Error output is folded into the result, so a Python traceback appears in the failed
  // comparison. The path stands between single quotes and must not contain one itself.
  return run("/usr/bin/python3 " VANTREL_TOOLS "/plistcheck.py '" + path + "' 2>&1", status);
}

// A folder that can't be opened gives an empty list. Names come in whatever order readdir
// delivers, which doesn't matter to the callers here because they expect exactly one entry.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

TEST(PreferencesStore, WritesAPlistThatOtherToolsRead) {
  TempHome home;
  PreferencesStore store("com.example.host");
  EXPECT_EQ(store.path(), home.path() + "/config/com.example.host.plist");
  EXPECT_FALSE(store.hasValue("a"));
  store.setValue("Tarnwick:Vantrel:file format", "1");
  store.setValue("Tarnwick:Vantrel:AAF:edit share server", "m<&>\"s' \xC3\xA9t\xC3\xA9");
  store.setValue("multi", "one\ttwo\nthree\rfour");
  store.setValue("empty", "");
  // Visible before it is written.
  std::string v;
  ASSERT_TRUE(store.copyValue("Tarnwick:Vantrel:file format", &v));
  EXPECT_EQ(v, "1");
  // setValue changes the store's memory and leaves the disk alone, so the file must not exist
  // before synchronize().
  EXPECT_FALSE(TempHome::exists(store.path()));

  ASSERT_TRUE(store.synchronize());
  int status = -1;
  // The lines come in key order, not in the order of the setValue calls: "AAF" sorts before "file
  // format". Tabs and line ends inside a value are printed as backslash escapes, which keeps one
  // line per key.
  EXPECT_EQ(plistcheck(store.path(), &status),
            "Tarnwick:Vantrel:AAF:edit share server\tstring:m<&>\"s' \xC3\xA9t\xC3\xA9\n"
            "Tarnwick:Vantrel:file format\tstring:1\n"
            "empty\tstring:\n"
            "multi\tstring:one\\ttwo\\nthree\\rfour\n");
  EXPECT_EQ(status, 0);
  // Only the plist is left in the folder: the temporary file was renamed.
  EXPECT_EQ(filesIn(home.path() + "/config"), std::vector<std::string>{"com.example.host.plist"});

  // A new store reads back exactly what was set.
  PreferencesStore again("com.example.host");
  // The carriage return is the delicate part: an XML parser turns a bare one into a line feed, so
  // it survives only if the writer stores it in escaped form.
  ASSERT_TRUE(again.copyValue("multi", &v));
  EXPECT_EQ(v, "one\ttwo\nthree\rfour");
  ASSERT_TRUE(again.copyValue("Tarnwick:Vantrel:AAF:edit share server", &v));
  EXPECT_EQ(v, "m<&>\"s' \xC3\xA9t\xC3\xA9");
  ASSERT_TRUE(again.copyValue("empty", &v));
  EXPECT_EQ(v, "");
}

// Two stores on one file stand in for two processes. The file must end up with the changes of
// both, so synchronize() has to apply the store's own changes to the current file and not write
// back its older reading.
TEST(PreferencesStore, SynchronizeKeepsWhatAnotherProcessWrote) {
  TempHome home;
  PreferencesStore first("host");
  PreferencesStore second("host");
  EXPECT_FALSE(second.hasValue("k1"));  // second has read the (absent) file
  first.setValue("k1", "from first");
  first.setValue("gone", "x");
  ASSERT_TRUE(first.synchronize());
  second.setValue("k2", "from second");
  // In the reading that second holds there is no "gone", yet the removal must still be remembered
  // and applied to the file that first has written in the meantime.
  second.removeValue("gone");
  ASSERT_TRUE(second.synchronize());
  EXPECT_EQ(plistcheck(second.path()), "k1\tstring:from first\nk2\tstring:from second\n");
  std::string v;
  // After synchronize() second also sees the other store's value, so its reading was renewed along
  // with the file.
  EXPECT_TRUE(second.copyValue("k1", &v));
  EXPECT_EQ(v, "from first");
  // first still holds its own reading until told to read again.
  EXPECT_TRUE(first.hasValue("gone"));
  first.invalidate();
  EXPECT_FALSE(first.hasValue("gone"));
  EXPECT_TRUE(first.hasValue("k2"));
}

TEST(PreferencesStore, ReadsPlistsOfOtherToolsAndSurvivesBadFiles) {
  TempHome home;
  std::string path = home.file("other.plist");
  // Written by plistlib with typed values.
  run("/usr/bin/python3 -c \"import plistlib; plistlib.dump({'n': 7, 't': True, 'f': False, 's': 'x', "
      "'list': [1], 'd': {'a': 1}}, open('" + path + "', 'wb'))\"");
  // onFile takes an explicit path in place of an application name. Numbers and booleans are read
  // as text, true as "1" and false as "0", while arrays and dictionaries count as no value.
  std::unique_ptr<PreferencesStore> store(PreferencesStore::onFile(path));
  struct Case {
    const char* key;
    const char* value;  // null: no value
  } cases[] = {{"n", "7"}, {"t", "1"}, {"f", "0"}, {"s", "x"}, {"list", nullptr}, {"d", nullptr}};
  for (const Case& c : cases) {
    std::string v;
    bool found = store->copyValue(c.key, &v);
    EXPECT_EQ(found, c.value != nullptr) << c.key;
    if (c.value) {
      EXPECT_EQ(v, c.value) << c.key;
    }
  }

  // Files that are no plist give no values and are replaced on the next write.
  for (const char* bad : {"not xml at all", "<?xml version=\"1.0\"?><root/>", "<plist><array/></plist>", ""}) {
    // Every round starts from a fresh bad file and a fresh store, so no earlier reading can hide
    // how the text is parsed. The last round is an empty file.
    TempHome::writeFile(path, bad);
    std::unique_ptr<PreferencesStore> s(PreferencesStore::onFile(path));
    EXPECT_FALSE(s->hasValue("n")) << bad;
    s->setValue("k", "v");
    EXPECT_TRUE(s->synchronize()) << bad;
    EXPECT_EQ(plistcheck(path), "k\tstring:v\n") << bad;
  }

  // An entity declared in the file is not expanded from outside.
  TempHome::writeFile(home.file("secret.txt"), "outside");
  TempHome::writeFile(path, "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY x SYSTEM \"file://" +
                                home.file("secret.txt") +
                                "\">]>\n<plist version=\"1.0\"><dict><key>k</key><string>&x;</string></dict></plist>\n");
  std::unique_ptr<PreferencesStore> s(PreferencesStore::onFile(path));
  std::string v;
  // The result is ignored on purpose: refusing the value and giving an empty one are both
  // accepted. What matters is that the other file's content doesn't appear.
  s->copyValue("k", &v);
  EXPECT_EQ(v.find("outside"), std::string::npos);
}

TEST(PreferencesStore, FailedWriteKeepsTheChanges) {
  TempHome home;
  // The folder of the file is a regular file: nothing can be created in it.
  TempHome::writeFile(home.file("blocker"), "x");
  std::unique_ptr<PreferencesStore> store(PreferencesStore::onFile(home.file("blocker/p.plist")));
  store->setValue("k", "v");
  EXPECT_FALSE(store->synchronize());
  EXPECT_TRUE(store->hasValue("k"));
  // The failed write must leave no temporary file behind in the folder above either.
  EXPECT_EQ(filesIn(home.path()), std::vector<std::string>{"blocker"});
}

TEST(PreferencesStore, StorableText) {
  // Some literals are split in two because a hex escape takes every hex digit that follows it:
  // "\x01b" would be one character and not 0x01 followed by "b".
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"a\x01" "b\x1f" "c\x7f", "abc\x7f"},          // C0 controls dropped; DEL is allowed in XML
      {"caf\xC3\xA9", "caf\xC3\xA9"},                // UTF-8 kept
      {"bad\xC3" "x", "badx"},                        // truncated sequence
      {"\xC0\xAF" "over", "over"},                    // overlong form
      {"\xED\xA0\x80" "sur", "sur"},                  // surrogate
      {"\xF0\x9F\x8E\xAC" "film", "\xF0\x9F\x8E\xAC" "film"},
      {"\xEF\xBF\xBE" "nc", "nc"},                    // U+FFFE is no XML character
  };
  for (const Case& c : cases) EXPECT_EQ(PreferencesStore::storableText(c.in), c.out) << c.in;

  TempHome home;
  PreferencesStore store("host");
  // Keys are filtered in the same way as values: "k\x02" is stored as "k", and "v\x01\xFF" loses
  // both the control character and the stray byte.
  store.setValue("k\x02", "v\x01\xFF");
  ASSERT_TRUE(store.synchronize());
  EXPECT_EQ(plistcheck(store.path()), "k\tstring:v\n");
}

TEST(PreferencesStore, CurrentFollowsTheApplicationAndTheHome) {
  std::string oldApp = PreferencesStore::currentApplication();
  {
    TempHome home;
    PreferencesStore::setCurrentApplication("first");
    EXPECT_EQ(PreferencesStore::current().path(), home.path() + "/config/first.plist");
    // An empty name selects the default "vantrel"; it doesn't produce a file without a name.
    PreferencesStore::setCurrentApplication("");
    EXPECT_EQ(PreferencesStore::currentApplication(), "vantrel");
    EXPECT_EQ(PreferencesStore::current().path(), home.path() + "/config/vantrel.plist");
  }
  TempHome other;
  // The name stays "vantrel" while the home has changed, so current() must notice the new folder
  // and not hand out the store it made for the old one.
  EXPECT_EQ(PreferencesStore::current().path(), other.path() + "/config/vantrel.plist");
  PreferencesStore::setCurrentApplication(oldApp);
}

}  // namespace
