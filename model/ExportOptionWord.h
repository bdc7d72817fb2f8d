#pragma once

#include <cstdint>

// The export option word: the export context's summary of the options of
// one export (FcpExportContext::options, FcpBaseExport::options).
enum ExportOptionWord : uint32_t {
  OptOmf = 0x1,
  OptAaf = 0x2,
  OptXml = 0x4,
  OptVideo = 0x10,
  OptAudio = 0x20,
  OptOmfEffects = 0x200,
  OptAafEffects = 0x1000,
  OptAvidEffects = 0x2000,
  OptFcpEffects = 0x4000,
  OptFcpText = 0x8000,
  OptAudioEmbed = 0x10000,
  OptAudioCreate = 0x20000,
  OptAudioMedia = 0x40000,
  OptAudioSync = 0x80000,
  OptVideoEmbed = 0x100000,
  OptVideoCreate = 0x200000,
  OptVideoMedia = 0x400000,
  OptVideoSync = 0x800000,
  OptNoHandles = 0x1000000,
  OptHandles = 0x2000000,
};
