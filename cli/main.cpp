// vantrel: the command-line host. Until the export exists it prints usage.
#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "usage: vantrel export INPUT.xml [-o OUTPUT] [--format aaf|omf|xml] [--sequence NAME]\n"
    "                      [--overwrite] [--quiet]\n"
    "       vantrel --help | --version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vantrel %s\n", VANTREL_VERSION);
    return 0;
  }
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
