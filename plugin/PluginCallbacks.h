#pragma once

#include <cstdint>

// The callback table the plug-in hands to the host: a reserved word, then
// the init, execute and terminate callbacks.
struct PluginCallbackTable {
  uintptr_t reserved;
  int (*init)(uintptr_t, uintptr_t);
  int (*execute)(uintptr_t, uintptr_t, uintptr_t);
  int (*terminate)(uintptr_t, uintptr_t);
};

// Checks the system and the host layer's version, fills the callback table,
// sets the menu entry and registers the command: 0 registered, 4 refused.
int registerPlugin();
// Opens the bundle's resources, loads the resource strings and the advanced
// settings, starts the export context and runs the driver's set-up. 0.
int pluginInit(uintptr_t a, uintptr_t b);
// One export. 0.
int pluginExecute(uintptr_t a, uintptr_t b, uintptr_t c);
// Runs the driver's finish, frees the settings and finishes the context. 0.
int pluginTerminate(uintptr_t a, uintptr_t b);

// The table registerPlugin filled.
const PluginCallbackTable* pluginCallbackTable();

// The menu entry name of the command.
extern const char* const kPluginMenuEntryName;
