// The AAF writer: construction, the export run, the dictionary registration
// and the reference-counting operations.

#include "writers/FcpAafExport.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "ProductSettings.h"
#include "aaf/src/AafUtils.h"
#include "model/FcpExportContext.h"
#include "model/FcpVersionInfo.h"
#include "platform/PartFile.h"
#include "platform/PathStyles.h"
#include "sdk/aaf/AAFConstants.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/Settings.h"
#include "writers/AafDefinitionTables.h"
#include "writers/AafPtr.h"
#include "writers/AafWideText.h"

namespace {

constexpr aafUID_t kEditProtocolPattern = {
    0x0d011201, 0x0100, 0x0000, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x05}};
constexpr aafUID_t kEffectCategory = {0x0d010102, 0x0101, 0x0100, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}};

constexpr uint32_t fourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

// The product identifier of the build's settings ("xxxxxxxx-xxxx-xxxx-xxxx-
// xxxxxxxxxxxx"); zero when the text is not an identifier.
aafUID_t productId() {
  aafUID_t id{};
  unsigned d1, d2, d3, b[8];
  if (std::sscanf(VANTREL_AAF_PRODUCT_ID, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &b[0], &b[1],
                  &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]) == 11) {
    id.Data1 = d1;
    id.Data2 = uint16_t(d2);
    id.Data3 = uint16_t(d3);
    for (int i = 0; i < 8; ++i) id.Data4[i] = uint8_t(b[i]);
  }
  return id;
}

}  // namespace

FcpAafExport::FcpAafExport(FcpExportContext* context, FcpSequence* sequence, uint32_t options)
    : FcpBaseExport(context, sequence, options), channels(0) {}

FcpAafExport::FcpAafExport(FcpExportContext* context, DFile* output, FcpSequence* sequence, uint32_t options)
    : FcpBaseExport(context, sequence, options), channels(0) {
  runExport(output, sequence);
}

namespace {

bool g_leavesObjectsToProcessEnd = false;

}  // namespace

void FcpAafExport::setLeavesObjectsToProcessEnd(bool leaves) {
  g_leavesObjectsToProcessEnd = leaves;
}

FcpAafExport::~FcpAafExport() {
  // Never destroyed, so that what it holds stays reachable to the end.
  static auto* kept = new std::vector<IUnknown*>();
  bool keep = leavesObjects;
  auto release = [keep](auto*& p) {
    if (p) {
      auto* q = p;
      p = nullptr;
      if (keep) {
        kept->push_back(q);
      } else {
        q->Release();
      }
    }
  };
  release(header);
  release(header2);
  release(dictionary);
  // A file whose Save failed is still open: releasing the last reference
  // ends it without writing anything.
  release(file);
  release(essenceAccess);
  release(essenceData);
}

