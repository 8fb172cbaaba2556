// The show's frame: every scene is drawn for this area, the glow works on it
// whole, and the overlays map one unit to one of its pixels.
#pragma once

inline constexpr int frameWidth = 800;
inline constexpr int frameHeight = 600;
