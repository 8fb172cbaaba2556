// The show started, drawn and read back off screen for the programs beside it.
#include "shell/offscreen_show.h"

#include <sys/stat.h>
#include <unistd.h>

#include <GL/gl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "media/music.h"
#include "platform/window.h"
#include "shell/demo_hooks.h"
#include "shell/display_window.h"

// True only when stat succeeds and names a directory, so a missing path, a plain file or a stat
// error all give false.
static bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The directory is checked before its data/ child, so the message names the first thing missing,
// and an empty string is the only answer meaning dir will serve.
std::string showDataProblem(const std::string& dir) {
    if (!isDirectory(dir))
        return "data directory \"" + dir + "\" does not exist";
    if (!isDirectory(dir + "/data"))
        return "\"" + dir + "\" holds no data/ directory";
    return "";
}

// Records the problem on the show and returns false, so each caller can fail in a single return
// statement.
static bool failed(OffscreenShow& show, const std::string& problem) {
    show.problem = problem;
    return false;
}

bool openOffscreenContext(OffscreenShow& show, FrameSize frame) {
    show.frame = frame;
    // Set before the context is made, so any warning its creation raises already goes to standard
    // error.
    platformSendWarningsToStderrOnly(true);
    if (!platformCreateOffscreenGL(frame.width, frame.height))
        return failed(show, "no OpenGL context can be had (no display? run it under xvfb-run)");
    // Set only once the context exists, so a failed creation leaves contextOpen false.
    show.contextOpen = true;
    return true;
}

// SDL reads its audio driver from the environment when the music opens it.
static void chooseSound(ShowSound sound) {
    // ShowSound::device sets nothing here, so whatever driver the environment already names stays
    // in force.
    if (sound == ShowSound::silent) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    } else if (sound == ShowSound::disk) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        // The disk driver writes to /dev/null with no delay between buffers, so its callback is
        // called again as soon as it has filled one.
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
}

// The initialisation sequence in dir, which holds data/; back in the
// caller's directory afterwards.
static bool initialiseIn(OffscreenShow& show, const std::string& dir) {
    // getcwd fails when the path does not fit in the buffer, and that failure comes before any
    // chdir, so the working directory is left unchanged.
    std::vector<char> home(4096);
    if (getcwd(home.data(), home.size()) == nullptr)
        return failed(show,
                      std::string("cannot read the working directory: ") + std::strerror(errno));
    if (chdir(dir.c_str()) != 0)
        return failed(show, "cannot enter \"" + dir + "\": " + std::strerror(errno));
    // The viewport is set to the show's frame before demoInit, which is given the same frame.
    reshapeViewport(show.frame.width, show.frame.height);
    // The result is held rather than returned at once, so the return to the caller's directory
    // happens even when initialisation fails.
    bool initialised = demoInit(show.frame);
    // A failed return is reported ahead of a failed initialisation.
    if (chdir(home.data()) != 0)
        return failed(show, "cannot return to \"" + std::string(home.data()) +
                                "\": " + std::strerror(errno));
    if (!initialised)
        return failed(show, "the show cannot run without its music");
    return true;
}

bool loadShow(OffscreenShow& show, const OffscreenShowDesc& desc) {
    // Recorded first, so initialiseIn sizes the viewport from desc.frame even when the context was
    // opened at another size.
    show.frame = desc.frame;
    std::string problem = showDataProblem(desc.dataDir);
    if (!problem.empty())
        return failed(show, problem);
    // The audio driver is chosen before the initialisation sequence runs, while the music has not
    // yet read the environment.
    chooseSound(desc.sound);
    platformSendWarningsToStderrOnly(true);
    if (!initialiseIn(show, desc.dataDir))
        return false;
    // Every failed path above returns before this line, so loaded stays false on any failure.
    show.loaded = true;
    return true;
}

bool startOffscreenShow(OffscreenShow& show, const OffscreenShowDesc& desc) {
    // The && means loadShow runs only after a context has opened, so show.problem names the first
    // step that failed.
    return openOffscreenContext(show, desc.frame) && loadShow(show, desc);
}

bool resizeShowFrame(OffscreenShow& show, FrameSize frame) {
    // On failure show.frame and ownFrame keep their old values.
    if (!openShowFrame(frame))
        return false;
    show.frame = frame;
    // From now on each drawAndPresent binds the show's own frame buffer before drawing.
    show.ownFrame = true;
    reshapeViewport(frame.width, frame.height);
    return true;
}

bool presentShowInto(OffscreenShow& show, FrameSize picture, Presentation how) {
    show.presentation = how;
    bool opened = openPictureFrame(show.picture, picture);
    // The show's frame buffer is bound again after the picture frame is opened, so the next
    // drawing goes into it.
    if (show.ownFrame)
        bindShowFrame();
    return opened;
}

