#pragma once

#include <string>

// What the headless toolbox tells about itself, and its alert sound.

// The short version text of a system bundle ("CFBundleShortVersionString"):
// the headless toolbox "com.apple.HIToolbox" answers "1.4.0", any other
// bundle the empty text. Tests may set another answer (an empty text puts
// the toolbox's own back).
std::string uiBundleShortVersion(const std::string& bundleId);
void uiSetBundleShortVersion(const std::string& bundleId, const std::string& version);

// The alert sound: there is no speaker, so it is counted.
void uiBeep();
int uiBeepCount();
