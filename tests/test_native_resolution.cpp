// The show drawn natively at a larger 4:3 size looks like its 800 x 600
// frame: at every golden frame's time the generated data set is drawn at
// 800 x 600, 1600 x 1200 and 2400 x 1800, each larger frame is reduced to
// 800 x 600 with a box filter, and the three are compared by the rounded
// means of their 4 x 4 blocks, as the golden frames are.
//
// Every size draws the same frames: the show started again, then two frames
// a thirtieth of a second apart before the one compared, so the sprite drift
// and the cue latches are the same at every size. What differs is only what
// a finer grid of pixels draws differently: edges and the video's texels
// sampled at more places, the glow computed from a finer picture. The
// bounds sit just above what was measured (docs/PERFORMANCE.md, "Native
// resolution"); a pixel count left at its 800 x 600 value (the glow's reach
// is measured here) moves the reduced frame far past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "effects/feedback_glow.h"
#include "media/music.h"
#include "shell/demo_hooks.h"
#include "shell/offscreen_show.h"
#include "tests/support/capture_run.h"
#include "tests/support/gl_test.h"
#include "tests/support/golden_stretches.h"

namespace {

constexpr int blockSize = 4;
constexpr int stepMs = 1000 / goldenFramesPerSecond;

// Just above the largest figures measured over all the golden frames' times
// at both sizes: the mean difference of a frame's block means, and its
// worst block, in levels of 255.
constexpr double meanBound = 2.4;
constexpr int worstBound = 60;

struct Difference {
    double mean; // over every block and channel
    int worst;   // the block and channel that differ most
};

Difference compare(const RgbPicture& a, const RgbPicture& b) {
    Difference difference{0, 0};
    long long sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        int d = std::abs(a.rgb[i] - b.rgb[i]);
        sum += d;
        difference.worst = std::max(difference.worst, d);
    }
    difference.mean = static_cast<double>(sum) / static_cast<double>(a.rgb.size());
    return difference;
}

RgbPicture lastFrame(FrameSize size) {
    RgbPicture frame;
    frame.width = size.width;
    frame.height = size.height;
    frame.rgb = readFrameRgb(size);
    frame.ok = true;
    return frame;
}

class NativeResolution : public GlTest {
  protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        OffscreenShowDesc desc;
        desc.dataDir = VANTREL_BINARY_DIR;
        OffscreenShow& show = offscreenShow();
        ASSERT_TRUE(loadShow(show, desc)) << show.problem;
    }

    static void TearDownTestSuite() { glowReachFollowsFrame(true); }

    // The frame at that time drawn at that size from a fresh start, box
    // filtered to 800 x 600 and reduced to its block means.
    static RgbPicture drawnBlockMeans(FrameSize size, double seconds) {
        OffscreenShow& show = offscreenShow();
        if (show.frame != size || !show.ownFrame) {
            EXPECT_TRUE(resizeShowFrame(show, size));
        }
        demoRestart();
        int ms = static_cast<int>(std::lround(seconds * 1000));
        for (int before = 2; before >= 0; --before)
            drawShowAt(show, std::max(0, ms - before * stepMs));
        int factor = size.width / showFrameSize.width;
        RgbPicture frame = lastFrame(size);
        if (factor > 1)
            frame = blockMeans(frame, factor);
        return blockMeans(frame, blockSize);
    }
};

} // namespace

TEST_F(NativeResolution, LargerFramesReducedLookLikeTheShowsOwn) {
    const std::vector<double> times = goldenFrameTimes();
    std::vector<RgbPicture> own;
    own.reserve(times.size());
    for (double seconds : times)
        own.push_back(drawnBlockMeans(showFrameSize, seconds));
    for (FrameSize size : {FrameSize{1600, 1200}, FrameSize{2400, 1800}}) {
        double meanOfMeans = 0;
        Difference largest{0, 0};
        for (size_t i = 0; i < times.size(); ++i) {
            Difference d = compare(drawnBlockMeans(size, times[i]), own[i]);
            std::printf("native %dx%d at %8.3f s: mean %.3f worst %d\n", size.width, size.height,
                        times[i], d.mean, d.worst);
            meanOfMeans += d.mean / static_cast<double>(times.size());
            largest = {std::max(largest.mean, d.mean), std::max(largest.worst, d.worst)};
            EXPECT_LE(d.mean, meanBound) << size.width << "x" << size.height << " at " << times[i];
            EXPECT_LE(d.worst, worstBound)
                << size.width << "x" << size.height << " at " << times[i];
        }
        std::printf("native %dx%d over %zu frames: mean %.3f, largest mean %.3f, worst block %d\n",
                    size.width, size.height, times.size(), meanOfMeans, largest.mean,
                    largest.worst);
    }
}

// Frames of the glowed scenes at 1600 x 1200 with the blur's reach left at
// the texel counts of 800 x 600: half as long in the show's units, so the
// halos are tighter and brighter near their sources, and the reduced frames
// lie much further from the show's own than with the reach that follows the
// size. (The glow's own test shows the same on shapes alone, where nothing
// else differs.)
TEST_F(NativeResolution, AGlowReachLeftIn800x600PixelsMovesTheFramesFurther) {
    const double scenes[] = {21, 44.5, 52, 98, 129, 166};
    double scaledSum = 0;
    double unscaledSum = 0;
    for (double seconds : scenes) {
        RgbPicture own = drawnBlockMeans(showFrameSize, seconds);
        Difference scaled = compare(drawnBlockMeans({1600, 1200}, seconds), own);
        glowReachFollowsFrame(false);
        Difference unscaled = compare(drawnBlockMeans({1600, 1200}, seconds), own);
        glowReachFollowsFrame(true);
        std::printf("1600x1200 at %8.3f s: mean %.3f worst %d; reach unscaled: mean %.3f worst "
                    "%d\n",
                    seconds, scaled.mean, scaled.worst, unscaled.mean, unscaled.worst);
        EXPECT_GT(unscaled.mean, scaled.mean) << seconds << " s";
        scaledSum += scaled.mean;
        unscaledSum += unscaled.mean;
    }
    EXPECT_GT(unscaledSum, 2 * scaledSum);
}
