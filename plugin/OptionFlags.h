#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FcpPreferences;

// The controls of the options panel as command-line flags: one row per
// control (or group of radio buttons), each with the panel command it
// stands for, the formats whose pane holds it, the words it accepts and
// what a choice writes into the export options. The command-line host calls
// only this table, so that the headless panel controls can take over the
// writing without the host changing.
//
// A flag names the option of the shown format (the export's format, or the
// one given to "vantrel options"). The media-server password has no flag
// with a value: it is asked for on the terminal and kept in the credential
// store.
class OptionFlags {
 public:
  // Bits of the formats whose pane holds a control.
  enum FormatBits : int { InAaf = 1, InOmf = 2, InXml = 4 };

  struct Row {
    const char* flag;      // "--effects"
    uint32_t command;      // the panel control's command, 'EFFE'
    int formats;           // FormatBits
    const char* argument;  // "avid|protocol", or null for a flag without a value
    const char* help;
  };

  // One flag as given on the command line.
  struct Request {
    const Row* row;
    std::string value;
  };

  static const Row* table(int* count);
  static const Row* find(const std::string& flag);

  // Takes args[*index] (and its value) when it is one of the flags: the
  // request is appended and *index left on the last argument used. Answers
  // false for any other argument; an error (a missing value) is reported
  // through the text, with true answered.
  static bool take(const std::vector<std::string>& args, size_t* index, std::vector<Request>* requests,
                   std::string* error);

  // Checks every request against the options of the format (0 AAF, 1 OMF,
  // 2 XML) and, when all are good, applies them in order; on an error
  // nothing is changed and the text says why.
  static bool apply(FcpPreferences& prefs, int format, const std::vector<Request>& requests, std::string* error);

  // The flags with their words and help, for the usage text.
  static std::string helpText();

  // "--media-server-password-prompt": the prompt shown on the terminal.
  static const char* passwordPrompt();
};
