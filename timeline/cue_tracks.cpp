// Cue tracks.
//
// Three fixed tables of cue moments in the music. Each frame the director
// steps every track once against demoTime; a track passes at most one cue per
// step and latches demoTime x 1000, which the scenes use as a phase that jumps
// at every cue. Nothing rewinds a track: after a backward seek the cues
// already passed stay passed.
#include "timeline/cue_tracks.h"

#include "timeline/cue_tables.h"

template <int count> static constexpr CueTrack trackOf(const double (&times)[count], bool wraps) {
    return CueTrack{times, count, 0, 0.0f, wraps};
}

static constexpr CueTracks startingTracks{trackOf(openingCueTimes, false),
                                          trackOf(orbitCueTimes, false),
                                          trackOf(greetingCueTimes, true)};
static CueTracks tracks = startingTracks;

void rewindCueTracks() {
    tracks = startingTracks;
}

const CueTracks& cueTracks() {
    return tracks;
}

void advanceCueTrack(CueTrack& track, float demoTime) {
    // A finished track that does not wrap stays finished.
    if (track.cursor >= track.count)
        return;
    double now = demoTime;
    if (now < track.times[track.cursor])
        return;
    track.cursor += 1;
    track.latchedMs = static_cast<float>(now * 1000.0);
    if (track.wraps && track.cursor >= track.count)
        track.cursor = 0;
}

void advanceCueTracks(float demoTime) {
    advanceCueTrack(tracks.orbit, demoTime);
    advanceCueTrack(tracks.greeting, demoTime);
    advanceCueTrack(tracks.opening, demoTime);
}
