#pragma once

// The command line the fuzz target runs for one input (also run by the
// regression test of the inputs it found): the input's last byte chooses a
// few export options, so that more of the writer is reached.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> fuzzExportArgs(const std::string& input, const std::string& output,
                                               const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"export", input, "-o", output, "-q", "--overwrite", "--defaults"};
  uint8_t choice = size > 0 ? data[size - 1] : 0;
  if (choice & 1) args.insert(args.end(), {"--effects", "protocol"});
  if (choice & 2) args.insert(args.end(), {"--audio-media", "create"});
  // Handles exist only for media that is made; without it, a project type
  // of another rate.
  if ((choice & 6) == 6) args.insert(args.end(), {"--handles", "frames", "--handle-frames", "12"});
  if ((choice & 6) == 4) args.insert(args.end(), {"--project", "30i NTSC"});
  return args;
}
