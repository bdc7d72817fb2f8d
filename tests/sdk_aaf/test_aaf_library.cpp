// The library's entry points and the file's life: starting the library, the
// file kinds, Save and Close, and what a file that is released unsaved leaves.

#include "AafTestSupport.h"

using namespace aaftest;

namespace {

TEST(AafLibrary, LoadStartsOnceAndTheHookMakesItFail) {
  AAFUnload();
  EXPECT_EQ(AAFLoad("libcom-api.dylib"), 0);
  EXPECT_EQ(uint32_t(AAFLoad("libcom-api.dylib")), 0x80120166u);
  AAFTestSetLoadResult(-1);
  EXPECT_EQ(AAFLoad("libcom-api.dylib"), -1);
  AAFTestSetLoadResult(0);
  EXPECT_EQ(uint32_t(AAFLoad(nullptr)), 0x80120166u);

  IAAFSmartPointer<IAAFPluginManager> manager;
  ASSERT_EQ(AAFGetPluginManager(&manager), 0);
  EXPECT_EQ(manager->RegisterSharedPlugins(), 0);
  EXPECT_EQ(uint32_t(AAFGetPluginManager(nullptr)), 0x8012016Cu);
}

TEST(AafLibrary, FileKinds) {
  TempHome home;
  struct Case {
    aafUID_t kind;
    AAFRESULT result;
    uint16_t major;
  } cases[] = {
      {kAAFFileKind_Aaf512Binary, 0, 3},
      {kAAFFileKind_DontCare, 0, 3},
      {kAAFFileKind_Aaf4KBinary, 0, 4},
      {kAAFFileKind_AafKlvBinary, 0, 0},  // MXF: a header partition pack, no compound file
      {kAAFRootClassID, AAFRESULT(0x80120140u), 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = home.file("kind" + std::to_string(n++) + ".aaf");
    NewFile f(path, c.kind);
    EXPECT_EQ(f.result, c.result) << path;
    if (f.result) {
      EXPECT_FALSE(TempHome::exists(path));
      continue;
    }
    ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
    EXPECT_EQ(f.file->Close(), 0);
    std::string bytes = TempHome::readFile(path);
    if (!c.major) {
      EXPECT_EQ(bytes.compare(0, 14, "\x06\x0e\x2b\x34\x02\x05\x01\x01\x0d\x01\x02\x01\x01\x02", 14), 0);
      continue;
    }
    ASSERT_GT(bytes.size(), 512u);
    EXPECT_EQ(uint8_t(bytes[26]) | uint8_t(bytes[27]) << 8, c.major);
    Dump d = dump(path, "--skip-meta");
    EXPECT_EQ(d.status, 0) << d.text;
  }
}

TEST(AafLibrary, OpenRefusals) {
  TempHome home;
  aafProductIdentification_t id = identification();
  IAAFFile* file = nullptr;
  std::wstring existing = wide(home.file("there.aaf"));
  TempHome::writeFile(home.file("there.aaf"), "x");
  EXPECT_EQ(AAFFileOpenNewModifyEx(existing.c_str(), &kAAFFileKind_Aaf512Binary, 0, &id, &file),
            AAFRESULT_FILE_EXISTS);
  std::wstring noFolder = wide(home.file("missing/out.aaf"));
  EXPECT_EQ(AAFFileOpenNewModifyEx(noFolder.c_str(), &kAAFFileKind_Aaf512Binary, 0, &id, &file),
            AAFRESULT_FILE_NOT_CREATED);
  EXPECT_EQ(uint32_t(AAFFileOpenNewModifyEx(nullptr, &kAAFFileKind_Aaf512Binary, 0, &id, &file)),
            0x8012016Cu);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(AAFFileOpenExistingRead(existing.c_str(), 0, &file), AAFRESULT_FILEKIND_NOT_REGISTERED);
}

// A file released without a save writes nothing, whatever its objects hold;
// closing it first changes nothing.
TEST(AafLibrary, ReleasedUnsavedFileLeavesNothing) {
  TempHome home;
  for (bool close : {false, true}) {
    std::string path = home.file(close ? "closed.aaf" : "released.aaf");
    {
      NewFile f(path);
      ASSERT_EQ(f.result, 0);
      auto mob = f.create<IAAFMasterMob>(kAAFClassID_MasterMob, IID_IAAFMasterMob);
      auto m = as<IAAFMob>(mob.get(), IID_IAAFMob);
      ASSERT_EQ(f.header->AddMob(m), 0);
      if (close) {
        EXPECT_EQ(f.file->Close(), 0);
      }
    }
    EXPECT_FALSE(TempHome::exists(path));
  }
  // Nothing else either: no spool file, no temporary name.
  EXPECT_EQ(cfbtest::run("ls -A " + cfbtest::quote(home.path())), "");
}

// An object without a required property fails the save; the path holds no
// file, or the previous save's file unchanged.
TEST(AafLibrary, SaveRefusesAnIncompleteObjectTree) {
  TempHome home;
  std::string path = home.file("incomplete.aaf");
  NewFile f(path);
  ASSERT_EQ(f.result, 0);
  ASSERT_EQ(f.file->Save(), 0);
  std::string before = TempHome::readFile(path);

  auto comp = f.create<IAAFCompositionMob>(kAAFClassID_CompositionMob, IID_IAAFCompositionMob);
  auto slot = f.create<IAAFTimelineMobSlot>(kAAFClassID_TimelineMobSlot, IID_IAAFTimelineMobSlot);
  auto mob = as<IAAFMob>(comp.get(), IID_IAAFMob);
  auto mobSlot = as<IAAFMobSlot>(slot.get(), IID_IAAFMobSlot);
  ASSERT_EQ(mob->AppendSlot(mobSlot), 0);  // no segment, no edit rate
  ASSERT_EQ(f.header->AddMob(mob), 0);
  EXPECT_EQ(f.file->Save(), AAFRESULT_INVALID_OBJ);
  EXPECT_TRUE(contains(AAFGetLastErrorText(), "TimelineMobSlot"));
  EXPECT_EQ(TempHome::readFile(path), before);

  // Mended, it saves.
  auto filler = f.create<IAAFFiller>(kAAFClassID_Filler, IID_IAAFFiller);
  ASSERT_EQ(filler->Initialize(f.dataDef(kAAFDataDef_Picture), 10), 0);
  ASSERT_EQ(mobSlot->SetSegment(as<IAAFSegment>(filler.get(), IID_IAAFSegment)), 0);
  ASSERT_EQ(mobSlot->SetSlotID(1), 0);
  ASSERT_EQ(slot->SetEditRate(aafRational_t{25, 1}), 0);
  EXPECT_EQ(f.file->Save(), 0);
  EXPECT_EQ(dump(path, "--skip-meta").status, 0);
  EXPECT_EQ(f.file->Close(), 0);
  EXPECT_EQ(f.file->Save(), AAFRESULT_NOT_OPEN);
}

}  // namespace
