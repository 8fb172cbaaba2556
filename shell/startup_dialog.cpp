// The start-up dialog: the picture with "FullScreen", "OK" and "Exit", from
// the template compiled into the program from resources/. The toggle starts
// off; Escape and close requests change nothing.
#include "shell/startup_dialog.h"

#include "platform/dialog.h"

// The controls' numbers, as the template gives them.
constexpr int okButton = 1;
constexpr int fullScreenToggle = 1007;
constexpr int exitButton = 1015;

struct StartupChoice {
    WindowConfig* config;
};

// Full screen stays as the config has it only while the toggle is on.
static void writeChoice(PlatformDialog* dialog, WindowConfig& config) {
    if (!platformDialogToggleOn(dialog, fullScreenToggle))
        config.fullscreen = false;
    config.bitsPerPixel = 32;
    config.width = showFrameSize.width;
    config.height = showFrameSize.height;
}

static bool onStartupButton(PlatformDialog* dialog, int button, void* context) {
    if (button == okButton)
        writeChoice(dialog, *static_cast<StartupChoice*>(context)->config);
    return button == okButton || button == exitButton;
}

bool runStartupDialog(WindowConfig& config) {
    StartupChoice choice{&config};
    return platformRunDialog("startup_dialog", onStartupButton, &choice) != exitButton;
}
