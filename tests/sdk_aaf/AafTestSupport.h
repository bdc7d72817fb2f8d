#pragma once
// Helpers of the AAF library tests: a file opened in a fresh temporary folder
// with a fixed clock and reproducible identifiers, the library's objects
// through smart pointers, and the independent reader (aafdump.py).

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "../support/TempHome.h"
#include "sdk/aaf/AAF.h"
#include "sdk/aaf/AAFConstants.h"
#include "sdk/aaf/AAFSmartPointer.h"
#include "sdk/aaf/AAFTestHooks.h"
#include "test_cfb_util.h"

namespace aaftest {

inline std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Reproducible files: a fixed clock and counter-made identifiers while it lives.
class Deterministic {
 public:
  Deterministic() {
    aafTimeStamp_t t{{2026, 12, 18}, {21, 54, 52, 0}};
    AAFTestSetClock(&t);
    AAFTestSetIdSeed(0x5eed);
  }
  ~Deterministic() {
    AAFTestSetClock(nullptr);
    AAFTestSetIdSeed(0);
  }
};

inline aafProductIdentification_t identification() {
  static aafProductVersion_t version = {0, 1, 0, 0, kAAFVersionReleased};
  aafProductIdentification_t id{};
  id.companyName = const_cast<aafCharacter*>(L"Tarnwick");
  id.productName = const_cast<aafCharacter*>(L"Tarnwick - Vantrel FCP");
  id.productVersion = &version;
  id.productVersionString = const_cast<aafCharacter*>(L"0.1.0");
  id.productID = {0x5641524e, 0x5445, 0x4c21, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
  id.platform = const_cast<aafCharacter*>(L"Linux");
  return id;
}

// A new file with its header and dictionary.
struct NewFile {
  explicit NewFile(const std::string& path, const aafUID_t& kind = kAAFFileKind_Aaf512Binary) {
    aafProductIdentification_t id = identification();
    std::wstring w = wide(path);
    result = AAFFileOpenNewModifyEx(w.c_str(), &kind, 0, &id, &file);
    if (result) return;
    file->GetHeader(&header);
    header->GetDictionary(&dictionary);
  }
  AAFRESULT result = 0;
  IAAFSmartPointer<IAAFFile> file;
  IAAFSmartPointer<IAAFHeader> header;
  IAAFSmartPointer<IAAFDictionary> dictionary;

  template <class I>
  IAAFSmartPointer<I> create(const aafUID_t& classId, const IID& iid) {
    IAAFSmartPointer<I> p;
    EXPECT_EQ(0, dictionary->CreateInstance(classId, iid, reinterpret_cast<IUnknown**>(&p)));
    return p;
  }
  IAAFSmartPointer<IAAFDataDef> dataDef(const aafUID_t& id) {
    IAAFSmartPointer<IAAFDataDef> d;
    EXPECT_EQ(0, dictionary->LookupDataDef(id, &d));
    return d;
  }
};

template <class I, class From>
IAAFSmartPointer<I> as(From* p, const IID& iid) {
  IAAFSmartPointer<I> out;
  EXPECT_EQ(0, p->QueryInterface(iid, reinterpret_cast<void**>(&out)));
  return out;
}

struct Dump {
  int status = -1;
  std::string text;
};

// The independent reader's text output (--skip-meta leaves the MetaDictionary out).
inline Dump dump(const std::string& path, const std::string& options = "") {
  Dump d;
  d.text = cfbtest::run(cfbtest::tool("aafdump.py") + " " + options + " " + cfbtest::quote(path) +
                            " 2>&1",
                        &d.status);
  return d;
}

// A mob id as the independent reader prints it (and takes it for --extract).
inline std::string mobIdText(const aafMobID_t& id) {
  char text[100];
  const aafUID_t& m = id.material;
  int n = 0;
  n += std::snprintf(text + n, sizeof text - size_t(n), "mobid:");
  for (int i = 0; i < 12; ++i) n += std::snprintf(text + n, sizeof text - size_t(n), "%02x", id.SMPTELabel[i]);
  std::snprintf(text + n, sizeof text - size_t(n),
                ".%02x.%02x%02x%02x.%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", id.length,
                id.instanceHigh, id.instanceMid, id.instanceLow, m.Data1, m.Data2, m.Data3, m.Data4[0],
                m.Data4[1], m.Data4[2], m.Data4[3], m.Data4[4], m.Data4[5], m.Data4[6], m.Data4[7]);
  return text;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An essence format of 32-bit integer specifiers (bits, channels, sizes...),
// as the codecs read them.
inline IAAFSmartPointer<IAAFEssenceFormat> essenceFormat(
    IAAFEssenceAccess* access, std::initializer_list<std::pair<aafUID_t, aafInt32>> ints) {
  IAAFSmartPointer<IAAFEssenceFormat> fmt;
  EXPECT_EQ(access->GetEmptyFileFormat(&fmt), 0);
  for (const auto& i : ints) {
    aafInt32 v = i.second;
    EXPECT_EQ(fmt->AddFormatSpecifier(i.first, 4, reinterpret_cast<aafDataBuffer_t>(&v)), 0);
  }
  return fmt;
}

// A new master mob of the file, in its header.
inline IAAFSmartPointer<IAAFMasterMob> newMasterMob(NewFile& f) {
  auto m = f.create<IAAFMasterMob>(kAAFClassID_MasterMob, IID_IAAFMasterMob);
  EXPECT_EQ(m->Initialize(), 0);
  EXPECT_EQ(f.header->AddMob(as<IAAFMob>(m.get(), IID_IAAFMob)), 0);
  return m;
}

// WAVE essence of 48 kHz samples for a slot of a master mob (edit rate 25).
inline IAAFSmartPointer<IAAFEssenceAccess> waveEssence(NewFile& f, IAAFMasterMob* master, aafSlotID_t slot,
                                                         aafInt32 bits, aafInt32 channels) {
  IAAFSmartPointer<IAAFEssenceAccess> access;
  EXPECT_EQ(master->CreateEssence(slot, f.dataDef(kAAFDataDef_Sound), kAAFCodecWAVE, aafRational_t{25, 1},
                                  aafRational_t{48000, 1}, kAAFCompressionDisable, nullptr, kAAFFileKind_DontCare,
                                  &access),
            0);
  if (access) {
    EXPECT_EQ(access->PutFileFormat(essenceFormat(access, {{kAAFAudioSampleBits, bits}, {kAAFNumChannels, channels}})),
              0);
  }
  return access;
}

}  // namespace aaftest
