// The four figures of one feedback glow: blur radius (taps per side), multiply
// passes, layers and the blur's gain.
#pragma once

struct GlowSettings {
    float blurRadius, multiplyPasses, glowLayers, blurGain;
};
