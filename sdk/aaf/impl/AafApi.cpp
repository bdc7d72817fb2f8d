// The library's entry points.

#include <cstdio>
#include <string>

#include "sdk/aaf/AAF.h"
#include "sdk/aaf/AAFConstants.h"
#include "sdk/aaf/AAFTestHooks.h"
#include "sdk/aaf/impl/ImplFile.h"
#include "sdk/aaf/impl/ImplIdentification.h"
#include "sdk/aaf/impl/ImplPluginManager.h"
#include "sdk/aaf/om/OmLibrary.h"
#include "sdk/aaf/om/OmText.h"

AAFRESULT AAFLoad(const char*) {
  OmLibrary& lib = OmLibrary::instance();
  // A result forced by AAFTestSetLoadResult returns before the loaded flag is touched, so a forced
  // failure leaves the library's state as it was.
  if (lib.loadResult) return lib.loadResult;
  // Loads are not counted: a second load without an unload is refused, and one AAFUnload is enough
  // to allow the next.
  if (lib.loaded) return AAFRESULT_ALREADY_INITIALIZED;
  lib.loaded = true;
  return AAFRESULT_SUCCESS;
}

// Clears only the flag, so it also succeeds when nothing was loaded, and values set by the test
// hooks outlive it.
AAFRESULT AAFUnload() {
  OmLibrary::instance().loaded = false;
  return AAFRESULT_SUCCESS;
}

AAFRESULT AAFFileOpenNewModifyEx(aafCharacter_constptr pFileName, aafUID_constptr pFileKind,
                                 aafUInt32, aafProductIdentification_t* pIdent, IAAFFile** ppFile) {
  if (!pFileName || !pIdent || !ppFile) return AAFRESULT_NULL_PARAM;
  *ppFile = nullptr;
  // Tested after the output pointer is cleared, so a forced failure still hands back null.
  if (AAFRESULT forced = OmLibrary::instance().openResult) return forced;
  // These defaults serve a null kind, the 512-byte kind and kAAFFileKind_DontCare; the KLV kind
  // changes only the flag and passes 512 along.
  uint32_t sectorSize = 512;
  bool klv = false;
  if (pFileKind && *pFileKind == kAAFFileKind_Aaf4KBinary) {
    sectorSize = 4096;
  } else if (pFileKind && *pFileKind == kAAFFileKind_AafKlvBinary) {
    klv = true;
  } else if (pFileKind && !(*pFileKind == kAAFFileKind_Aaf512Binary) &&
             !(*pFileKind == kAAFFileKind_DontCare)) {
    // Leaves a text for AAFGetLastErrorText and returns before ImplFile::create is reached.
    OmLibrary::instance().setError("this file kind is not available");
    return AAFRESULT_FILEKIND_NOT_REGISTERED;
  }
  return ImplFile::create(omUtf8(omWide(pFileName)), sectorSize, *pIdent, ppFile, klv);
}

AAFRESULT AAFFileOpenNewModify(aafCharacter_constptr pFileName, aafUInt32 modeFlags,
                               aafProductIdentification_t* pIdent, IAAFFile** ppFile) {
  return AAFFileOpenNewModifyEx(pFileName, &kAAFFileKind_Aaf512Binary, modeFlags, pIdent, ppFile);
}

// The mode flags are ignored, and the forced open result is not consulted here as it is for new
// files.
AAFRESULT AAFFileOpenExistingRead(aafCharacter_constptr pFileName, aafUInt32, IAAFFile** ppFile) {
  if (!pFileName || !ppFile) return AAFRESULT_NULL_PARAM;
  *ppFile = nullptr;
  return ImplFile::openRead(omUtf8(omWide(pFileName)), ppFile);
}

AAFRESULT AAFGetPluginManager(IAAFPluginManager** ppPluginManager) {
  if (!ppPluginManager) return AAFRESULT_NULL_PARAM;
  // Each call makes a new manager object instead of sharing one.
  return omQueryInterface(new ImplPluginManager(), IID_IAAFPluginManager,
                          reinterpret_cast<void**>(ppPluginManager));
}

AAFRESULT AAFGetLibraryVersion(aafProductVersion_t* pVersion) {
  if (!pVersion) return AAFRESULT_NULL_PARAM;
  *pVersion = ImplIdentification::toolkitVersion();
  return AAFRESULT_SUCCESS;
}

const char* AAFGetLastErrorText() { return OmLibrary::instance().error().c_str(); }

// The load and open results stay in force for later calls until set back to zero, since the entry
// points test them for non-zero.
void AAFTestSetLoadResult(AAFRESULT result) { OmLibrary::instance().loadResult = result; }
void AAFTestSetOpenResult(AAFRESULT result) { OmLibrary::instance().openResult = result; }
void AAFTestSetClock(const aafTimeStamp_t* clock) { OmLibrary::instance().setFixedClock(clock); }
void AAFTestSetIdSeed(aafUInt64 seed) { OmLibrary::instance().setIdSeed(seed); }
void AAFTestSetEssenceLimit512(aafUInt64 bytes) { OmLibrary::instance().essenceLimit512 = bytes; }
