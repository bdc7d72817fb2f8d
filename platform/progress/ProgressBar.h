#pragma once

#include <cstdint>

// The progress window's interface, shared by the three window classes
// (ProgressBar, ProgressBar2, Progress2Bars) and used by the export phases
// and the media chains. The bar is made of weighted stages: stage bits 1, 2,
// 4 and 8 name stages 0 to 3, each stage moves the bar by its weight (bar
// units; the export's window uses {5, 5, 90, 0}, 100 in all).
//
// ProgressBar itself is the variant that shows a dialog from a dialog
// resource. There are no dialog resources here, so it never has a dialog:
// it keeps its values and answers as a window that could not be created.
// The window the program shows is a Progress2Bars.
class ProgressBar {
 public:
  ProgressBar(const int32_t* weights, uint32_t mask);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  virtual ~ProgressBar();

  virtual bool open(const char* title, bool show);
  virtual bool close();
  virtual void getBounds(int32_t* top, int32_t* left, int32_t* bottom, int32_t* right);
  virtual void setBounds(int32_t top, int32_t left, int32_t bottom, int32_t right);
  virtual void setStageWeights(const int32_t* weights);
  virtual uint32_t setStageMask(uint32_t mask);
  virtual uint32_t getStageMask();
  // Moves the bar to the given per cent of the stage; 0 when the stage is
  // not in the mask (nothing changes then).
  virtual bool setStageProgress(uint32_t stageBit, float percent);
  virtual bool setSecondValue(uint32_t value);
  virtual bool setStatus(const char* text, bool refresh);
  virtual bool setDetail(const char* text, bool refresh);
  // The detail line: the format filled with the argument when it holds
  // "%s", else the format itself; at most 127 bytes, cut at a character.
  virtual bool setDetailF(const char* format, const char* argument, bool refresh);
  // Copies the title (at most 255 bytes and a terminator) into a buffer of
  // at least 256 bytes; returns its length.
  virtual int getTitle(char* buffer);
  virtual void setTitle(const char* text);
  virtual bool isCancelled();
  virtual bool checkCancel();
  virtual void setCancelled(bool flag);
  virtual int reserved();
  virtual const char* toSystemText(const char* text);
  virtual bool setItemText(int item, const char* text);
  virtual bool setItemFont(int item, int font, int justification);
  virtual bool setValue(uint16_t value);
  virtual int idle(bool refresh, bool inputOnly);

  // What the window shows, for the renderers and the tests.
  uint16_t barValue() const { return barValue_; }
  const char* detailText() const { return detail_; }

  // Item numbers of the window's controls.
  enum Item { ItemBar = 1, ItemStatus = 2, ItemDetail = 3, ItemCancel = 4, ItemRights = 5, ItemLogo = 6 };

 protected:
  // Cuts a text at the last whole UTF-8 character that fits in maxBytes.
  static int cutLength(const char* text, int maxBytes);

  uint8_t cancelled_ = 0;
  uint32_t stageMask_;
  const int32_t* stageWeights_;
  uint16_t barValue_ = 0;
  uint32_t lastUpdate_ = 0;
  uint32_t idleTicks_ = 1;
  uint8_t open_ = 0;
  int16_t pictureIds_[2] = {133, 134};
  char detail_[128] = {};
  int32_t bounds_[4] = {};
  char title_[256] = {};
};
