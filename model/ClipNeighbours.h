#pragma once

class FcpBaseClip;

// What a clip list hands each clip in phase 2: the clip and the clips
// before and after it (null at the ends of the list).
struct ClipNeighbours {
  FcpBaseClip* previous = nullptr;
  FcpBaseClip* clip = nullptr;
  FcpBaseClip* next = nullptr;
};
