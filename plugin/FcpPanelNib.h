#pragma once

// The nib "VantrelFCP" of the options panel, with its two windows:
// "NavServicesExtension" (the save dialog's custom area: the format choice,
// the summary texts, the messages, the logo, the Settings and Help buttons)
// and "TabbedWindow" (the settings window: a tab control over one pane per
// format, the logo and the OK button). Registering it more than once does
// no harm.
void registerPanelNib();
