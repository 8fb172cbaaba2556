// How the desktop knows the show's window: the application id it gives as
// its class (the X window's class property, Wayland's app id), the name its desktop entry,
// metadata and icons carry, and the icon it shows.
#pragma once

struct SDL_Window;

// The application id, as the build names it.
const char* applicationId();
// Before SDL starts its video: the application id as the window class,
// unless the environment already names one.
void nameApplication();
// The program's own icon on a window just made.
void showApplicationIcon(SDL_Window* window);
