// The start-up dialog: the picture and the "FullScreen", "OK" and "Exit"
// buttons, shown before any window exists.
#pragma once

#include "shell/window_config.h"

// "OK" writes the choice into config and returns true; "Exit" returns false.
// If the dialog cannot be shown at all, config stands as it was and the show
// starts.
bool runStartupDialog(WindowConfig& config);
