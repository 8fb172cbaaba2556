// Cue tracks: each latches demoTime x 1000 as the show passes its next cue,
// a phase the cue-driven scenes jump with.
#pragma once

#include <cstdint>

struct CueTrack {
    const double* times;
    int32_t count;
    int32_t cursor;
    float latchedMs;
    bool wraps;
};

// The show's three tracks, written by advanceCueTracks alone.
struct CueTracks {
    CueTrack opening;  // the opening field's phase
    CueTrack orbit;    // the orbit camera's angle (x 3)
    CueTrack greeting; // the greeting field's phase
};

const CueTracks& cueTracks();
// Steps each of the show's tracks once against demoTime.
void advanceCueTracks(float demoTime);
// Every track back before its first cue, as at the start of the show.
void rewindCueTracks();
// Passes at most one cue of track: the next one, once demoTime has reached it.
void advanceCueTrack(CueTrack& track, float demoTime);
