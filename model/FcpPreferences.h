#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/FcpProjectInfo.h"
#include "share/Rational.h"
#include "share/RootObject.h"

// The user's export options: the output format (0 AAF, 1 OMF, 2 XML) and
// one block of options per format, condensed for each export into the
// export option word.
//
// This holds the options' defaults and what an export reads of them. Their
// storage in the host's preferences, the setters of the options panel and
// the project-types file come with the export options of the edit model;
// until then every export runs with the defaults (and the format chosen on
// the command line).
class FcpPreferences : public RootObject {
 public:
  explicit FcpPreferences(const char* resourcesFolder);
  ~FcpPreferences() override;

  int load();
  int save();
  int saveIfDirty();

  int getFileFormat() const { return fileFormat_; }
  // Only 0, 1 or 2; returns the previous format.
  int setFileFormat(int format);

  int getEffectMode(int format) const;
  int getOmfMode(int format) const;
  int getHandleType(int format) const;
  int getHandleSize(int format) const;
  int getSampleRate(int format) const;
  int getSampleSize(int format) const;
  int getAudioFormat(int format) const;
  int getCompressionSelector(int format) const;
  int getProjectSelector(int format) const;
  bool getEditShareMedia(int format) const;
  bool getAmaLink(int format) const;
  const char* getEditShareServer(int format) const;
  const char* getEditShareUser(int format) const;
  const char* getEditSharePasswd(int format) const;
  // At most 39 bytes are kept; each returns the stored text.
  const char* setEditShareServer(int format, const char* text);
  const char* setEditShareUser(int format, const char* text);
  const char* setEditSharePasswd(int format, const char* text);
  bool setEditShareMedia(int format, bool on);
  // 0 (link) when honourEditShare is set and the block's media server is
  // on, else the block's value.
  int getVideoMedia(int format, bool honourEditShare) const;
  int getAudioMedia(int format, bool honourEditShare) const;

  // The chosen project type of the current format, or null when no
  // project-types file was read.
  const FcpProjectInfo* currentProjectInfo() const;
  // Makes a project type the chosen one (as reading the project-types file
  // and choosing in the dialog does).
  void setCurrentProjectInfo(const FcpProjectInfo& project);

  // The export option word of the current format; fills the target audio
  // rate and size and the handle length (-1 whole media, 0 none, N frames).
  uint32_t exportOptions(Rational* sampleRate, int32_t* sampleSize, int32_t* handleFrames, FILE* log);
  void dump(FILE* log) const;
  void dumpFormat(int format, FILE* log) const;

  bool isDirty() const { return dirty_; }

 private:
  struct Block {
    int omfMode = 0;
    int effectMode = 0;
    uint8_t prune = 0;
    int videoMedia = 0;
    int projectSelector = 0;
    int compressionSelector = 0;
    int audioMedia = 0;
    int audioFormat = 0;
    int sampleRate = 0;
    int sampleSize = 0;
    int handleType = 0;
    int handleSize = 0;
    int mediaTcFps = 0;
    uint8_t editShareMedia = 0;
    char editShareServer[40] = {};
    char editShareUser[40] = {};
    char editSharePasswd[40] = {};
    uint8_t amaLink = 0;
  };
  const Block& block(int format) const;
  const char* setText(char* field, const char* text);

  bool dirty_ = false;
  std::string resourcesFolder_;
  bool hasProject_ = false;
  FcpProjectInfo project_;
  int fileFormat_ = 0;
  Block blocks_[3];
};
