#include "writers/FcpWritersMediaFactory.h"

#include "writers/FcpAiffExport.h"
#include "writers/FcpWaveExport.h"

FcpBaseExport* FcpWritersMediaFactory::newWave(FcpExportContext* context, DFile* path, FcpFileInfo* copy,
                                               uint32_t flags) {
  return new FcpWaveExport(context, path, copy, 0, flags);
}

FcpBaseExport* FcpWritersMediaFactory::newAifc(FcpExportContext* context, DFile* path, FcpFileInfo* copy,
                                               uint32_t flags) {
  return new FcpAiffExport(context, path, copy, 0, flags);
}

FcpWritersMediaFactory& FcpWritersMediaFactory::instance() {
  static FcpWritersMediaFactory factory;
  return factory;
}
