// The show's schedule, written once: each scene's time window and glow, the
// title cards, the fades, the blackouts, the negative flash and the end. The
// director walks it; the capture tool, the benchmarks, the tests and the
// data-set generator read it.
//
// Times are seconds of show time (demoTime). Every window is open at both
// ends and neighbouring scenes share a bound, so at most one scene is drawn
// per frame and a frame exactly on a bound shows none.
#pragma once

#include <cstdint>

#include "effects/glow_settings.h"
#include "effects/overlays.h"

enum class SceneId : uint8_t {
    openingField,
    titleCards,
    spikeScene,
    videoScreen,
    orbitScene,
    greetingField,
    credits,
};

// No spectrum band: the glow's gain is the one written.
inline constexpr int8_t noBand = -1;

// The glow after a scene, its gain raised by the previous frame's level of
// one band where the scene follows the music.
struct SceneGlow {
    GlowSettings settings;
    int8_t gainBand;
};

struct ScheduledScene {
    const char* name; // as the benchmarks print it
    float start, end;
    SceneGlow glow;
    SceneId scene;
};

// In the order the director tests them. The credits' window runs past the
// end of the show, which comes first.
inline constexpr ScheduledScene showSchedule[] = {
    {"opening-field", 0, 44, {{2, 1, 2, 1}, noBand}, SceneId::openingField},
    {"title-cards", 44, 46, {{1, 1, 1, 1}, noBand}, SceneId::titleCards},
    {"spike-scene", 46, 57, {{3, 0, 3, 0.8f}, 2}, SceneId::spikeScene},
    {"video", 57, 94, {{1, 1, 2, 0.7f}, 2}, SceneId::videoScreen},
    {"orbit-scene", 94, 123, {{2, 1, 2, 1.0f}, 2}, SceneId::orbitScene},
    {"greeting-field", 123, 163, {{1, 1, 2, 0.8f}, noBand}, SceneId::greetingField},
    {"credits", 163, 182, {{1, 1, 2, 0.8f}, noBand}, SceneId::credits},
};
inline constexpr int scheduledSceneCount = sizeof showSchedule / sizeof showSchedule[0];

inline constexpr const ScheduledScene& scheduledScene(SceneId scene) {
    int i = 0;
    while (i + 1 < scheduledSceneCount && showSchedule[i].scene != scene)
        ++i;
    return showSchedule[i];
}

// The show is over in the first frame past this time; that frame is never shown.
inline constexpr float showEndSeconds = 171;

inline constexpr bool showIsOver(float demoTime) {
    return demoTime > showEndSeconds;
}

// A stretch of show time over which something fades from 0 to 1.
struct TimeSpan {
    float start, end;
};

// The spike scene rises out of black, and its red logo fades in with it.
inline constexpr TimeSpan spikeRise{46, 50};

// The three title cards, one after another; the bounds are doubles, compared
// with demoTime widened, so a frame at 44 469 ms already shows the first.
inline constexpr TitleCard titleCards[] = {
    {44.469, 44.725, guessCardSlot},
    {44.725, 45.055, whoisCardSlot},
    {45.055, 46, backCardSlot},
};

// Black over the whole frame from a second after the start until the end,
// fading in and out (effects/overlays.h).
inline constexpr TimeSpan blackouts[] = {{121, 125}, {162, 164}, {169, 171}};

// The picture turns negative at the start and fades back to itself by the end.
inline constexpr TimeSpan negativeFlash{94, 96};

// The two credit names, fading in one after the other.
struct CreditLine {
    const char* name;
    int32_t x, y; // in the 640 x 480 text frame
    TimeSpan fade;
};
inline constexpr CreditLine creditLines[] = {
    {"quenlat", 320, 140, {164, 167}},
    {"tamzel", 320, 100, {166, 169}},
};