FrameSize showPictureSize(const OffscreenShow& show) {
    // A non-zero framebuffer marks a presented picture: a 1920x1080 frame presented into 640x360
    // reads as 640x360, and without a picture as 1920x1080.
    return show.picture.framebuffer != 0 ? show.picture.size : show.frame;
}

// The frame drawn, then its picture presented when there is one; the
// picture's frame buffer stays bound for reading.
static bool drawAndPresent(OffscreenShow& show) {
    // Bound again on every frame, because presenting leaves the picture's frame buffer bound.
    if (show.ownFrame)
        bindShowFrame();
    // The picture is presented even when the draw returns false, and that result is returned only
    // afterwards.
    bool goesOn = demoDraw(show.frame);
    if (show.picture.framebuffer != 0)
        presentShowFrame(show.picture.framebuffer, show.picture.size, show.presentation);
    return goesOn;
}

bool drawShowAt(OffscreenShow& show, int32_t ms) {
    // The music's time is set by hand before drawing, so the frame shows stream time ms.
    setManualMusicTime(ms);
    return drawAndPresent(show);
}

bool drawShowOnMusicClock(OffscreenShow& show) {
    return drawAndPresent(show);
}

// glReadPixels gives the bottom row first.
std::vector<uint8_t> readFrameRgb(FrameSize frame) {
    // For a width of 5 a row is 15 bytes, and pack alignment 1 keeps rows at 15 bytes rather than
    // padding them to 16.
    size_t row = static_cast<size_t>(frame.width) * 3;
    std::vector<uint8_t> bottomUp(row * frame.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    // Row y of the result is GL row height-1-y; with a height of 3, row 0 takes row 2, row 1 takes
    // row 1 and row 2 takes row 0.
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(&topDown[y * row], &bottomUp[(frame.height - 1 - y) * row], row);
    return topDown;
}

std::vector<uint8_t> readShowPicture(const OffscreenShow& show) {
    return readFrameRgb(showPictureSize(show));
}

static void makePictureBuffers(PictureReads& reads, FrameSize size) {
    // A non-zero first name means the buffers already exist, so they are deleted before ones of
    // the new size are made.
    if (reads.buffers[0] != 0)
        glDeleteBuffers(PictureReads::slots, reads.buffers);
    glGenBuffers(PictureReads::slots, reads.buffers);
    // At 4 bytes a pixel, a 1920x1080 picture needs 8294400 bytes in each buffer.
    auto bytes = static_cast<GLsizeiptr>(size.width) * size.height * 4;
    for (GLuint buffer : reads.buffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    reads.size = size;
}

// BGRA is how llvmpipe keeps a colour buffer, so the copy is a plain one,
// and into a buffer of its own it need not wait for the drawing to end.
void queueShowPictureRead(OffscreenShow& show) {
    PictureReads& reads = show.reads;
    FrameSize size = showPictureSize(show);
    if (reads.size != size)
        makePictureBuffers(reads, size);
    // The next slot after the queued ones in the ring: with oldest 1 and one read queued, it is
    // (1+1)%2 = 0.
    int slot = (reads.oldest + reads.queued) % PictureReads::slots;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, reads.buffers[slot]);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pack buffer bound, the last argument is an offset into that buffer, so the call does
    // not wait for the pixels.
    glReadPixels(0, 0, size.width, size.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glFlush();
    reads.queued++;
}

const uint8_t* oldestShowPicture(OffscreenShow& show) {
    PictureReads& reads = show.reads;
    if (reads.queued == 0)
        return nullptr;
    // Mapping waits for this slot's copy to finish, and the slot stays mapped until
    // releaseShowPicture unmaps it.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, reads.buffers[reads.oldest]);
    auto bytes = static_cast<GLsizeiptr>(reads.size.width) * reads.size.height * 4;
    const void* pixels = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return static_cast<const uint8_t*>(pixels);
}

void releaseShowPicture(OffscreenShow& show) {
    PictureReads& reads = show.reads;
    if (reads.queued == 0)
        return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, reads.buffers[reads.oldest]);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The ring moves on only after the unmap, so the freed slot can take the next queued read.
    reads.oldest = (reads.oldest + 1) % PictureReads::slots;
    reads.queued--;
}

// Queued drawing is finished before the display closes: llvmpipe can
// deadlock at exit joining threads that still have drawing to do.
void stopShow(OffscreenShow& show) {
    glFinish();
    platformStopWindowSystem();
    // Only contextOpen is cleared; loaded and the picture reads are left as they are.
    show.contextOpen = false;
}
