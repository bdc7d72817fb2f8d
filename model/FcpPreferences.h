#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "model/FcpCompressionInfo.h"
#include "model/FcpProjectInfo.h"
#include "share/DFile.h"
#include "share/Rational.h"
#include "share/RootObject.h"
#include "share/TList.h"
#include "share/str/CStr.h"

class CredentialStore;
class PreferencesStore;

// The user's export options: the output format (0 AAF, 1 OMF, 2 XML) and one
// block of options per format, so that switching formats keeps each format's
// own choices; and the project types of the project-types file with the
// compressions of the chosen one.
//
// The options live in the host application's preferences (PreferencesStore)
// as decimal texts under "Tarnwick:Vantrel:..." keys; the media-server
// password lives in the credential store (CredentialStore) under its key and
// never in the preferences. Setters mark the options dirty; dirty options
// are saved after the save dialog and when the object is destroyed. For each
// export the options are condensed into the export option word.
class FcpPreferences : public RootObject {
 public:
  static constexpr int kTextSize = 40;  // server, user and password: 39 bytes and the terminator

  // Sets the defaults, reads "FCPProjectTypes.xml" from the resources folder
  // (a POSIX path) and builds the compression list of the AAF block's
  // project type. Without a store the process-wide preferences store and
  // credential store are used (each looked up when needed).
  explicit FcpPreferences(const char* resourcesFolder, PreferencesStore* store = nullptr,
                          CredentialStore* credentials = nullptr);
  ~FcpPreferences() override;
  FcpPreferences(const FcpPreferences&) = delete;
  FcpPreferences& operator=(const FcpPreferences&) = delete;

  // Reads every key; a missing key leaves the value as it is, and a stored
  // value outside the option's range is ignored (logged as "?? "). A password
  // in the earlier scrambled form is moved into the credential store and its
  // preference key deleted. Does not set dirty. Returns 0.
  int load(FILE* log = nullptr);
  // Writes every key (the password into the credential store), writes the
  // preferences file and clears dirty. Returns 0, or -36 when the
  // preferences could not be written (the options then stay dirty).
  int save();
  int saveIfDirty();
  bool isDirty() const { return dirty_ != 0; }

  // Appends the project types of the file "<folder>/<fileName>" to the
  // project list; a file that cannot be read or parsed adds nothing.
  void readProjectTypes(const DFile& folder, const char* fileName);

  // Getters of a block's fields (format 0 AAF, 1 OMF, 2 XML; any other
  // format reads as an all-zero block).
  int getFileFormat() const { return fileFormat_; }
  int getUpdateCountDown() const { return updateCountDown_; }
  int getEffectMode(int format) const;
  int getProjectSelector(int format) const;
  int getCompressionSelector(int format) const;
  int getHandleType(int format) const;
  int getHandleSize(int format) const;
  int getSampleRate(int format) const;
  int getSampleSize(int format) const;
  int getAudioFormat(int format) const;
  int getMediaTcFps(int format) const;
  bool getEditShareMedia(int format) const;
  bool getAmaLink(int format) const;
  int getOmfMode(int format) const;
  bool getPrune(int format) const;
  const char* getEditShareServer(int format) const;
  const char* getEditShareUser(int format) const;
  const char* getEditSharePasswd(int format) const;
  int currentMediaTcFps() const { return getMediaTcFps(fileFormat_); }
  // 0 (link) when honourEditShare is set and the block's media-server
  // option is on, else the block's value.
  int getVideoMedia(int format, bool honourEditShare) const;
  int getAudioMedia(int format, bool honourEditShare) const;
  // 1 for 32000, 2 for 44100, 3 for 48000, 4 for 96000, else 0.
  int getSampleRateIndex(int format) const;
  // 1 for 16, 2 for 24, else 0.
  int getSampleSizeIndex(int format) const;

  // Setters: each stores, marks the options dirty when the value changes and
  // returns the previous value (the text setters return the stored text).
  // A format other than 0, 1 or 2 changes nothing.
  int setFileFormat(int format);  // only 0, 1 or 2
  // OMF always stores 4, XML 0; AAF stores the mode within 0..3.
  int setEffectMode(int format, int mode);
  int setHandleType(int format, int type);  // kept within 0..4
  int setHandleSize(int format, int frames);
  int setProjectSelector(int format, int selector);
  int setCompressionSelector(int format, int selector);
  int setAudioMedia(int format, int value);
  int setOmfMode(int format, int mode);
  bool setPrune(int format, bool on);
  bool setEditShareMedia(int format, bool on);
  bool setAmaLink(int format, bool on);
  // Stores 2 in place of 1 while the setting "forcevideoembedenable" is on.
  int setVideoMedia(int format, int value);
  int setAudioFormat(int format, int value);         // only 0 to 3; 0 to 2 in the OMF block
  int setSampleRateIndex(int format, int index);     // 1..4; returns the previous rate
  int setSampleSizeIndex(int format, int index);     // 1 16 bits, 2 24 bits; returns the previous size
  int setMediaTcFps(int format, int fps);            // 24, 25, 30, 50, 60; anything else 30
  const char* setEditShareServer(int format, const char* text);  // at most 39 bytes
  const char* setEditShareUser(int format, const char* text);
  const char* setEditSharePasswd(int format, const char* text);

