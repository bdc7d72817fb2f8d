// The AAF writer's export run: library start, file creation, identification,
// registration of the definitions, the walk, saving and closing, Finder
// info, and the failures of each step.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>

#include "ProductSettings.h"
#include "model/FcpSequence.h"
#include "model/FcpSourceRef.h"
#include "model/FcpVersionInfo.h"
#include "share/DFile.h"
#include "tests/support/Golden.h"
#include "tests/writers/AafWriterTestSupport.h"
#include "writers/AafPtr.h"

using aaftest::TestWriter;

namespace {

// A sequence without XML that writes a composition of one source clip in
// phase 11 (so that the export is not empty) and lets a test act in a phase.
class ProbeSequence : public FcpSequence {
 public:
  ProbeSequence() : FcpSequence(nullptr, true, nullptr) {}
  int exportPhase(FcpBaseExport* w, int phase, void*, double) override {
    if (phase == 11) {
      uintptr_t comp = 0, clip = 0, slot = 0;
      FcpSourceRef ref;
      ref.slotId = 1;
      if (w->CreateCompositionMob("probe", &comp, true, 0, 0) == 0 &&
          w->CreateSourceClip(1, 25, &ref, 0, &clip) == 0)
        w->AppendCompositionSlot(comp, {25, 1}, clip, 0, 1, &slot);
      for (uintptr_t* h : {&comp, &clip, &slot}) w->ReleaseObject(h);
    }
    if (onPhase) onPhase(phase, w);
    return 0;
  }
  std::function<void(int, FcpBaseExport*)> onPhase;
};

class AafExport : public aaftest::WriterTest {
 protected:
  void SetUp() override {
    aaftest::WriterTest::SetUp();
    FcpExportContext::instance().record.clear();
    aaftest::reproducible();
  }
  void TearDown() override {
    AAFTestSetLoadResult(0);
    AAFTestSetOpenResult(0);
    FcpExportContext::instance().record.clear();
    aaftest::WriterTest::TearDown();
  }
  // Runs the whole export into path.
  void exportTo(const std::string& path, uint32_t options = OptAaf | OptVideo | OptAudio | OptAafEffects) {
    DFile output(path.c_str(), PathKindPosix);
    FcpAafExport writer(&FcpExportContext::instance(), &output, &sequence, options);
  }
  FcpErrorRecord& record() { return FcpExportContext::instance().record; }

  ProbeSequence sequence;
};

std::string jsonField(const std::string& json, const std::string& name) {
  size_t at = json.find("\"" + name + "\": ");
  if (at == std::string::npos) return "";
  at += name.size() + 4;
  return json.substr(at, json.find_first_of(",\n}", at) - at);
}

}  // namespace

TEST_F(AafExport, SectorSizeFollowsTheSetting) {
  struct Case {
    bool fourK;
    const char* sectorSize;
  };
  for (const Case& c : {Case{true, "4096"}, Case{false, "512"}}) {
    setSettingAaf4kBlockSize(c.fourK);
    std::string path = file(std::string("sectors") + c.sectorSize + ".aaf");
    exportTo(path);
    EXPECT_EQ(record().firstError, 0);
    int status = -1;
    std::string json = aaftest::run(aaftest::tool("aafdump.py") + " --json " + aaftest::quote(path), &status);
    EXPECT_EQ(status, 0) << json;
    EXPECT_EQ(jsonField(json, "sector_size"), c.sectorSize);
  }
  // Without a settings file the setting is on.
  resetSettingsToDefaults();
  EXPECT_TRUE(getSettingAaf4kBlockSize());
}

TEST_F(AafExport, ReplacesAnExistingOutputAndMarksIt) {
  std::string path = file("again.aaf");
  TempHome::writeFile(path, "not an AAF file");
  exportTo(path);
  EXPECT_EQ(record().firstError, 0);
  int status = -1;
  std::string text = aaftest::dump(path, &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(log.count("opening file '"), 1);
  EXPECT_EQ(aaftest::count(text, "OperationalPattern: 0d011201-0100-0000-060e-2b3404010105"), 1) << text;
  // Finder type 'AAF ', creator 'RimQ' and the label colour, where the file
  // system keeps extended attributes.
  unsigned char info[32] = {};
  ssize_t n = getxattr(path.c_str(), "user.com.apple.FinderInfo", info, sizeof info);
  if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) GTEST_SKIP() << "no extended attributes here";
  ASSERT_EQ(n, 32);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info), 8), "AAF RimQ");
  EXPECT_EQ((info[9] >> 1) & 7, getSettingAafColorLabel());
}

