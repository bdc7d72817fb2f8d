/*
 * Opens, saves and closes a file as a session with a header object in it. create starts an empty
 * model for a path that must not exist yet, while openRead fills a read-only model from an MXF
 * file. Both set _open last, and the calls that need the model test it. Save picks the MXF or the
 * AAF writer by the session's klv flag, and closing does not save.
 */
#include "sdk/aaf/impl/ImplFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "sdk/aaf/impl/ImplFactory.h"
#include "sdk/aaf/impl/ImplHeader.h"
#include "sdk/aaf/om/OmLibrary.h"
#include "sdk/aaf/store/AafStoreWriter.h"
#include "sdk/aaf/store/MxfStoreReader.h"
#include "sdk/aaf/store/MxfStoreWriter.h"

namespace {

// The essence a file of 512-byte sectors can hold: the compound file counts
// at most 2 GiB - 256 bytes of sectors, one FAT sector goes with every 128
// others, and 32 MiB are kept for the objects, the directory and the last
// sector of every stream. Essence past this is refused as it is written,
// so that the file still saves with what it holds.
constexpr uint64_t kEssenceLimit512 = (0x7FFFFF00ull / 512 - 1) * 512 / 129 * 128 - (32ull << 20);

// Gives "." for "a.aaf", "/" for "/a.aaf" and "/x/y" for "/x/y/a.aaf". The root case is separate
// because cutting at slash 0 would leave an empty name.
std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

ImplFile::~ImplFile() = default;

void* ImplFile::queryInterface(REFIID riid) {
  if (riid == IID_IAAFFile) return static_cast<IAAFFile*>(this);
  if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<IAAFFile*>(this));
  return nullptr;
}

AAFRESULT ImplFile::create(const std::string& path, uint32_t sectorSize,
                           const aafProductIdentification_t& ident, IAAFFile** ppFile,
                           bool klv) {
  struct stat st;
  if (path.empty()) return AAFRESULT_FILE_NOT_CREATED;
  if (::stat(path.c_str(), &st) == 0) return AAFRESULT_FILE_EXISTS;
  std::string folder = folderOf(path);
  // Making an entry in a folder takes both write and search permission, hence the two access bits.
  // Testing now reports a bad folder before any essence is written, not at the first Save.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      ::access(folder.c_str(), W_OK | X_OK) != 0) {
    OmLibrary::instance().setError("cannot create a file in " + folder);
    return AAFRESULT_FILE_NOT_CREATED;
  }
  auto* f = new ImplFile();
  // Holds the file during set-up, so that an early return destroys the half-built object. On
  // success the reference from omQueryInterface is the one that remains.
  OmRef<ImplFile> keep(f);
  f->_session = new OmSession(folder);
  f->_path = path;
  f->_sectorSize = sectorSize;
  f->_session->klv = klv;
  // Only AAF files of 512-byte sectors need the cap. The built-in value comes to 2,097,281,024
  // bytes: 4,194,302 sectors, of which 128 in 129 are left for data, less 32 MiB. A nonzero
  // essenceLimit512 in the library replaces it.
  if (sectorSize == 512 && !klv)
    f->_session->spool()->setLimit(OmLibrary::instance().essenceLimit512 ? OmLibrary::instance().essenceLimit512
                                                                          : kEssenceLimit512,
                                   "a file of 512-byte sectors holds at most 2 GiB: use 4096-byte sectors");
  f->_header = omNewObject(f->_session.get(), kAAFClassID_Header);
  if (!f->_header) return AAFRESULT_NOMEMORY;
  AAFRESULT r = static_cast<ImplHeader*>(f->_header.get())->setUp(ident);
  if (r) return r;
  f->_open = true;
  return omQueryInterface(f, IID_IAAFFile, reinterpret_cast<void**>(ppFile));
}

