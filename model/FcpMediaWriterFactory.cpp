/*
 * Chooses the factory that makes media writers and provides a fallback that makes none. Two
 * pointers are kept apart, the installed factory and the build's own, and installed() prefers them
 * in that order before it turns to the fallback. The fallback is the base class itself: its
 * methods log what is not available, and those that should give a writer answer null. A subclass
 * therefore overrides just the forms it supports.
 */
#include "model/FcpMediaWriterFactory.h"

#include "model/FcpBaseExport.h"
#include "model/FcpExportContext.h"
#include "share/DFile.h"
#include "share/Plog.h"

namespace {

FcpMediaWriterFactory* g_installed = nullptr;
FcpMediaWriterFactory* g_own = nullptr;

// Created on first use and kept until the program ends, so installed() has an object to refer to
// when both pointers are null.
FcpMediaWriterFactory& builtIn() {
  static FcpMediaWriterFactory factory;
  return factory;
}

FILE* contextLog(FcpExportContext* context) { return context ? context->log : nullptr; }

// A null context gives a null log, and a null path is logged as an empty text.
void notAvailable(FcpExportContext* context, const char* what, DFile* path) {
  plog(contextLog(context), "** %s writer not available for '%s'\n", what, path ? path->hfsPath() : "");
}

}  // namespace

FcpMediaWriterFactory::~FcpMediaWriterFactory() = default;

FcpBaseExport* FcpMediaWriterFactory::newMxfVideo(FcpExportContext* context, DFile* path, FcpFileInfo*, int32_t,
                                                  FcpBaseExport*, FcpBaseFileClip*, FcpFileInfo*) {
  notAvailable(context, "MXF", path);
  return nullptr;
}

FcpBaseExport* FcpMediaWriterFactory::newMxfAudio(FcpExportContext* context, DFile* path, int32_t, FcpFileInfo*,
                                                  int32_t, FcpBaseExport*, FcpBaseFileClip*, FcpFileInfo*) {
  notAvailable(context, "PCM/MXF", path);
  return nullptr;
}

FcpBaseExport* FcpMediaWriterFactory::newWave(FcpExportContext* context, DFile* path, FcpFileInfo*, uint32_t) {
  notAvailable(context, "WAVE", path);
  return nullptr;
}

FcpBaseExport* FcpMediaWriterFactory::newAifc(FcpExportContext* context, DFile* path, FcpFileInfo*, uint32_t) {
  notAvailable(context, "AIFC", path);
  return nullptr;
}

// Nothing to finish, since the methods of this class never hand out a writer.
void FcpMediaWriterFactory::markFailed(FcpBaseExport*) {}

void FcpMediaWriterFactory::convertToOmf(FcpExportContext* context, DFile* path, int32_t, FcpFileInfo*, int32_t,
                                         FcpBaseExport*, FcpBaseFileClip*, FcpFileInfo*, FcpBaseExport*) {
  notAvailable(context, "OMF media", path);
}

void FcpMediaWriterFactory::syncMxf(FcpExportContext* context, DFile* path, FcpBaseExport* composition,
                                    FcpBaseFileClip*, FcpFileInfo*, int32_t, uint32_t) {
  notAvailable(context, "MXF sync", path);
  // There is no return value to show the failure, so the composition is told through a warning;
  // the methods that return null leave that to their caller.
  if (composition) composition->reportWarning(328, path ? path->hfsPath() : nullptr);
}

// The labels are left as they came, so nothing is added to the caller's list.
void FcpMediaWriterFactory::inspectMxf(FcpExportContext* context, DFile* path, uintptr_t, CStr*) {
  notAvailable(context, "MXF inspection", path);
}

// With a fake installed and an own factory set, the fake answers; after install(nullptr) the own
// one does; after setOwn(nullptr) as well, the fallback does.
FcpMediaWriterFactory& FcpMediaWriterFactory::installed() {
  if (g_installed) return *g_installed;
  return g_own ? *g_own : builtIn();
}

// Leaves the installed pointer alone, so a call made while a fake is installed does not change
// what installed() returns.
void FcpMediaWriterFactory::setOwn(FcpMediaWriterFactory* factory) { g_own = factory; }

FcpMediaWriterFactory* FcpMediaWriterFactory::install(FcpMediaWriterFactory* factory) {
  FcpMediaWriterFactory* previous = g_installed;
  g_installed = factory;
  return previous;
}