TEST_F(AafExport, IdentificationWithAndWithoutVersionInformation) {
  FcpExportContext& ctx = FcpExportContext::instance();
  FcpVersionInfo* saved = ctx.versionInfo;
  ctx.versionInfo = nullptr;
  std::string bare = file("bare.aaf");
  exportTo(bare);
  FcpVersionInfo info;
  info.fill("4.2.1", "Linux", "6.1", "lavf1");
  ctx.versionInfo = &info;
  std::string versioned = file("versioned.aaf");
  exportTo(versioned);
  ctx.versionInfo = saved;

  auto identification = [](const std::string& path) {
    int status = -1;
    std::string text = aaftest::dump(path, &status);
    EXPECT_EQ(status, 0) << text;
    std::string lines;
    for (const char* key : {"CompanyName:", "ProductName:", "ProductVersionString:", "ProductVersion:",
                            "ProductID:", "Platform:"}) {
      for (const std::string& l : aaftest::linesWith(text, key))
        if (l.rfind(key, 0) == 0) lines += l + "\n";
    }
    return lines;
  };
  std::string expectedId = std::string("ProductID: ") + VANTREL_AAF_PRODUCT_ID + "\n";
  EXPECT_EQ(identification(bare), std::string("CompanyName: \"") + VANTREL_COMPANY_LINE +
                                      "\"\nProductName: \"Tarnwick - Vantrel FCP\"\n"
                                      "ProductVersionString: \"unknown \"\n"
                                      "ProductVersion: {major: 0, minor: 0, tertiary: 0, patchLevel: 0, type: "
                                      "VersionUnknown (0)}\n" +
                                      expectedId + "Platform: \"Mac\"\n");
  std::string v = identification(versioned);
  EXPECT_NE(v.find(std::string("ProductVersionString: \"") + info.versionText() + "\""), std::string::npos) << v;
  std::string numbers = "ProductVersion: {major: " + std::to_string(info.majorVersion()) +
                        ", minor: " + std::to_string(info.minorVersion()) +
                        ", tertiary: " + std::to_string(info.fixLevel()) +
                        ", patchLevel: " + std::to_string(info.revision()) + ", type: VersionReleased (1)}";
  EXPECT_NE(v.find(numbers), std::string::npos) << v;
}

TEST_F(AafExport, LibraryStartAndItsFailure) {
  {
    FcpAafExport writer(&FcpExportContext::instance(), nullptr, 0);
    // A second start while the library stays loaded counts as success.
    EXPECT_EQ(writer.LoadAafLibrary(), 0);
    EXPECT_EQ(writer.LoadAafLibrary(), 0);
    AAFTestSetLoadResult(-1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(writer.LoadAafLibrary(), int32_t(0x80120400));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("** aaf lib at: '"), std::string::npos) << out;
    EXPECT_NE(out.find("libcom-api.dylib' could not be loaded ffffffff"), std::string::npos) << out;
  }
  // The export records error 118 and writes nothing.
  AAFTestSetLoadResult(int32_t(0x80120401u));
  std::string path = file("noload.aaf");
  testing::internal::CaptureStdout();
  exportTo(path);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(record().firstError, 118);
  EXPECT_FALSE(TempHome::exists(path));
  EXPECT_EQ(log.count("could not be loaded 80120401"), 1);
  EXPECT_EQ(log.count(">> begin export"), 0);
}

TEST_F(AafExport, FileCreationFailures) {
  struct Case {
    int32_t result;
    int32_t error;
  };
  const Case cases[] = {{-1, 119},
                        {int32_t(0x80120140u), 119},  // no such file kind
                        {int32_t(0x80120125u), 119},  // not started
                        {int32_t(0x80120017u), 114},  // the file cannot be made there
                        {int32_t(0x80120019u), 114},  // the file is there
                        {-2804, 114},
                        {0, 114}};  // success without a file
  for (const Case& c : cases) EXPECT_EQ(FcpAafExport::OpenFailureError(c.result), c.error) << c.result;

  std::string path = file("missing/folder/out.aaf");
  exportTo(path);
  EXPECT_EQ(record().firstError, 114);
  EXPECT_EQ(log.count("** file '"), 1);
  // The missing folder is found before the library is asked.
  EXPECT_EQ(log.count("' open failure: No such file or directory"), 1);
  EXPECT_EQ(log.count(">> begin export"), 0);
  EXPECT_FALSE(TempHome::exists(path));

  // The library failing the creation itself: error 119 for a library that
  // is as good as missing, 114 for any other failure; no walk either way.
  struct Forced {
    int32_t result;
    int32_t error;
    const char* line;
  };
  const Forced forced[] = {{-1, 119, "' open failure 0xffffffff"},
                           {int32_t(0x80120125u), 119, "' open failure 0x80120125"},
                           {-2804, 114, "' open failure 0xfffff50c"}};
  for (const Forced& f : forced) {
    record().clear();
    AAFTestSetOpenResult(f.result);
    std::string out = file("forced.aaf");
    exportTo(out);
    EXPECT_EQ(record().firstError, f.error) << f.result;
    EXPECT_EQ(log.count(f.line), 1) << f.result;
    EXPECT_FALSE(TempHome::exists(out)) << f.result;
  }
  AAFTestSetOpenResult(0);
  EXPECT_EQ(log.count(">> begin export"), 0);
}

