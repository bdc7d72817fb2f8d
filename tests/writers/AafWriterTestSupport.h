#pragma once

// Helpers of the AAF writer tests: a writer on an open file (as the MXF
// writer opens its own: the plain constructor, then the file, header and
// dictionary filled in, and the program's definitions registered), the
// independent readers run on what was written, and small text helpers.
//
// Files are made reproducible: mob ids come from a counter and timestamps
// from a fixed clock, so that whole dumps can be compared with golden files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "sdk/aaf/AAFConstants.h"
#include "sdk/aaf/AAFTestHooks.h"
#include "share/Settings.h"
#include "tests/support/TempHome.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TestLog.h"
#include "writers/AafWideText.h"
#include "writers/FcpAafExport.h"

namespace aaftest {

using mediafix::run;

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

inline std::string tool(const std::string& name) {
  return std::string("/usr/bin/python3 ") + quote(std::string(VANTREL_TOOLS) + "/" + name);
}

// The object tree of an AAF file as the independent reader prints it
// (without the MetaDictionary's contents unless asked); *status is its exit
// code (0 when the file was read without a problem).
inline std::string dump(const std::string& file, int* status = nullptr, bool withMeta = false) {
  return run(tool("aafdump.py") + (withMeta ? " " : " --skip-meta ") + quote(file) + " 2>&1", status);
}

inline int count(const std::string& text, const std::string& needle) {
  int c = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++c;
  return c;
}

// The lines of text that contain needle, trimmed of their indentation.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.find(needle) != std::string::npos) out.push_back(line.substr(line.find_first_not_of(' ')));
    start = end + 1;
  }
  return out;
}

// The mobs part of a dump: from "Content:" to the dictionary.
inline std::string contentOf(const std::string& text) {
  size_t from = text.find("    Content: ContentStorage");
  size_t to = text.find("    Dictionary: Dictionary");
  if (from == std::string::npos) return text;
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The AAF effect mode of the preferences that an option word stands for
// (0 none, 1 the edit protocol, 3 Avid compatible), so that what asks the
// preferences agrees with what asks the option word.
inline int effectModeOf(uint32_t options) {
  if (options & OptAvidEffects) return 3;
  if (options & (OptFcpEffects | OptFcpText)) return 1;
  return 0;
}

// The same reproducible ids and clock for every file of a test.
inline void reproducible() {
  static const aafTimeStamp_t clock = {{2024, 5, 17}, {12, 30, 0, 0}};
  AAFTestSetClock(&clock);
  AAFTestSetIdSeed(0x5eed);
}

// A writer on a new file, ready for its operations; save() writes it.
class TestWriter : public FcpAafExport {
 public:
  TestWriter(const std::string& path, uint32_t options, bool fourK = false)
      : TestWriter(path, options, fourK ? kAAFFileKind_Aaf4KBinary : kAAFFileKind_Aaf512Binary) {}
  // A file of the kind given (kAAFFileKind_AafKlvBinary: an MXF file).
  TestWriter(const std::string& path, uint32_t options, const aafUID_t& kind)
      : FcpAafExport(&FcpExportContext::instance(), nullptr, options), path_(path) {
    FcpExportContext::instance().options = options;
    reproducible();
    EXPECT_EQ(LoadAafLibrary(), 0);
    AafWideText wide(path.c_str());
    AafWideText company("Tarnwick"), product("writer test"), platform("Linux");
    aafProductVersion_t version{};
    aafProductIdentification_t ident{};
    ident.companyName = const_cast<aafCharacter*>(company.get());
    ident.productName = const_cast<aafCharacter*>(product.get());
    ident.productVersionString = const_cast<aafCharacter*>(product.get());
    ident.platform = const_cast<aafCharacter*>(platform.get());
    ident.productVersion = &version;
    openResult = AAFFileOpenNewModifyEx(wide, &kind, 0, &ident, &file);
    if (openResult != 0 || !file) {
      ADD_FAILURE() << "open failed " << std::hex << openResult;
      return;
    }
    EXPECT_EQ(file->GetHeader(&header), 0);
    void* second = nullptr;
    if (header->QueryInterface(IID_IAAFHeader2, &second) == 0) header2 = static_cast<IAAFHeader2*>(second);
    EXPECT_EQ(header->GetDictionary(&dictionary), 0);
    RegisterTypesAndParameters(file);
    RegisterOperationDefs(file);
    RegisterContainerDefs(file);
  }

  // Saves and closes the file; 0 on success.
  AAFRESULT save() {
    if (!file) return AAFRESULT_NOT_OPEN;
    AAFRESULT r = file->Save();
    if (r == 0) r = file->Close();
    return r;
  }

  IAAFFile* aafFile() const { return file; }
  IAAFDictionary* dict() const { return dictionary; }
  IAAFHeader* head() const { return header; }
  const std::string& path() const { return path_; }

  // Saves and returns the reader's dump; fails the test when the file does
  // not read back cleanly.
  std::string saveAndDump(bool withMeta = false) {
    EXPECT_EQ(save(), 0) << AAFGetLastErrorText();
    int status = -1;
    std::string text = aaftest::dump(path_, &status, withMeta);
    EXPECT_EQ(status, 0) << text;
    return text;
  }

  AAFRESULT openResult = -1;

 private:
  std::string path_;
};

// A test's temporary home, a log of its own and the settings at their
// defaults; the writer's options in the export context.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettingsToDefaults();
    FcpExportContext& ctx = FcpExportContext::instance();
    savedOptions_ = ctx.options;
    savedPreferences_ = ctx.preferences;
    preferences_.reset(new FcpPreferences(""));
    ctx.preferences = preferences_.get();
  }
  void TearDown() override {
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.options = savedOptions_;
    ctx.preferences = savedPreferences_;
    resetSettingsToDefaults();
  }
  FcpPreferences& prefs() { return *preferences_; }
  std::string file(const std::string& name) const { return home.file(name); }

  TempHome home;
  TestLog log;

 private:
  uint32_t savedOptions_ = 0;
  FcpPreferences* savedPreferences_ = nullptr;
  std::unique_ptr<FcpPreferences> preferences_;
};

}  // namespace aaftest