void FcpAafExport::runExport(DFile* output, FcpSequence* sequence) {
  // An export that stops before its file is saved writes nothing (the
  // library writes the whole file when it saves): a failure, never a
  // success without its output.
  FcpExportContext& c = context ? *context : FcpExportContext::instance();
  auto notWritten = [&] {
    plog(log, "** file '%s' not written: the export stopped\n", output->hfsPath());
    reportWarning(114, nullptr);
    c.outputs.discard(output->posixPath());
  };
  IAAFPluginManager* manager = nullptr;
  std::string partPath;  // where the library writes the file
  try {
    if (LoadAafLibrary() != 0) {
      reportWarning(118, nullptr);
      return;
    }
    ProductIdentification identification(context);

    // The file is written under a part name beside the output (the library
    // creates it when it saves); the export driver renames it over the
    // output once the whole export has succeeded, so a file that is there
    // now stays as it was until then, and for good when the export fails.
    int reserveErr = 0;
    PartFile* part = c.outputs.reserve(output->posixPath(), &reserveErr);
    if (!part) {
      plog(log, "** file '%s' open failure: %s\n", output->hfsPath(), std::strerror(reserveErr));
      c.report.noteFailedFile(output->posixPath(), std::strerror(reserveErr));
      reportWarning(114, nullptr);
      return;
    }
    partPath = part->path();
    AafWideText path(partPath.c_str());
    const aafUID_t& kind = getSettingAaf4kBlockSize() ? kAAFFileKind_Aaf4KBinary : kAAFFileKind_Aaf512Binary;
    AAFRESULT result = AAFFileOpenNewModifyEx(path, &kind, 0, identification.get(), &file);
    if (result != 0 || !file) {
      plog(log, "** file '%s' open failure 0x%x\n", output->hfsPath(), unsigned(result));
      char why[64];
      std::snprintf(why, sizeof why, "the AAF library could not create it (0x%08x)", unsigned(result));
      c.report.noteFailedFile(output->posixPath(), why);
      if (file) {
        file->Release();
        file = nullptr;
      }
      reportWarning(OpenFailureError(result), nullptr);
      c.outputs.discard(output->posixPath());
      return;
    }
    plog(log, "opening file '%s' %d\n", output->hfsPath(), int(result));
    if (file->GetHeader(&header) == 0) {
      void* h2 = nullptr;
      if (header->QueryInterface(IID_IAAFHeader2, &h2) == 0) {
        header2 = static_cast<IAAFHeader2*>(h2);
        header2->SetOperationalPattern(kEditProtocolPattern);
      }
      if (header->GetDictionary(&dictionary) == 0) {
        RegisterTypesAndParameters(file);
        RegisterOperationDefs(file);
        RegisterContainerDefs(file);
      }
    }
    AAFRESULT managerResult = AAFGetPluginManager(&manager);
    if (manager) {
      AAFRESULT r = manager->RegisterSharedPlugins();
      if (r != 0) plog(log, "** failed to get register shared plugins (%x)\n", unsigned(r));
    } else {
      plog(log, "** failed to get plugin manager (%x)\n", unsigned(managerResult));
    }
  } catch (...) {
    // The set-up ends here; with a file the walk still runs (its operations
    // then fail one by one and report through the model).
  }
  if (!file) {
    // Stopped before the file was created: there is nothing to walk into,
    // and the export must not end as if its output had been written.
    if (manager) manager->Release();
    notWritten();
    return;
  }

  // Whether the save has been tried (its failure is reported where it
  // happens).
  bool saveTried = false;
  try {
    ExportSequence(context, output, sequence);
    FollowChangedMobIds();
    AAFRESULT saved = file->Save();
    saveTried = true;
    if (saved == 0) {
      file->Close();
      leavesObjects = g_leavesObjectsToProcessEnd;
    } else {
      // The library writes to a temporary file beside the output and renames
      // it only when the whole file is written, so nothing that looks
      // complete is left; the file stays open and the destructor ends it.
      const char* why = AAFGetLastErrorText();
      plog(log, "** file '%s' save failure 0x%x %s\n", output->hfsPath(), unsigned(saved), why ? why : "");
      c.report.noteFailedFile(output->posixPath(), why && *why ? why : "the AAF library could not save it");
      reportWarning(114, nullptr);
    }
    if (manager) {
      manager->Release();
      manager = nullptr;
    }
    if (saved == 0) {
      // The Finder information goes with the file when it is renamed.
      DFile written(partPath.c_str(), PathKindPosix);
      bool typed = written.setTypeCreator(fourCC('A', 'A', 'F', ' '), fourCC('R', 'i', 'm', 'Q'));
      bool labelled = written.setLabel(getSettingAafColorLabel());
      if (!typed || !labelled) {
        plog(log, "** file '%s': no Finder type or label (the file system keeps no extended attributes)\n",
             output->hfsPath());
      }
    }
    DFile copy(*output);
    FinishExport(context, &copy);
  } catch (...) {
    // Ends the export: nothing more is written.
    if (!saveTried) notWritten();
  }
  if (manager) manager->Release();
}

FcpAafExport::ProductIdentification::ProductIdentification(FcpExportContext* context)
    : company_(VANTREL_COMPANY_LINE), product_("Tarnwick - Vantrel FCP"), platform_("Mac") {
  FcpVersionInfo* info = context ? context->versionInfo : nullptr;
  {
    AafWideText wide(info ? info->versionText() : "unknown ");
    std::wcsncpy(versionText_, wide, 40);
  }
  ident_.companyName = const_cast<aafCharacter*>(company_.get());
  ident_.productName = const_cast<aafCharacter*>(product_.get());
  ident_.productVersionString = versionText_;
  ident_.productID = productId();
  ident_.platform = const_cast<aafCharacter*>(platform_.get());
  if (info) {
    version_.major = info->majorVersion();
    version_.minor = info->minorVersion();
    version_.tertiary = info->fixLevel();
    version_.patchLevel = info->revision();
    version_.type = kAAFVersionReleased;
  }
  ident_.productVersion = &version_;
}

