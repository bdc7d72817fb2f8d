#include "writers/FcpWritersMediaFactory.h"

#include "writers/FcpAiffExport.h"
#include "writers/FcpOmfExport.h"
#include "writers/FcpWaveExport.h"

FcpBaseExport* FcpWritersMediaFactory::newWave(FcpExportContext* context, DFile* path, FcpFileInfo* copy,
                                               uint32_t flags) {
  return new FcpWaveExport(context, path, copy, 0, flags);
}

FcpBaseExport* FcpWritersMediaFactory::newAifc(FcpExportContext* context, DFile* path, FcpFileInfo* copy,
                                               uint32_t flags) {
  return new FcpAiffExport(context, path, copy, 0, flags);
}

void FcpWritersMediaFactory::convertToOmf(FcpExportContext* context, DFile* path, int32_t kind, FcpFileInfo* copy,
                                          int32_t channel, FcpBaseExport* composition, FcpBaseFileClip* clip,
                                          FcpFileInfo* record, FcpBaseExport* mediaWriter) {
  FcpOmfExport conversion(context, path, kind, copy, channel, composition, clip, record);
  if (!conversion.converted || kind != 1) return;
  // The RIFF and "omfi" chunk sizes take in the container after the sound.
  if (auto* wave = dynamic_cast<FcpWaveExport*>(mediaWriter)) {
    int32_t status = wave->PatchAfterEmbeddedOmf(path);
    if (status != 0 && composition) composition->reportUnexpectedError(status, path ? path->hfsPath() : nullptr);
  }
}

FcpWritersMediaFactory& FcpWritersMediaFactory::instance() {
  static FcpWritersMediaFactory factory;
  return factory;
}
