#pragma once

#include <cstdint>
#include <string>

// One project type of the project-types file: its name, whether the dialog
// offers it, its frame rate and picture. (The compressions of a type come
// with the project-types reader.)
struct FcpProjectInfo {
  std::string name;
  uint8_t enabled = 0;
  double editRate = 0.0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t fields = 0;
};
