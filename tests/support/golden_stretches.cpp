// The golden frames' stretches and their block means.
#include "tests/support/golden_stretches.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "effects/overlays.h"
#include "media/music.h"
#include "timeline/show_schedule.h"

void PrintTo(const Stretch& stretch, std::ostream* out) {
    *out << stretch.name;
}

const std::vector<Stretch> showStretches = {
    {"OpeningFromTheWhiteFirstFrame", 0, {0, 1, 3.5}},
    {"OpeningMidway", 20, {21, 24}},
    {"OpeningEndAndTitleCards", 43, {43.6, 43.9, 44.5, 45.5}},
    {"SpikeSceneRisingWithItsLogo", 46, {46.5, 48, 52, 56.5}},
    {"VideoFromItsFirstFrame", 56.5, {57.5, 60}},
    {"VideoMidway", 74, {75, 80}},
    {"VideoEndNegativeFlashAndOrbit", 92.5, {93.2, 93.8, 94.5, 95.5, 98}},
    {"OrbitIntoTheBlackout", 115, {116, 121.5, 124}},
    {"GreetingField", 125, {125.5, 129, 134}},
    {"GreetingEndAndCredits", 161, {162.5, 164.5, 166, 168, 170.5}},
};

// Every moment in the show's schedule at which the picture changes: the
// scene windows, the title cards, the rise of the spike scene, the
// blackouts' fades, the flash, the credits' fades, the end of the opening
// picture's pulse and the end of the show, in whole milliseconds.
static std::vector<long long> scheduleBoundaries() {
    std::vector<double> seconds;
    for (const ScheduledScene& scene : showSchedule)
        seconds.insert(seconds.end(), {scene.start, scene.end});
    for (const TitleCard& card : titleCards)
        seconds.insert(seconds.end(), {card.start, card.end});
    seconds.insert(seconds.end(), {spikeRise.start, spikeRise.end, negativeFlash.start,
                                   negativeFlash.end, picturePulseEnd, showEndSeconds});
    for (const TimeSpan& blackout : blackouts)
        seconds.insert(seconds.end(), {blackout.start, blackout.start + blackoutFade, blackout.end,
                                       blackout.end + blackoutFade});
    for (const CreditLine& line : creditLines)
        seconds.insert(seconds.end(), {line.fade.start, line.fade.end});
    std::vector<long long> ms;
    for (double s : seconds) {
        long long at = std::llround(s * 1000);
        if (at > 0 && at <= std::llround(showEndSeconds * 1000))
            ms.push_back(at);
    }
    std::sort(ms.begin(), ms.end());
    ms.erase(std::unique(ms.begin(), ms.end()), ms.end());
    return ms;
}

// Moving any boundary by a frame changes one of the two frames. The show
// ends before the frame at its end is shown, so only the one before stands
// there.
std::vector<Stretch> boundaryStretches() {
    std::vector<Stretch> stretches;
    long long stepMs = std::llround(1000.0 * (goldenFramesPerSecond - 1) / goldenFramesPerSecond);
    for (long long boundary : scheduleBoundaries()) {
        char name[32];
        std::snprintf(name, sizeof name, "At%06lld", boundary);
        Stretch stretch{name, (boundary - 1000) / 1000.0, {(boundary - 1000 + stepMs) / 1000.0}};
        if (!showIsOver(demoTimeAt(static_cast<int32_t>(boundary))))
            stretch.at.push_back(boundary / 1000.0);
        stretches.push_back(stretch);
    }
    return stretches;
}

std::vector<double> goldenFrameTimes() {
    std::vector<double> times;
    for (const std::vector<Stretch>& kind : {showStretches, boundaryStretches()})
        for (const Stretch& stretch : kind)
            times.insert(times.end(), stretch.at.begin(), stretch.at.end());
    std::sort(times.begin(), times.end());
    return times;
}
