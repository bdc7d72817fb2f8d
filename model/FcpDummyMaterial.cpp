#include "model/FcpDummyMaterial.h"

#include "model/FcpAudm.h"
#include "model/FcpClipList.h"
#include "model/FcpFileClip.h"
#include "model/FcpMedia.h"
#include "model/FcpSequence.h"
#include "model/FcpTrack.h"
#include "model/FcpVidm.h"
#include "model/FcpXmlAccess.h"

FcpFileClip* makeDummyClip(int mediaType, FcpSequence* sequence, const char* name, const FcpTimecode* timecode,
                           int channel, FcpPlugin* parent, double in, double out) {
  FcpTimecode tc;
  if (timecode) tc = *timecode;
  tc.startFrame += in;
  int width = 0, height = 0;
  int timebase = 0;
  if (sequence) {
    sequence->frameSize(&width, &height);
    timebase = sequence->timebase();
  }
  // The dummy media is made for the range alone: its first frame is the
  // range's first (the timecode says where that lies), so the clip plays it
  // from 0.
  FcpFileClip* clip = new FcpFileClip(name, 0.0, out - in, &tc, timebase, width, height, parent ? parent : sequence);
  clip->setSourceChannel(channel);
  if (mediaType == 1) {
    clip->setChannelCount(1, 1);
  } else if (mediaType == 2) {
    // Channel 0 (an item that names no source track) plays the first
    // channel, as its clip's source reference does.
    clip->markChannelUsed(2, channel > 0 ? channel : 1);
  }
  clip->flags |= FcpBaseFileClip::kDummy;
  return clip;
}

FcpFileClip* clipFromXml(int mediaType, TarnNode* item, FcpSequence* sequence, int channel, FcpPlugin* parent) {
  if (!sequence || !item) return nullptr;
  char name[256] = "";
  double start = -1.0, end = -1.0, in = 0.0, out = 0.0;
  GetXmlString(item, name, "name");
  GetXmlValue(item, &start, XmlTypeDouble, "start");
  GetXmlValue(item, &end, XmlTypeDouble, "end");
  GetXmlValue(item, &in, XmlTypeDouble, "in");
  GetXmlValue(item, &out, XmlTypeDouble, "out");
  FcpFileClip* clip = makeDummyClip(mediaType, sequence, name, sequence->timecode(), channel, parent, in, out);
  clip->setStart(start);
  clip->setEnd(end);
  clip->flags |= FcpBaseFileClip::kDummy;
  return clip;
}

FcpMedia* buildDummyMedia(FcpSequence* sequence, const char* name, double in, double out,
                          const FcpTimecode* timecode, int audioChannels) {
  int width = 0, height = 0;
  if (sequence) sequence->frameSize(&width, &height);
  // Each clip is made under the sequence, so that it can ask it for frame
  // size and rate, and moves under its clip list when the list takes it.
  FcpFileClip* videoClip = makeDummyClip(1, sequence, name, timecode, 0, sequence, in, out);
  FcpClipList* videoList = new FcpClipList(1, videoClip, nullptr);
  FcpTrack* videoTrack = new FcpTrack(1, videoList, nullptr);
  FcpVidm* video = new FcpVidm(width, height, videoTrack, nullptr);
  FcpMedia* media = new FcpMedia(video, sequence);
  if (audioChannels > 0) {
    FcpTrack* audioTrack = new FcpTrack(2, nullptr, nullptr);
    for (int channel = 1; channel <= audioChannels; ++channel) {
      FcpFileClip* audioClip = makeDummyClip(2, sequence, name, timecode, channel, sequence, in, out);
      audioTrack->addClipList(new FcpClipList(2, audioClip, nullptr));
    }
    media->setAudio(new FcpAudm(audioTrack, nullptr));
  }
  return media;
}
