/*
 * Creates media writers behind the FcpBaseExport type and runs one-shot media jobs. The creating
 * methods return heap objects that nothing here deletes, so they pass to the caller; convertToOmf,
 * syncMxf and inspectMxf instead build a local writer whose lifetime is the whole job. For a WAVE
 * file, convertToOmf has to follow the writer's CloseAudioMedia, because the size patch needs the
 * "omfi" position recorded there.
 */
#include "writers/FcpWritersMediaFactory.h"

#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "writers/FcpAiffExport.h"
#include "writers/FcpMxfExport.h"
#include "writers/FcpOmfExport.h"
#include "writers/FcpWaveExport.h"

FcpBaseExport* FcpWritersMediaFactory::newMxfVideo(FcpExportContext* context, DFile* path, FcpFileInfo* copy,
                                                   int32_t track, FcpBaseExport* composition, FcpBaseFileClip* clip,
                                                   FcpFileInfo* record) {
  return new FcpMxfExport(context, path, copy, track, composition, clip, record);
}

FcpBaseExport* FcpWritersMediaFactory::newMxfAudio(FcpExportContext* context, DFile* path, int32_t format,
                                                   FcpFileInfo* copy, int32_t channel, FcpBaseExport* composition,
                                                   FcpBaseFileClip* clip, FcpFileInfo* record) {
  return new FcpMxfExport(context, path, format, copy, channel, composition, clip, record);
}

FcpBaseExport* FcpWritersMediaFactory::newWave(FcpExportContext* context, DFile* path, FcpFileInfo* copy,
                                               uint32_t flags) {
  // copy becomes the writer's record, so its path and timecode supply the bext description and
  // time reference.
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
  // Other kinds, and a conversion not flagged as converted, leave the sizes as the close wrote
  // them. Below, a null mediaWriter or one of another class fails the cast and is skipped too.
  if (!conversion.converted || kind != 1) return;
  // The RIFF and "omfi" chunk sizes take in the container after the sound.
  if (auto* wave = dynamic_cast<FcpWaveExport*>(mediaWriter)) {
    // Returns macParamErr when the close left no "omfi" chunk, for example with the OMF setting
    // off at the open.
    int32_t status = wave->PatchAfterEmbeddedOmf(path);
    if (status != 0 && composition) composition->reportUnexpectedError(status, path ? path->hfsPath() : nullptr);
  }
}

void FcpWritersMediaFactory::markFailed(FcpBaseExport* mxfWriter) {
  // A null pointer or a writer of another class is ignored.
  if (auto* mxf = dynamic_cast<FcpMxfExport*>(mxfWriter)) mxf->markFailed();
}

void FcpWritersMediaFactory::syncMxf(FcpExportContext* context, DFile* path, FcpBaseExport* composition,
                                     FcpBaseFileClip* clip, FcpFileInfo* record, int32_t slotId, uint32_t what) {
  FcpMxfExport sync(context, path, composition, clip, record, uint32_t(slotId), what);
}

void FcpWritersMediaFactory::inspectMxf(FcpExportContext* context, DFile* path, uintptr_t mob, CStr* labels) {
  // The mob is an AAF library object only in an AAF export.
  FcpExportContext& c = context ? *context : FcpExportContext::instance();
  FcpMxfExport inspection(context, path, (c.options & OptOmf) ? uintptr_t(0) : mob, labels);
}

FcpWritersMediaFactory& FcpWritersMediaFactory::instance() {
  // Built on the first call and shared by later ones; C++ guarantees that concurrent first calls
  // construct it once.
  static FcpWritersMediaFactory factory;
  return factory;
}
