// The show run beside itself, for the capture tool, the benchmarks and the
// tests: started in a hidden GL context from a data directory, drawn frame by
// frame at a stream time or on the music's own clock, and read back.
//
//   OffscreenShow show;
//   OffscreenShowDesc desc;
//   desc.dataDir = "build";
//   if (!startOffscreenShow(show, desc))
//       ... show.problem says why, in one line
//   drawShowAt(show, 60000);
//   std::vector<uint8_t> rgb = readFrameRgb(show.frame);
//   stopShow(show);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/frame_size.h"
#include "shell/frame_presenter.h"

// What the show's music plays through.
enum class ShowSound : uint8_t {
    // SDL's dummy device: nothing is heard, and each frame's stream time is
    // set by hand (drawShowAt).
    silent,
    // SDL's disk driver writing to /dev/null, the callback filling it as fast
    // as it can: the music's own clock runs, faster than real time.
    disk,
    // Whatever device SDL finds, as the show itself plays.
    device,
};

struct OffscreenShowDesc {
    std::string dataDir = "."; // the directory that holds data/
    ShowSound sound = ShowSound::silent;
    FrameSize frame = showFrameSize;
};

// Pictures read back without holding up the drawing: a picture is copied
// into a pixel buffer of its own once its frame is drawn, and taken out
// after the next frame has been queued for drawing.
struct PictureReads {
    static constexpr int slots = 2;
    uint32_t buffers[slots] = {0, 0};
    FrameSize size{0, 0};
    int oldest = 0; // the slot of the oldest read still queued
    int queued = 0; // reads queued and not yet released
};

// One per program, owned by its caller.
struct OffscreenShow {
    FrameSize frame = showFrameSize; // the show's frame, as it is drawn
    bool ownFrame = false;           // drawn in the presenter's frame buffer, not the context's
    // Where each frame is presented before it is read, scaled to fit; none:
    // the frame itself is read.
    PictureFrame picture;
    Presentation presentation = defaultPresentation;
    PictureReads reads;
    bool contextOpen = false; // the hidden context, current on this thread
    bool loaded = false;      // the initialisation sequence has run
    std::string problem;      // why the last step failed: one line, no program name
};

// Where dir cannot serve as the show's data directory, why (one line);
// empty where it can.
std::string showDataProblem(const std::string& dir);

// The hidden GL context with a frame buffer of that size, current on this
// thread from now on; since nobody sees a box, warnings go to standard error
// alone. False, with show.problem, when no display can be had.
bool openOffscreenContext(OffscreenShow& show, FrameSize frame);
// The show's initialisation sequence in the GL context that is current (the
// hidden one, or a window's), with the data directory as the working
// directory while it loads; then the working directory is the caller's again.
// Warnings go to standard error alone, never to a box. False, with
// show.problem, when the data directory is missing or the music cannot play
// (the music has then written its own line, naming the file).
bool loadShow(OffscreenShow& show, const OffscreenShowDesc& desc);
// Both of the above.
bool startOffscreenShow(OffscreenShow& show, const OffscreenShowDesc& desc);

// From now on the show draws its frames at this size, in a frame buffer of
// its own (the context's stays as it was made); false, after a line on
// standard error, when it cannot be made.
bool resizeShowFrame(OffscreenShow& show, FrameSize frame);
// From now on every frame drawn is presented into a picture of this size,
// scaled to fit between black bars as the window shows it, and the picture
// is what is read.
bool presentShowInto(OffscreenShow& show, FrameSize picture, Presentation how);
// What readShowPicture gives: the picture's size, or the frame's.
FrameSize showPictureSize(const OffscreenShow& show);

// One frame drawn at stream time ms, the music's clock set by hand to it;
// false when the show is over at that time (the frame is not to be shown).
bool drawShowAt(OffscreenShow& show, int32_t ms);
// One frame drawn at the stream time the music has reached by itself.
bool drawShowOnMusicClock(OffscreenShow& show);

// The frame drawn last, as it would be swapped to the screen: RGB, top row first.
std::vector<uint8_t> readFrameRgb(FrameSize frame);
// The last frame's picture (the frame itself where none is presented): RGB,
// top row first.
std::vector<uint8_t> readShowPicture(const OffscreenShow& show);

// Queues the read of the last frame's picture; at most PictureReads::slots
// may be queued and not released.
void queueShowPictureRead(OffscreenShow& show);
// The oldest queued picture, 4 bytes a pixel, blue first, bottom row first,
// as the GL keeps it; valid until releaseShowPicture. Null when none is
// queued.
const uint8_t* oldestShowPicture(OffscreenShow& show);
void releaseShowPicture(OffscreenShow& show);

// Finishes the queued drawing and closes the window system.
void stopShow(OffscreenShow& show);