int32_t FcpAafExport::OpenFailureError(int32_t result) {
  // -1 is what a library that could not start gives.
  bool library = result == -1 || result == AAFRESULT_FILEKIND_NOT_REGISTERED || result == AAFRESULT_NOT_INITIALIZED ||
                 result == AAFRESULT_DLL_LOAD_FAILED || result == AAFRESULT_NOT_IMPLEMENTED;
  return library ? 119 : 114;
}

int32_t FcpAafExport::LoadAafLibrary() {
  std::string where = context ? context->bundle : std::string();
  DFile path(where.c_str(), PathKindPosix);
  path.append("libcom-api.dylib");
  AAFRESULT result = AAFLoad(path.posixPath());
  if (result == 0 || result == AAFRESULT_ALREADY_INITIALIZED) return 0;
  const char* hfs = path.hfsPath();
  std::printf("** aaf lib at: '%s' could not be loaded %x\n", hfs, unsigned(result));
  std::fflush(stdout);
  plog(log, "** aaf lib at: '%s' could not be loaded %x\n", hfs, unsigned(result));
  return result == -1 ? AAFRESULT_DLL_LOAD_FAILED : result;
}

int32_t FcpAafExport::RegisterTypesAndParameters(IAAFFile* aafFile) {
  if (!aafFile) return AAFRESULT_NULL_PARAM;
  // Each keyed or constant parameter value asks again; once every row is in
  // the dictionary there is nothing left to look up.
  if (aafFile == typesAndParametersOf) return AAFRESULT_SUCCESS;
  AafPtr<IAAFDictionary> dict;
  AAFRESULT hr = aafFile->GetDictionary(dict.out());
  if (hr != 0) return hr;

  bool complete = true;
  for (const AafArrayTypeRow& row : AafArrayTypeTable) {
    AafPtr<IAAFTypeDef> existing;
    if (dict->LookupTypeDef(row.typeId, existing.out()) == 0) continue;
    AafPtr<IAAFTypeDef> element;
    hr = dict->LookupTypeDef(row.elementTypeId, element.out());
    if (hr != 0) {
      complete = false;
      continue;
    }
    AafPtr<IAAFTypeDef> typeDef;
    if (row.count < 1) {
      AafPtr<IAAFTypeDefVariableArray> array;
      hr = dict->CreateMetaInstance(kAAFClassID_TypeDefinitionVariableArray, IID_IAAFTypeDefVariableArray,
                                    reinterpret_cast<IUnknown**>(array.out()));
      if (hr == 0) hr = array->Initialize(row.typeId, element.get(), row.name);
      if (hr == 0) hr = AAF_QUERY(typeDef, array.unknown(), IAAFTypeDef);
    } else {
      AafPtr<IAAFTypeDefFixedArray> array;
      hr = dict->CreateMetaInstance(kAAFClassID_TypeDefinitionFixedArray, IID_IAAFTypeDefFixedArray,
                                    reinterpret_cast<IUnknown**>(array.out()));
      if (hr == 0) hr = array->Initialize(row.typeId, element.get(), aafUInt32(row.count), row.name);
      if (hr == 0) hr = AAF_QUERY(typeDef, array.unknown(), IAAFTypeDef);
    }
    if (hr == 0) hr = dict->RegisterTypeDef(typeDef.get());
    if (hr != 0) complete = false;
  }

  for (const AafParameterDefRow& row : AafParameterDefTable) {
    AafPtr<IAAFParameterDef> existing;
    if (dict->LookupParameterDef(row.parameterId, existing.out()) == 0) continue;
    AafPtr<IAAFTypeDef> type;
    hr = dict->LookupTypeDef(row.typeId, type.out());
    if (hr != 0) {
      complete = false;
      continue;
    }
    AafPtr<IAAFParameterDef> parameter;
    hr = dict->CreateInstance(kAAFClassID_ParameterDefinition, IID_IAAFParameterDef,
                              reinterpret_cast<IUnknown**>(parameter.out()));
    if (hr == 0) hr = parameter->Initialize(row.parameterId, row.name, row.description, type.get());
    if (hr == 0) hr = dict->RegisterParameterDef(parameter.get());
    if (hr != 0) complete = false;
  }
  if (complete) typesAndParametersOf = aafFile;
  return hr;
}