AAFRESULT ImplFile::openRead(const std::string& path, IAAFFile** ppFile) {
  if (!MxfStoreReader::recognises(path)) {
    OmLibrary::instance().setError("reading " + path + " is not available: only MXF files are read");
    return AAFRESULT_FILEKIND_NOT_REGISTERED;
  }
  auto* f = new ImplFile();
  OmRef<ImplFile> keep(f);
  f->_session = new OmSession(folderOf(path));
  f->_session->klv = true;
  f->_path = path;
  f->_readOnly = true;
  MxfStoreReader reader(f->_session.get());
  // The file is loaded before a header is made, so a failed load returns early; build then fills
  // the header once setUp has prepared it.
  AAFRESULT r = reader.load(path);
  if (r) {
    OmLibrary::instance().setError(reader.error());
    return r;
  }
  f->_header = omNewObject(f->_session.get(), kAAFClassID_Header);
  if (!f->_header) return AAFRESULT_NOMEMORY;
  // Static because ident refers to it by address.
  static aafProductVersion_t version = {0, 0, 0, 0, kAAFVersionUnknown};
  aafProductIdentification_t ident{};
  ident.companyName = const_cast<aafCharacter*>(L"");
  ident.productName = const_cast<aafCharacter*>(L"");
  ident.productVersionString = const_cast<aafCharacter*>(L"");
  ident.platform = const_cast<aafCharacter*>(L"");
  ident.productVersion = &version;
  auto* header = static_cast<ImplHeader*>(f->_header.get());
  r = header->setUp(ident);
  if (!r) r = reader.build(header);
  if (r) {
    OmLibrary::instance().setError(reader.error());
    return r;
  }
  f->_open = true;
  return omQueryInterface(f, IID_IAAFFile, reinterpret_cast<void**>(ppFile));
}

HRESULT ImplFile::Save() {
  if (!_open) return AAFRESULT_NOT_OPEN;
  if (_readOnly) return AAFRESULT_NOT_WRITEABLE;
  auto* header = static_cast<ImplHeader*>(_header.get());
  // The header is stamped before either writer runs, so the stamp is part of what is written; it
  // also stays in the model if the write fails.
  header->stampForSave();
  if (_session->klv) {
    MxfStoreWriter writer(_session.get());
    AAFRESULT r = writer.write(header, _path);
    // Set whatever the outcome, so the library's error text is always that of the latest write.
    OmLibrary::instance().setError(writer.error());
    return r;
  }
  AafStoreWriter writer(_session.get(), _sectorSize);
  AAFRESULT r = writer.write(header, _path);
  OmLibrary::instance().setError(writer.error());
  return r;
}

HRESULT ImplFile::Close() {
  if (!_open) return AAFRESULT_NOT_OPEN;
  // A second Close, or a Save after this, returns AAFRESULT_NOT_OPEN. Only the file's own
  // reference to the header is dropped here; the session stays with the file object.
  _open = false;
  _header.reset();
  return AAFRESULT_SUCCESS;
}

HRESULT ImplFile::GetHeader(IAAFHeader** ppHeader) {
  if (!ppHeader) return AAFRESULT_NULL_PARAM;
  if (!_open) return AAFRESULT_NOT_OPEN;
  return omQueryInterface(_header.get(), IID_IAAFHeader, reinterpret_cast<void**>(ppHeader));
}

// Answers without an open file, since the revision is a constant.
HRESULT ImplFile::GetRevision(aafFileRev_t* pRev) {
  if (!pRev) return AAFRESULT_NULL_PARAM;
  *pRev = kAAFRev2;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplFile::GetDictionary(IAAFDictionary** ppDictionary) {
  if (!ppDictionary) return AAFRESULT_NULL_PARAM;
  if (!_open) return AAFRESULT_NOT_OPEN;
  // The header is itself an object of the model, so it can lead to the dictionary; the open test
  // above matters because Close empties _header.
  return _header->GetDictionary(ppDictionary);
}
