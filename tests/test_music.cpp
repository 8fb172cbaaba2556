// The music module: demoTime from the stream position in single precision,
// the seeks in double precision truncated toward zero and passed on
// unchanged, the arrow keys through the real keyboard controls, the spectrum
// bands, and the missing or broken track ending the program with its
// messages. The track is one the test makes; the sound runs on the silent
// clock (SDL's dummy driver) or the manual clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "media/music.h"
#include "platform/music_stream.h"
#include "shell/window_events.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr double binHz = 44100.0 / 1024;

std::vector<unsigned char> testTrack() {
    TestSignal signal = silentSignal(12.0);
    addSine(signal, 2 * binHz, 0.5, 4.0, 6.0);
    addSine(signal, 20 * binHz, 0.25, 7.0, 9.0);
    return encodeMp3(signal);
}

std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct ChildRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// How a child starts the music: at once, or prepared on its own thread
// first, as the show does while it loads the rest; and whether it then
// writes the whole track's sound to standard output.
enum class Start { atOnce, preparedEarly };
constexpr Start bothStarts[] = {Start::atOnce, Start::preparedEarly};
constexpr int32_t trackFramesShown = 12 * soundRate;

// startMusic in a child process whose working directory is dir, as the
// program would run it.
ChildRun startMusicIn(const std::string& dir, Start how = Start::atOnce, bool writeTrack = false) {
    ScratchDir outputs("music-child");
    std::string outPath = outputs.file("stdout.txt");
    std::string errPath = outputs.file("stderr.txt");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !std::freopen(outPath.c_str(), "w", stdout) ||
            !std::freopen(errPath.c_str(), "w", stderr))
            _exit(100);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (how == Start::preparedEarly)
            beginPreparingMusic();
        bool started = startMusic();
        if (started && writeTrack) {
            std::vector<int16_t> sound(static_cast<size_t>(trackFramesShown) * 2);
            copyMusicFrames(0, sound.data(), trackFramesShown);
            std::fwrite(sound.data(), sizeof sound[0], sound.size(), stdout);
        }
        std::fflush(nullptr);
        _exit(started ? 0 : 1);
    }
    ChildRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readWhole(outPath);
    run.err = readWhole(errPath);
    return run;
}

std::string lastLine(const std::string& text) {
    size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
    size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

struct FailureCase {
    const char* name;
    const char* problem; // in the line on standard error
    void (*make)(const std::string& dir);
};

} // namespace

// Before the music starts there is no time and no spectrum, and nothing breaks.
TEST(MusicBeforeStart, ZeroTimeAndZeroBands) {
    updateDemoTime();
    updateSpectrumBands();
    EXPECT_EQ(musicClock().demoTime, 0.0f);
    for (float band : musicClock().spectrumBands)
        EXPECT_EQ(band, 0.0f);
    seekMusic(500);
    updateDemoTime();
    EXPECT_EQ(musicClock().demoTime, 0.0f);
}

class MusicFailure : public ::testing::TestWithParam<FailureCase> {};

