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
#include "tests/support/presentation_check.h"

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

// Gradients with hard-edged checks across them: a filter that blurs, shifts
// or picks the wrong texel shows.
Picture testFrame() {
    Picture frame{showFrameSize.width, showFrameSize.height, {}};
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            frame.rgb.push_back(static_cast<uint8_t>(x * 255 / (showFrameSize.width - 1)));
            frame.rgb.push_back(((x / 8 + y / 8) % 2) != 0 ? 230 : 20);
            frame.rgb.push_back(static_cast<uint8_t>(y * 255 / (showFrameSize.height - 1)));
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

TEST_F(Presenter, ThePictureIsTheFrameScaledByItsFilterAndTheRestIsBlack) {
    Picture frame = drawTestFrame();
    const FrameSize targets[] = {{1024, 768}, {1000, 500}, {500, 800}, {1920, 1080}, {1280, 1024}};
    const ScaleFilter filters[] = {ScaleFilter::linear, ScaleFilter::nearest, ScaleFilter::sharp};
    for (FrameSize target : targets) {
        for (ScaleFit fit : {ScaleFit::fit, ScaleFit::integer}) {
            for (ScaleFilter filter : filters) {
                Picture shown = presentInto(target, Presentation{fit, filter});
                PixelRect rect = fittedRect(showFrameSize, target, fit);
                PresentationBreaks breaks = presentationBreaks(frame, shown, rect, filter);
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
