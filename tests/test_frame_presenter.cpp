// The presentation of the show's frame: where the picture lands in a target
// of any size, that the rest is black, and that the picture is the frame
// scaled by the filter's own rule (worked out here pixel by pixel from the
// frame, not stored), byte for byte where the target has the frame's size.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/frame_presenter.h"
#include "tests/support/gl_test.h"

namespace {

TEST(FittedRect, CentresTheLargestPictureThatKeepsTheShape) {
    struct Case {
        FrameSize target;
        ScaleFit fit;
        PixelRect expected;
    } cases[] = {
        {{800, 600}, ScaleFit::fit, {0, 0, 800, 600}},
        {{1024, 768}, ScaleFit::fit, {0, 0, 1024, 768}},
        {{1000, 500}, ScaleFit::fit, {166, 0, 667, 500}}, // wide: bars left and right
        {{500, 800}, ScaleFit::fit, {0, 212, 500, 375}},  // tall: bars above and below
        {{1920, 1080}, ScaleFit::fit, {240, 0, 1440, 1080}},
        {{1280, 1024}, ScaleFit::fit, {0, 32, 1280, 960}},
        {{1920, 1080}, ScaleFit::integer, {560, 240, 800, 600}},
        {{2400, 1800}, ScaleFit::integer, {0, 0, 2400, 1800}},
        {{3840, 2160}, ScaleFit::integer, {720, 180, 2400, 1800}},
        {{700, 500}, ScaleFit::integer, {16, 0, 667, 500}}, // no whole multiple fits: as fit
    };
    for (const Case& c : cases) {
        PixelRect got = fittedRect(showFrameSize, c.target, c.fit);
        EXPECT_EQ(got.x, c.expected.x) << c.target.width << "x" << c.target.height;
        EXPECT_EQ(got.y, c.expected.y) << c.target.width << "x" << c.target.height;
        EXPECT_EQ(got.width, c.expected.width) << c.target.width << "x" << c.target.height;
        EXPECT_EQ(got.height, c.expected.height) << c.target.width << "x" << c.target.height;
    }
}

// An RGB picture, rows from the bottom as GL keeps them.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Gradients with hard-edged checks across them: a filter that blurs, shifts
// or picks the wrong texel shows.
Picture testFrame() {
    Picture frame{showFrameSize.width, showFrameSize.height, {}};
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            frame.rgb.push_back(static_cast<uint8_t>(x * 255 / (frame.width - 1)));
            frame.rgb.push_back(((x / 8 + y / 8) % 2) != 0 ? 230 : 20);
            frame.rgb.push_back(static_cast<uint8_t>(y * 255 / (frame.height - 1)));
        }
    }
    return frame;
}

Picture readBound(int width, int height) {
    Picture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    return picture;
}

// Where a target pixel's centre falls in a source, in source pixels.
double sourceCoordinate(int target, int origin, int targetSpan, int sourceSpan) {
    return (target - origin + 0.5) * sourceSpan / targetSpan;
}

int clampIndex(int i, int size) {
    return i < 0 ? 0 : i >= size ? size - 1 : i;
}

// Nearest: the source pixel under the centre. A centre on a pixel border may
// go either way.
bool nearestMatches(const Picture& source, double sx, double sy, const uint8_t* got) {
    for (int dx : {0, -1}) {
        for (int dy : {0, -1}) {
            if ((dx != 0 && sx - std::floor(sx) > 1e-3) || (dy != 0 && sy - std::floor(sy) > 1e-3))
                continue;
            const uint8_t* want = source.at(clampIndex(static_cast<int>(sx) + dx, source.width),
                                            clampIndex(static_cast<int>(sy) + dy, source.height));
            if (want[0] == got[0] && want[1] == got[1] && want[2] == got[2])
                return true;
        }
    }
    return false;
}

// Linear: the four pixels around the centre, weighed by distance, the edges
// repeated.
double linearChannel(const Picture& source, double sx, double sy, int c) {
    double s = sx - 0.5;
    double t = sy - 0.5;
    int x0 = static_cast<int>(std::floor(s));
    int y0 = static_cast<int>(std::floor(t));
    double fx = s - x0;
    double fy = t - y0;
    auto v = [&](int x, int y) {
        return static_cast<double>(
            source.at(clampIndex(x, source.width), clampIndex(y, source.height))[c]);
    };
    return (1 - fx) * (1 - fy) * v(x0, y0) + fx * (1 - fy) * v(x0 + 1, y0) +
           (1 - fx) * fy * v(x0, y0 + 1) + fx * fy * v(x0 + 1, y0 + 1);
}

// The frame at a whole multiple of its size, each pixel a square.
Picture enlarged(const Picture& frame, int multiple) {
    Picture big{frame.width * multiple, frame.height * multiple, {}};
    for (int y = 0; y < big.height; ++y) {
        for (int x = 0; x < big.width; ++x) {
            const uint8_t* p = frame.at(x / multiple, y / multiple);
            big.rgb.insert(big.rgb.end(), p, p + 3);
        }
    }
    return big;
}