// Without its track the show would stay black for ever: the two lines on
// standard output, the file and the problem on standard error, and a failure
// for the program to end on.
TEST_P(MusicFailure, PrintsTheMessagesAndFails) {
    ScratchDir dir("music");
    GetParam().make(dir.str());
    for (Start how : bothStarts) {
        ChildRun run = startMusicIn(dir.str(), how);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "Error!\nFile Not Found\n");
        std::string said = lastLine(run.err);
        EXPECT_NE(said.find("data/music/track.mp3"), std::string::npos) << run.err;
        EXPECT_NE(said.find(GetParam().problem), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, MusicFailure,
    ::testing::Values(FailureCase{"Missing", "cannot be opened: No such file or directory",
                                  [](const std::string&) {}},
                      FailureCase{"Empty", "is empty",
                                  [](const std::string& dir) { placeTrack(dir, {}); }},
                      FailureCase{"Text", "is not decodable MPEG audio",
                                  [](const std::string& dir) {
                                      std::string text(5000, 'x');
                                      placeTrack(dir, std::vector<unsigned char>(text.begin(),
                                                                                 text.end()));
                                  }},
                      FailureCase{"Zeros", "is not decodable MPEG audio",
                                  [](const std::string& dir) {
                                      placeTrack(dir, std::vector<unsigned char>(100000, 0));
                                  }},
                      FailureCase{"Directory", "cannot be read",
                                  [](const std::string& dir) {
                                      placeTrack(dir, {});
                                      std::string track = dir + "/data/music/track.mp3";
                                      std::remove(track.c_str());
                                      mkdir(track.c_str(), 0755);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MusicStart, AGoodTrackCarriesOnQuietly) {
    ScratchDir dir("music");
    placeTrack(dir.str(), testTrack());
    for (Start how : bothStarts) {
        ChildRun run = startMusicIn(dir.str(), how);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
    }
}

// A program that ends while the track is still being prepared ends cleanly.
TEST(MusicStart, EndingWhileTheTrackIsPreparedEndsCleanly) {
    ScratchDir dir("music");
    placeTrack(dir.str(), testTrack());
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.str().c_str()) != 0)
            _exit(100);
        beginPreparingMusic();
        std::exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Prepared while the rest loads, the track is the same sound to the sample.
TEST(MusicStart, ATrackPreparedEarlyIsTheSameSound) {
    ScratchDir dir("music");
    placeTrack(dir.str(), testTrack());
    ChildRun atOnce = startMusicIn(dir.str(), Start::atOnce, true);
    ChildRun early = startMusicIn(dir.str(), Start::preparedEarly, true);
    ASSERT_EQ(atOnce.exitCode, 0);
    ASSERT_EQ(early.exitCode, 0);
    ASSERT_EQ(atOnce.out.size(), static_cast<size_t>(trackFramesShown) * 4);
    EXPECT_NE(atOnce.out.find_first_not_of('\0'), std::string::npos);
    EXPECT_TRUE(early.out == atOnce.out);
}

class Music : public ::testing::Test {
  protected:
    static inline std::chrono::steady_clock::time_point startAsked; // before startMusic
    static inline std::chrono::steady_clock::time_point started;    // after it
    static inline ShellState shell{};

    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The track is read whole before startMusic returns.
        ScratchDir dir("music");
        placeTrack(dir.str(), testTrack());
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(dir.str().c_str()), 0);
        startAsked = std::chrono::steady_clock::now();
        ASSERT_TRUE(startMusic());
        enableSpectrum();
        started = std::chrono::steady_clock::now();
        ASSERT_EQ(chdir(here), 0);
    }
    void SetUp() override { shell = ShellState{}; }
    static float demoTime() { return musicClock().demoTime; }
    // One frame of the show: the keyboard controls, then the director's time read.
    static void frame() {
        demoUpdate(shell);
        updateDemoTime();
    }
    static void at(int32_t ms) {
        setManualMusicTime(ms);
        updateDemoTime();
    }
};

// Runs first: the stream was released at start and plays on the silent clock.
// The clock started somewhere inside startMusic, so a reading lies between the
// time since startMusic returned (less a millisecond, the clock's step) and
// the time since it was called: bounds that hold however busy the machine is.
TEST_F(Music, ClockAdvancesInRealTimeWithoutADevice) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    float previous = -1;
    for (int i = 0; i < 100; ++i) {
        updateDemoTime();
        ASSERT_GE(demoTime(), previous);
        previous = demoTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    auto seconds = [](std::chrono::steady_clock::duration duration) {
        return std::chrono::duration<double>(duration).count();
    };
    auto before = std::chrono::steady_clock::now();
    updateDemoTime();
    auto after = std::chrono::steady_clock::now();
    EXPECT_GT(demoTime(), 0.3f);
    EXPECT_GE(demoTime(), seconds(before - started) - 0.0011);
    EXPECT_LE(demoTime(), seconds(after - startAsked) + 0.0011);
}

// Stream milliseconds times the single-precision 0.001, rounded to single.
TEST_F(Music, DemoTimeIsTheSinglePrecisionProduct) {
    struct {
        int32_t ms;
        float demoTime;
    } const cases[] = {{0, 0.0f},
                       {1, 0.001f},
                       {10000, 10.0f},
                       {44000, 44.0000038f},
                       {60000, 60.0000038f},
                       {170999, 170.999008f},
                       {171000, 171.000015f}};
    for (const auto& c : cases) {
        at(c.ms);
        EXPECT_EQ(demoTime(), c.demoTime) << c.ms << " ms";
    }
    at(60000);
    EXPECT_GT(demoTime(), 60.0f);
    at(170999);
    EXPECT_LT(demoTime(), 171.0f);
    at(171000);
    EXPECT_GT(demoTime(), 171.0f);
}

// The target is demoTime x 1000 + the offset in double, truncated toward
// zero, and reaches the stream unchanged, also below 0; the stream itself
// then plays from 0. Stream times whose demoTime lies a little above the
// whole millisecond show the truncation: 1 ms - 500 gives -498, not -499,
// 499 ms - 500 gives 0, not -1, and 3000 ms - 5000 gives -1999.
TEST_F(Music, SeekTargetIsTruncatedTowardZeroAndPassedUnchanged) {
    struct {
        int32_t ms;
        float deltaMs;
        int32_t target;
    } const cases[] = {{10000, 500, 10500},    {250, -5000, -4750}, {250, -500, -250},
                       {1, -500, -498},        {499, -500, 0},      {60000, 500, 60500},
                       {170999, 5000, 175999}, {0, -500, -500},     {3000, -5000, -1999}};
    for (const auto& c : cases) {
        at(c.ms);
        seekMusic(c.deltaMs);
        EXPECT_EQ(platformLastSeekTargetMs(), c.target) << c.ms << " ms " << c.deltaMs;
        updateDemoTime();
        EXPECT_EQ(demoTime(), static_cast<float>(c.target > 0 ? c.target : 0) * 0.001f);
    }
}

// The controls seek in the order Left, Right, Up, Down, each from the same
// demoTime, so the last key held in that order decides.
TEST_F(Music, SeveralArrowKeysInOneFrameLastOneDecides) {
    struct {
        std::vector<Key> held;
        int32_t ms;
    } const cases[] = {{{keyLeft}, 9500},
                       {{keyRight}, 10500},
                       {{keyUp}, 15000},
                       {{keyDown}, 5000},
                       {{keyLeft, keyUp}, 15000},
                       {{keyUp, keyLeft}, 15000},
                       {{keyLeft, keyRight}, 10500},
                       {{keyRight, keyUp}, 15000},
                       {{keyUp, keyDown}, 5000},
                       {{keyLeft, keyRight, keyUp, keyDown}, 5000},
                       {{}, 10000}};
    for (const auto& c : cases) {
        at(10000);
        shell = ShellState{};
        for (Key key : c.held)
            shell.keys[key] = true;
        frame();
        EXPECT_EQ(demoTime(), static_cast<float>(c.ms) * 0.001f) << c.held.size() << " keys";
    }
}

// Held, a key seeks again in every frame from the time just read.
TEST_F(Music, AHeldKeyRepeatsFromEachNewTime) {
    at(10000);
    shell.keys[keyRight] = true;
    for (int32_t expected : {10500, 11000, 11500}) {
        frame();
        EXPECT_EQ(demoTime(), static_cast<float>(expected) * 0.001f);
    }
    shell.keys[keyRight] = false;
    shell.keys[keyDown] = true;
    for (int32_t expected : {6500, 1500, 0, 0}) {
        frame();
        EXPECT_EQ(demoTime(), static_cast<float>(expected) * 0.001f);
    }
    EXPECT_EQ(platformLastSeekTargetMs(), -5000);
}

// Past the end of the 12 s track the clock goes on, so the show still ends.
TEST_F(Music, PastTheEndTheTimeGoesOn) {
    at(11000);
    shell.keys[keyUp] = true;
    frame();
    EXPECT_EQ(demoTime(), 16.0f);
    at(170000);
    frame();
    EXPECT_GT(demoTime(), 171.0f);
    updateSpectrumBands();
    for (float band : musicClock().spectrumBands)
        EXPECT_EQ(band, 0.0f);
}

// The bands are the library's first 32 levels: the 86 Hz sine in band 2.
TEST_F(Music, SpectrumBandsAreTheFirst32Levels) {
    at(5000);
    updateSpectrumBands();
    const float* levels = platformMusicSpectrum();
    const float* bands = musicClock().spectrumBands;
    for (int band = 0; band < spectrumBandCount; ++band)
        EXPECT_EQ(bands[band], levels[band]) << band;
    EXPECT_NEAR(bands[2], 0.48f, 0.03f);
    EXPECT_LT(bands[5], 0.01f);
    at(8000);
    updateSpectrumBands();
    EXPECT_NEAR(bands[20], 0.24f, 0.02f);
    EXPECT_LT(bands[2], 0.01f);
}
