#pragma once

#include <string>

// Opens a document or a web page with the desktop's chosen application:
// runs "xdg-open" (found on PATH) with the target as its only argument,
// directly through posix_spawnp and never through a shell, and waits for it.
// A target that starts with "-" is passed as "./-..." so that it cannot be
// taken for an option. Results: 0 when the opener ran and succeeded, -50
// for an empty target, -43 when no opener is installed, -36 when it failed.
int platformOpenDocument(const std::string& target);