TEST_F(AafExport, AFailedSaveLeavesNoFileThatLooksComplete) {
  std::string folder = file("out");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string path = folder + "/blocked.aaf";
  // During the walk something takes the output's name: the file cannot be
  // put in its place.
  sequence.onPhase = [&](int phase, FcpBaseExport*) {
    if (phase == 11) {
      mkdir(path.c_str(), 0755);
      TempHome::writeFile(path + "/keep", "x");
    }
  };
  exportTo(path);
  // The file is saved beside its name, and cannot be renamed into place.
  EXPECT_EQ(record().firstError, 114);
  EXPECT_EQ(log.count("' not written: Is a directory (rename)"), 1) << log.text();
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"blocked.aaf"});  // the folder only: no partial file
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(AafExport, AnExceptionDuringTheWalkEndsTheExportAsAFailure) {
  std::string path = file("thrown.aaf");
  int later = 0;
  sequence.onPhase = [&](int phase, FcpBaseExport*) {
    if (phase == 5) throw std::bad_alloc();
    ++later;
  };
  exportTo(path);
  // The walk stops there, nothing is saved, and the export does not end as
  // a success without its output.
  EXPECT_EQ(later, 3);  // phases 0, 2 and 1
  EXPECT_EQ(record().firstError, 114);
  EXPECT_EQ(log.count("** file '"), 1);
  EXPECT_EQ(log.count("' not written: the export stopped"), 1);
  EXPECT_EQ(log.count("save failure"), 0);
  EXPECT_FALSE(TempHome::exists(path));
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(home.file(""))) left.push_back(e.path().filename());
  for (const std::string& name : left) EXPECT_EQ(name.find("thrown.aaf"), std::string::npos) << name;
}

TEST_F(AafExport, RegistrationTwiceAddsNothing) {
  TestWriter w(file("twice.aaf"), OptAaf);
  auto counts = [&]() {
    aafUInt32 types = 0, parameters = 0, operations = 0, containers = 0;
    w.dict()->CountTypeDefs(&types);
    w.dict()->CountParameterDefs(&parameters);
    w.dict()->CountOperationDefs(&operations);
    w.dict()->CountContainerDefs(&containers);
    return std::vector<aafUInt32>{types, parameters, operations, containers};
  };
  std::vector<aafUInt32> first = counts();
  EXPECT_EQ(w.RegisterTypesAndParameters(w.aafFile()), 0);
  EXPECT_EQ(w.RegisterOperationDefs(w.aafFile()), 0);
  EXPECT_EQ(w.RegisterContainerDefs(w.aafFile()), 0);
  EXPECT_EQ(counts(), first);
  // The whole registered dictionary, as another program reads it.
  std::string text = w.saveAndDump();
  size_t at = text.find("    Dictionary: Dictionary");
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(matchesGolden(text.substr(at), "writers/aaf-dictionary.txt"));
}

TEST_F(AafExport, ErrorTextAndReferenceCounts) {
  FcpAafExport writer(&FcpExportContext::instance(), nullptr, 0);
  char nine[9];
  std::memset(nine, 'x', sizeof nine);
  EXPECT_EQ(writer.GetErrorText(5, nine, 9), int32_t(0x80000003));
  EXPECT_EQ(std::string(nine, 9), "xxxxxxxxx");
  char ten[10];
  EXPECT_EQ(writer.GetErrorText(5, ten, 10), 0);
  EXPECT_STREQ(ten, "AAF error");
  EXPECT_EQ(writer.GetRefCount(0), 0);

  TestWriter w(file("refs.aaf"), OptAaf);
  uintptr_t mob = 0;
  ASSERT_EQ(w.CreateMasterMob("m", nullptr, &mob, false), 0);
  int32_t held = w.GetRefCount(mob);
  EXPECT_GE(held, 1);
  EXPECT_EQ(w.RetainObject(mob), held + 1);
  EXPECT_EQ(w.GetRefCount(mob), held + 1);
  uintptr_t second = mob;
  w.ReleaseObject(&second);
  EXPECT_EQ(second, 0u);
  EXPECT_EQ(w.GetRefCount(mob), held);
  w.ReleaseObject(&mob);
  w.ReleaseObject(&mob);  // a cleared handle is left alone
  w.saveAndDump();
}
