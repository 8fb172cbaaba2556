// Modal dialogs from templates compiled into the program, on GTK 3.
//
// A template is a GtkBuilder file in the program's resources whose controls
// sit in a GtkFixed at positions and sizes in dialog units; a control's id is
// its number. Toggle buttons start as the template sets them; no control has
// the keyboard focus when the dialog shows; Tab and Shift+Tab go through the
// controls in the template's order; Escape and close requests do nothing. A click on a button is
// handed to the dialog's button handler, which decides whether it ends the dialog.
#pragma once

struct PlatformDialog;

// Called for every click on a button, toggles included, with the button's
// number; true ends the dialog.
using DialogButtonHandler = bool (*)(PlatformDialog* dialog, int button, void* context);

// Shows the dialog made from the template named name (its style sheet, if
// the resources hold one, comes with it) and runs it until the handler ends
// it. Returns the number of the button that ended it, or -1, after one line on
// standard error, when no dialog can be shown (no display: the line names the
// video driver that could not start and what it tried; or the template cannot
// be read). The dialog is gone from the screen when this returns.
int platformRunDialog(const char* name, DialogButtonHandler onButton, void* context);

// Whether the toggle button with this number is on; false for any other control.
bool platformDialogToggleOn(PlatformDialog* dialog, int toggle);