class Presenter : public GlTest {
  protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        ASSERT_TRUE(openShowFrame(showFrameSize));
    }

    // The test frame in the show's frame buffer; what it holds, read back.
    static Picture drawTestFrame() {
        Picture frame = testFrame();
        bindShowFrame();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glWindowPos2i(0, 0);
        glDrawPixels(frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
        return readBound(frame.width, frame.height);
    }

    // The frame presented into a target of that size, read back.
    static Picture presentInto(FrameSize size, Presentation how) {
        GLuint framebuffer = 0;
        GLuint colour = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        // Whatever the target held before must not show in the bars.
        static const GLfloat white[4] = {1, 1, 1, 1};
        glClearBufferfv(GL_COLOR, 0, white);
        presentShowFrame(framebuffer, size, how);
        Picture shown = readBound(size.width, size.height);
        glDeleteRenderbuffers(1, &colour);
        glDeleteFramebuffers(1, &framebuffer);
        return shown;
    }
};

// Counts the pixels that break the rule: black outside the picture, and
// inside it the frame scaled (linear within a level or two of the exact
// weighing, which the GL does in fixed point).
struct Breaks {
    long bars = 0, picture = 0;
};

Breaks checkPresentation(const Picture& frame, const Picture& shown, PixelRect rect,
                         ScaleFilter filter) {
    Breaks breaks;
    int multiple = std::min(rect.width / frame.width, rect.height / frame.height);
    bool sharp = filter == ScaleFilter::sharp && multiple >= 2;
    Picture source = sharp ? enlarged(frame, multiple) : frame;
    bool exactSize = rect.width == source.width && rect.height == source.height;
    bool nearest = filter == ScaleFilter::nearest || exactSize;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const uint8_t* got = shown.at(x, y);
            bool inside =
                x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            if (!inside) {
                breaks.bars += got[0] != 0 || got[1] != 0 || got[2] != 0;
                continue;
            }
            double sx = sourceCoordinate(x, rect.x, rect.width, source.width);
            double sy = sourceCoordinate(y, rect.y, rect.height, source.height);
            if (nearest) {
                breaks.picture += !nearestMatches(source, sx, sy, got);
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                if (std::fabs(linearChannel(source, sx, sy, c) - got[c]) > 2.0) {
                    ++breaks.picture;
                    break;
                }
            }
        }
    }
    return breaks;
}

TEST_F(Presenter, ThePictureIsTheFrameScaledByItsFilterAndTheRestIsBlack) {
    Picture frame = drawTestFrame();
    const FrameSize targets[] = {{1024, 768}, {1000, 500}, {500, 800}, {1920, 1080}, {1280, 1024}};
    const ScaleFilter filters[] = {ScaleFilter::linear, ScaleFilter::nearest, ScaleFilter::sharp};
    for (FrameSize target : targets) {
        for (ScaleFit fit : {ScaleFit::fit, ScaleFit::integer}) {
            for (ScaleFilter filter : filters) {
                Picture shown = presentInto(target, Presentation{fit, filter});
                PixelRect rect = fittedRect(showFrameSize, target, fit);
                Breaks breaks = checkPresentation(frame, shown, rect, filter);
                std::string what = std::to_string(target.width) + "x" +
                                   std::to_string(target.height) + " fit " +
                                   std::to_string(static_cast<int>(fit)) + " filter " +
                                   std::to_string(static_cast<int>(filter));
                EXPECT_EQ(breaks.bars, 0) << what;
                EXPECT_EQ(breaks.picture, 0) << what;
            }
        }
    }
}

// Drawn at the frame's own size, the picture is the frame itself whatever
// the filter.
TEST_F(Presenter, AtTheFramesOwnSizeEveryByteIsTheFrames) {
    Picture frame = drawTestFrame();
    for (ScaleFilter filter : {ScaleFilter::linear, ScaleFilter::nearest, ScaleFilter::sharp}) {
        Picture shown = presentInto(showFrameSize, Presentation{ScaleFit::fit, filter});
        EXPECT_TRUE(shown.rgb == frame.rgb) << "filter " << static_cast<int>(filter);
    }
}

// The show sets its clear colour and viewport for the next frame; showing
// this one must leave both as they were.
TEST_F(Presenter, LeavesTheShowsClearColourAndViewport) {
    drawTestFrame();
    glClearColor(1, 1, 1, 1);
    glViewport(0, 0, 800, 600);
    presentInto({1920, 1080}, Presentation{ScaleFit::fit, ScaleFilter::sharp});
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.0f);
    EXPECT_EQ(clear[3], 1.0f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

} // namespace