  // The enabled project type at the block's project selector (a copy that
  // the block keeps; the shared empty type when there is none). A 480-line
  // type reports 486 lines when the block's compression is not a DV one;
  // the project list itself is never changed.
  const FcpProjectInfo* projectInfo(int format) const;
  // The compression at the block's selector in the compression list (the
  // selector becomes 1 when it lies past the list's end); the shared empty
  // compression for an empty list.
  const FcpCompressionInfo* compressionInfo(int format);
  const FcpProjectInfo* currentProjectInfo() const { return projectInfo(fileFormat_); }
  const FcpCompressionInfo* currentCompressionInfo() { return compressionInfo(fileFormat_); }
  // Appends copies of the compressions of the block's project type to the
  // compression list (the selector becomes 1, and the first enabled type is
  // taken, when it names no enabled type).
  void rebuildCompressionList(int format);
  void clearCompressionList();

  // Makes a project type the current format's chosen one, as reading it from
  // the project-types file and choosing it in the dialog does: an enabled
  // copy joins the project list and the selector points at it.
  void setCurrentProjectInfo(const FcpProjectInfo& project);

  // The values that choices change (every block, the file format, the
  // dirty mark and the compression list), kept aside so that a set of
  // choices that is refused part way can be taken back whole.
  class Values;
  std::unique_ptr<Values> keepValues() const;
  void restoreValues(const Values& values);

  const TList<FcpProjectInfo>& projects() const { return projects_; }
  const TList<FcpCompressionInfo>& compressions() const { return compressions_; }
  // The 1-based position of the enabled project type with that name among
  // the enabled ones, or 0.
  int enabledProjectIndex(const char* name) const;
  int enabledProjectCount() const;

  // The export option word of the current format; fills the target audio
  // rate and size and the handle length (-1 whole media, 0 none, N frames),
  // sets the advanced setting "ignorereelnameenable", and logs the choice.
  uint32_t exportOptions(Rational* sampleRate, int32_t* sampleSize, int32_t* handleFrames, FILE* log);
  // Appends a summary of the current format's options to the text (or of
  // the given format's).
  void summaryText(CStr& text) const { summaryText(text, fileFormat_); }
  void summaryText(CStr& text, int format) const;
  void dump(FILE* log) const;
  void dumpFormat(int format, FILE* log) const;

  // The preference key of an option of a format block
  // ("Tarnwick:Vantrel:AAF:effect mode").
  static CStr blockKey(int format, const char* optionName);
  // The earlier versions' stored form of a password, and back; the key byte
  // is the setting "legacypasswdscramblekey". Only decoding is used: a
  // password is never written in this form.
  static CStr decodeLegacyPassword(const char* hexText);
  static CStr encodeLegacyPassword(const char* password);

 private:
  struct Block {
    int32_t omfMode = 0;
    int32_t effectMode = 0;
    uint8_t prune = 0;
    int32_t videoMedia = 0;
    int32_t projectSelector = 0;
    int32_t compressionSelector = 0;
    int32_t audioMedia = 0;
    int32_t audioFormat = 0;
    int32_t sampleRate = 0;
    int32_t sampleSize = 0;
    int32_t handleType = 0;
    int32_t handleSize = 0;
    int32_t mediaTcFps = 0;
    uint8_t editShareMedia = 0;
    char editShareServer[kTextSize] = {};
    char editShareUser[kTextSize] = {};
    char editSharePasswd[kTextSize] = {};
    uint8_t amaLink = 0;
    // The password as it was loaded from (or last written to) the credential
    // store: it is written again only when it changed.
    char storedPasswd[kTextSize] = {};
    // The last resolved project type and compression (copies).
    FcpProjectInfo resolvedProject;
    const FcpProjectInfo* resolvedFrom = nullptr;
    bool hasProject = false;
    FcpCompressionInfo resolvedCompression;
    bool hasCompression = false;
  };


 public:
  class Values {
    friend class FcpPreferences;
    Block blocks[3];
    int32_t fileFormat = 0;
    int32_t updateCountDown = 0;
    uint8_t dirty = 0;
    TList<FcpCompressionInfo> compressions;
  };

 private:
  Block* block(int format);
  const Block* block(int format) const;
  const FcpProjectInfo* findEnabledProject(int selector) const;
  // The compression compressionInfo() would answer, without changing the
  // selector.
  const FcpCompressionInfo* peekCompression(int format) const;
  PreferencesStore& prefsStore();
  CredentialStore& credentialStore();
  void loadBlock(int format, FILE* log);
  void migrateLegacyPassword(int format, FILE* log);
  const char* setText(char* field, const char* text);

  uint8_t dirty_ = 0;
  DFile resourcesFolder_;
  int32_t updateCountDown_ = 0;
  int32_t fileFormat_ = 0;
  mutable Block blocks_[3];
  TList<FcpCompressionInfo> compressions_;
  TList<FcpProjectInfo> projects_;
  PreferencesStore* store_;
  CredentialStore* credentials_;
};
