#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FcpPreferences;
struct FcpOptionsPanel;

// The controls of the options panel as command-line flags: one row per
// control (or group of radio buttons), each with the panel command it
// stands for, the formats whose pane holds it and the words it accepts.
// A flag is a click (or the keys typed) on its control of the started
// panel, so the options change as the panel changes them; a flag aimed at
// a control the other choices disable is refused, naming what disables it.
//
// A flag names the option of the shown format (the export's format, or the
// one given to "vantrel options"). The media-server host and user are what
// the user types into the access dialog; the password has no flag with a
// value: it is asked for on the terminal and kept in the credential store.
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

  // The format whose pane the flags reach (0 AAF, 1 OMF, 2 XML), and
  // whether it is also chosen as the file format (the format choice of the
  // save dialog; else only the settings window's tab shows it).
  struct Target {
    int format = 0;
    bool choose = false;
    // Before an export: with the media server on and a text of its access
    // missing, the access dialog runs (not forced) after the flags.
    bool askMissingAccess = false;
  };

  // Plays the requests on the started panel: the format, then the controls
  // in one fixed order (OMF mode, effects, project, compression, media
  // server and AMA link, media, audio files, rates, handles, timecode,
  // prune), whatever the order of the words. On an error (a word the flag
  // does not take, a disabled control, a prompt without answer) every
  // option is put back as it was and the text says why.
  static bool apply(FcpOptionsPanel& panel, const Target& target, const std::vector<Request>& requests,
                    std::string* error);
  // The same on a panel opened for the options (the format is not chosen).
  static bool apply(FcpPreferences& prefs, int format, const std::vector<Request>& requests, std::string* error);

  // The panel as the terminal shows it: the summary of the format and the
  // controls of its pane with their values, enabled states and flags.
  static std::string renderPanel(FcpOptionsPanel& panel, int format);

  // The flags with their words and help, for the usage text.
  static std::string helpText();
};
