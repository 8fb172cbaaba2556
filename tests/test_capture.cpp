// The capture tool, run as the real program in a child process: its refusals
// of bad arguments and missing data directories, and real frames played in a
// data directory that holds only a short silent track the test makes (every
// other file is missing and loads as nothing). Pixel checks are those the
// timeline decides whatever the scenes draw: the letterbox rows, the white
// first clear, the flat grey half-way through the negative flash.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/frame_presenter.h"
#include "tests/support/capture_run.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/presentation_check.h"
#include "tests/support/x_display.h"

namespace {

// How many pixels of rows top..bottom lie further than tolerance from grey.
size_t pixelsOffGrey(const RgbPicture& picture, int top, int bottom, int grey, int tolerance) {
    size_t off = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            for (int c = 0; c < 3; ++c)
                off += std::abs(p[c] - grey) > tolerance;
        }
    }
    return off;
}

class Capture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ensureXDisplay());
        // A data directory with nothing but one second of silence as its track.
        silentData = new std::string(makeTemporaryDirectory());
        placeTrack(*silentData, encodeMp3(silentSignal(1.0)));
    }
    static std::string* silentData;
};

std::string* Capture::silentData;

} // namespace

TEST_F(Capture, RefusesBadArgumentsWithAUsageMessage) {
    std::string out = makeTemporaryDirectory() + "/frames";
    struct Case {
        std::vector<std::string> args;
        const char* message;
        bool usage;
    } cases[] = {
        {{}, "nothing to capture", true},
        {{"--png", out}, "--at is missing", true},
        {{"--at", "1"}, "--png is missing", true},
        {{"--at", "1,,2", "--png", out}, "--at wants a number, not \"\"", true},
        {{"--at", "1,", "--png", out}, "--at wants a number", true},
        {{"--at", "soon", "--png", out}, "--at wants a number, not \"soon\"", true},
        {{"--at", "1", "--png", out, "--fps", "0"}, "--fps must be above 0", true},
        {{"--at", "1", "--png", out, "--fps", "-30"}, "--fps must be above 0", true},
        {{"--at", "1", "--png", out, "--fps", "5000"}, "at most 1000", true},
        {{"--at", "1", "--png", out, "--fps", "60fps"}, "--fps wants a number", true},
        {{"--at", "-1", "--png", out}, "--at must not be negative", true},
        {{"--at", "1", "--png", out, "--start", "-2"}, "--start must not be negative", true},
        {{"--at", "1", "--png", out, "--speed", "2"}, "unknown option \"--speed\"", true},
        {{"--at", "1", "--png"}, "--png wants a value", true},
        {{"--at", "1", "--png", out, "stray"}, "unexpected argument \"stray\"", true},
        {{"--at", "171", "--png", out}, "past 171 s", false},
        {{"--at", "1,200", "--png", out}, "past 171 s", false},
        // At 60 frames per second the first frame at or past 170.99 s is the
        // one at 171 000 ms, which already reads past 171 s.
        {{"--at", "170.99", "--png", out}, "stream time 171000 ms", false},
        {{"--at", "170.995", "--png", out, "--fps", "100"}, "stream time 171000 ms", false},
        {{"--at", "10", "--start", "20", "--png", out},
         "--at 10.000 lies before --start 20.000",
         false},
        {{"--at", "175", "--start", "171", "--png", out}, "--start lies past 171 s", false},
        {{"--at", "1", "--png", out, "--size", "8x8"}, "--size wants a width and height", true},
        {{"--at", "1", "--png", out, "--render", "4k"}, "--render wants 800x600 or native", true},
        {{"--at", "1", "--png", out, "--filter", "soft"}, "--filter wants linear, nearest", true},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args)
            shown += arg + " ";
        CaptureRun run = runCapture(c.args, *silentData);
        EXPECT_EQ(run.exitCode, 2) << shown << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << "\n" << run.err;
        EXPECT_EQ(run.err.find("usage: vantrel-capture") != std::string::npos, c.usage)
            << shown << "\n"
            << run.err;
    }
    EXPECT_FALSE(pathExists(out)) << "nothing was made for a refused run";
}

TEST_F(Capture, RefusesAMissingDataDirectory) {
    std::string out = makeTemporaryDirectory() + "/frames";
    std::string missing = makeTemporaryDirectory() + "/nowhere";
    CaptureRun run = runCapture({"--data", missing, "--at", "1", "--png", out});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("data directory \"" + missing + "\" does not exist"), std::string::npos)
        << run.err;

    std::string bare = makeTemporaryDirectory();
    run = runCapture({"--data", bare, "--at", "1", "--png", out});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("\"" + bare + "\" holds no data/ directory"), std::string::npos)
        << run.err;
    EXPECT_FALSE(pathExists(out));
}

TEST_F(Capture, RefusesAnOutputDirectoryItCannotMake) {
    std::string out = makeTemporaryDirectory() + "/missing/parent";
    CaptureRun run = runCapture({"--data", *silentData, "--at", "0", "--png", out});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot make the output directory \"" + out + "\""), std::string::npos)
        << run.err;
}

