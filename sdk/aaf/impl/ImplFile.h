#pragma once
// An AAF file opened for writing: the session of its objects, its header and
// the path and sector size (or KLV kind) it is saved with. Nothing is written before Save;
// Save writes the whole file to a temporary name beside the path and renames
// it, so the path never holds a partly written file.

#include <string>

#include "sdk/aaf/impl/ImplUnknown.h"
#include "sdk/aaf/om/OmRef.h"
#include "sdk/aaf/om/OmSession.h"

class ImplHeader;
class ImplObject;

class ImplFile : public ImplUnknown, public IAAFFile {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  // A new file for path (which must not exist, in a writable folder): a
  // compound file with the sector size given, or with klv an MXF file.
  static AAFRESULT create(const std::string& path, uint32_t sectorSize,
                          const aafProductIdentification_t& ident, IAAFFile** ppFile,
                          bool klv = false);

  // An existing MXF file, its packages read back into mobs, for reading only.
  static AAFRESULT openRead(const std::string& path, IAAFFile** ppFile);

  AAFMETHOD(Save)() override;
  AAFMETHOD(Close)() override;
  AAFMETHOD(GetHeader)(IAAFHeader** ppHeader) override;
  AAFMETHOD(GetRevision)(aafFileRev_t* pRev) override;
  AAFMETHOD(GetDictionary)(IAAFDictionary** ppDictionary) override;

 protected:
  ImplFile() = default;
  ~ImplFile() override;
  void* queryInterface(REFIID riid) override;

 private:
  OmRef<OmSession> _session;
  OmRef<ImplObject> _header;
  std::string _path;
  uint32_t _sectorSize = 512;
  bool _readOnly = false;
  bool _open = false;
};
