#pragma once

// The command line the fuzz target runs for one input (also run by the
// regression test of the inputs it found): the input's last byte chooses a
// few export options, so that more of the writer is reached. Media is made
// for a quarter of the inputs only: the media chains are slow under the
// fuzzer's instrumentation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> fuzzExportArgs(const std::string& input, const std::string& output,
                                               const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"export", input, "-o", output, "-q", "--overwrite", "--defaults"};
  uint8_t choice = size > 0 ? data[size - 1] : 0;
  if (choice & 1) args.insert(args.end(), {"--effects", "protocol"});
  switch (choice & 6) {
    case 2:
      args.insert(args.end(), {"--project", "30i NTSC"});  // a project type of another rate
      break;
    case 4:
      args.insert(args.end(), {"--effects", "avid"});
      break;
    case 6:  // handles exist only for media that is made
      args.insert(args.end(), {"--audio-media", "create", "--handles", "frames", "--handle-frames", "12"});
      break;
    default:
      break;
  }
  return args;
}