int32_t FcpAafExport::RegisterOperationDefs(IAAFFile* aafFile) {
  if (!aafFile) return AAFRESULT_NULL_PARAM;
  AafPtr<IAAFDictionary> dict;
  AAFRESULT hr = aafFile->GetDictionary(dict.out());
  if (hr != 0) return hr;

  int i = 0;
  while (i < AafOperationDefCount) {
    const AafOperationDefRow& row = AafOperationDefTable[i++];
    if (row.kind != AafOperationRow) continue;
    int firstParameter = i;
    while (i < AafOperationDefCount && AafOperationDefTable[i].kind == AafOperationParameterRow) ++i;

    AafPtr<IAAFOperationDef> existing;
    if (dict->LookupOperationDef(row.operationId, existing.out()) == 0) continue;
    AafPtr<IAAFOperationDef> op;
    hr = dict->CreateInstance(kAAFClassID_OperationDefinition, IID_IAAFOperationDef,
                              reinterpret_cast<IUnknown**>(op.out()));
    if (hr != 0) continue;
    hr = op->Initialize(row.operationId, row.name, row.description);
    if (hr == 0) hr = op->SetBypass(0);
    if (hr == 0) hr = op->SetCategory(kEffectCategory);
    if (hr == 0) {
      AafPtr<IAAFDataDef> dataDef;
      if (lookupDataDef(dict.get(), row.dataDefName, dataDef.out()) == 0) hr = op->SetDataDef(dataDef.get());
    }
    if (hr == 0) hr = op->SetIsTimeWarp(row.isTimeWarp);
    if (hr == 0) hr = op->SetNumberInputs(row.numberInputs);
    for (int p = firstParameter; hr == 0 && p < i; ++p) {
      uint32_t index = AafOperationDefTable[p].parameterIndex;
      if (index >= uint32_t(AafParameterDefCount)) continue;
      AafPtr<IAAFParameterDef> parameter;
      if (dict->LookupParameterDef(AafParameterDefTable[index].parameterId, parameter.out()) == 0)
        hr = op->AddParameterDef(parameter.get());
    }
    if (hr == 0) hr = dict->RegisterOperationDef(op.get());
  }
  return hr;
}

int32_t FcpAafExport::RegisterContainerDefs(IAAFFile* aafFile) {
  if (!aafFile) return AAFRESULT_NULL_PARAM;
  AafPtr<IAAFDictionary> dict;
  AAFRESULT hr = aafFile->GetDictionary(dict.out());
  if (hr != 0) return hr;
  for (const AafContainerDefRow& row : AafContainerDefTable) {
    AafPtr<IAAFContainerDef> existing;
    if (dict->LookupContainerDef(row.containerId, existing.out()) == 0) continue;
    AafPtr<IAAFClassDef> classDef;
    hr = dict->LookupClassDef(kAAFClassID_ContainerDefinition, classDef.out());
    if (hr != 0) continue;
    AafPtr<IAAFContainerDef> container;
    hr = classDef->CreateInstance(IID_IAAFContainerDef, reinterpret_cast<IUnknown**>(container.out()));
    if (hr == 0) hr = container->Initialize(row.containerId, row.name, row.description);
    if (hr == 0) hr = dict->RegisterContainerDef(container.get());
  }
  return hr;
}

int32_t FcpAafExport::GetErrorText(int32_t, char* buffer, int16_t bufferSize) {
  if (!buffer || bufferSize < 10) return AAFRESULT_INVALID_ARG;
  std::memcpy(buffer, "AAF error", 10);
  return 0;
}

int32_t FcpAafExport::GetRefCount(uintptr_t object) {
  IUnknown* unknown = fromHandle(object);
  if (!unknown) return 0;
  try {
    unknown->AddRef();
    return int32_t(unknown->Release());
  } catch (...) {
    return -1;
  }
}

void FcpAafExport::ReleaseObject(uintptr_t* handle) {
  if (!handle || !*handle) return;
  IUnknown* unknown = fromHandle(*handle);
  *handle = 0;
  unknown->Release();
}

int32_t FcpAafExport::RetainObject(uintptr_t object) {
  IUnknown* unknown = fromHandle(object);
  return unknown ? int32_t(unknown->AddRef()) : 0;
}