// Frame 0 is the first frame of the show, cleared white; at 10 frames per
// second the first frame at or past 0.25 s is the one at 300 ms, written
// under the time asked for. Relative paths count from where it was started.
TEST_F(Capture, WritesTheRequestedFramesAsRgbPictures) {
    std::string home = makeTemporaryDirectory();
    CaptureRun run = runCapture(
        {"--data", *silentData, "--fps", "10", "--at", "0.25,0", "--png", "shots"}, home);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("frame 4 of 4"), std::string::npos) << run.err;
    EXPECT_FALSE(pathExists(home + "/shots/000300.png"));
    for (const char* name : {"000000.png", "000250.png"}) {
        RgbPicture picture = readRgbPng(home + "/shots/" + name);
        ASSERT_TRUE(picture.ok) << name << " is not an RGB PNG";
        EXPECT_EQ(picture.width, 800) << name;
        EXPECT_EQ(picture.height, 600) << name;
        EXPECT_EQ(pixelsOffGrey(picture, 0, 69, 0, 0), 0u) << name << ": top bar";
        EXPECT_EQ(pixelsOffGrey(picture, 530, 599, 0, 0), 0u) << name << ": bottom bar";
    }
    RgbPicture first = readRgbPng(home + "/shots/000000.png");
    EXPECT_EQ(pixelsOffGrey(first, 70, 529, 255, 0), 0u) << "the first frame is cleared white";
}

// Sought to 95 s, half-way through the negative flash: flat grey whatever the
// orbit scene and the bars drew.
TEST_F(Capture, StartsAsIfSoughtAndShowsTheFlashAsFlatGrey) {
    std::string out = makeTemporaryDirectory();
    CaptureRun run =
        runCapture({"--data", *silentData, "--start", "95", "--at", "95", "--png", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    RgbPicture picture = readRgbPng(out + "/095000.png");
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(pixelsOffGrey(picture, 70, 529, 128, 1), 0u);
    EXPECT_EQ(pixelsOffGrey(picture, 0, 69, 0, 0), 0u);
    EXPECT_EQ(pixelsOffGrey(picture, 530, 599, 0, 0), 0u);
}

// Without a track the show cannot run; the music's own message says why.
TEST_F(Capture, AMissingTrackEndsWithTheMusicsMessage) {
    std::string empty = makeTemporaryDirectory();
    ASSERT_EQ(mkdir((empty + "/data").c_str(), 0755), 0);
    std::string out = makeTemporaryDirectory();
    CaptureRun run = runCapture({"--data", empty, "--at", "0", "--png", out});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("data/music/track.mp3"), std::string::npos) << run.err;
    EXPECT_FALSE(pathExists(out + "/000000.png"));
}

namespace {

// One frame of the generated data set at 21 s (the opening field's picture
// fills the screen up to the letterbox), written at the size asked for.
RgbPicture openingFrame(const std::vector<std::string>& sizing) {
    std::string out = makeTemporaryDirectory();
    std::vector<std::string> args = {
        "--data", VANTREL_BINARY_DIR, "--start", "21", "--at", "21", "--png", out};
    args.insert(args.end(), sizing.begin(), sizing.end());
    CaptureRun run = runCapture(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return readRgbPng(out + "/021000.png");
}

Picture bottomUp(const RgbPicture& png) {
    return turnedOver(Picture{png.width, png.height, png.rgb});
}

} // namespace

// A picture of another size is the 800x600 frame as the window would show
// it: scaled to fit by the filter asked for, between black bars; one odd
// size for a PNG is as good as any.
TEST_F(Capture, APictureOfAnotherSizeIsTheFramePresentedByItsFilter) {
    Picture frame = bottomUp(openingFrame({}));
    ASSERT_EQ(frame.width, 800);
    struct Case {
        const char* size;
        const char* filter;
        FrameSize picture;
        ScaleFilter expected;
    } cases[] = {
        {"1001x600", "nearest", {1001, 600}, ScaleFilter::nearest},
        {"1024x900", "linear", {1024, 900}, ScaleFilter::linear},
        {"1700x1300", "sharp", {1700, 1300}, ScaleFilter::sharp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Picture shown = bottomUp(openingFrame({"--size", c.size, "--filter", c.filter}));
        ASSERT_EQ(shown.width, c.picture.width);
        ASSERT_EQ(shown.height, c.picture.height);
        PresentationBreaks breaks = presentationBreaks(
            frame, shown, fittedRect(showFrameSize, c.picture, ScaleFit::fit), c.expected);
        EXPECT_EQ(breaks.bars, 0);
        EXPECT_EQ(breaks.picture, 0);
    }
}

// Drawn natively, a 1280x720 picture holds the show drawn at 960x720
// between bars 160 wide: its letterbox is 84 rows (70 of 600), and the
// opening field's picture starts on the next row.
TEST_F(Capture, ANativePictureIsTheShowDrawnAtItsFourThirdsArea) {
    RgbPicture shown = openingFrame({"--render", "native", "--size", "1280x720"});
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 720);
    auto litInRow = [&shown](int y, int from, int to) {
        int lit = 0;
        for (int x = from; x < to; ++x) {
            const uint8_t* p = &shown.rgb[(static_cast<size_t>(y) * shown.width + x) * 3];
            lit += p[0] + p[1] + p[2] > 0;
        }
        return lit;
    };
    for (int y = 0; y < 720; ++y) {
        EXPECT_EQ(litInRow(y, 0, 160) + litInRow(y, 1120, 1280), 0) << "bars, row " << y;
        bool letterbox = y < 84 || y >= 636;
        if (letterbox)
            EXPECT_EQ(litInRow(y, 160, 1120), 0) << "letterbox, row " << y;
        else
            EXPECT_GT(litInRow(y, 160, 1120), 900) << "picture, row " << y;
    }
}
