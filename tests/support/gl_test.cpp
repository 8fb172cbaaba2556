/*
 * Keeps one hidden OpenGL context for the whole test program and gives each test a known state on
 * it. SetUpTestSuite opens the context the first time any suite starts, SetUp resets viewport,
 * matrices, switches and colours before each test, and TearDown drains the queue after it. Reads
 * turn GL's bottom-up rows into top-down screen rows, and the free helpers build textures and
 * predict where the projection puts a point.
 */
#include "tests/support/gl_test.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "tests/support/x_display.h"

OffscreenShow& GlTest::offscreenShow() {
    // A function-local static, built on the first call and shared by every suite, so the context
    // is opened once however many suites run.
    static OffscreenShow show;
    return show;
}

void GlTest::SetUpTestSuite() {
    OffscreenShow& show = offscreenShow();
    // Each suite runs this; later suites find the context already open and reuse it.
    if (show.contextOpen)
        return;
    if (!ensureXDisplay() || !openOffscreenContext(show, FrameSize{width, height})) {
        std::fprintf(stderr, "no OpenGL context can be had\n");
        // Aborting stops the whole program rather than letting every test fail against a missing
        // context.
        std::abort();
    }
}

// Every test starts from the window's base state: full viewport, identity
// matrices, nothing enabled, opaque white colour, a black frame.
void GlTest::SetUp() {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Nothing left queued when the process ends: llvmpipe can deadlock at exit
// joining threads that still have drawing to do.
void GlTest::TearDown() {
    glFinish();
}

Rgb GlTest::pixel(int x, int y) {
    uint8_t rgb[3] = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so screen row y is GL row height - 1 - y: y = 0 reads row
    // 599. Pack alignment 1 lets the three-byte read land in rgb without padding.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return Rgb{rgb[0], rgb[1], rgb[2]};
}

std::vector<uint8_t> GlTest::frame() {
    return readFrameRgb(FrameSize{width, height});
}

GLuint makeTestTexture(int width, int height, GLenum format, const uint8_t* pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows of width * 3 bytes need not be a multiple of four bytes long; alignment 1 reads them
    // tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

GLuint solidTestTexture(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t rgb[3] = {r, g, b};
    return makeTestTexture(1, 1, GL_RGB, rgb);
}

// Cotangent of half the 45-degree vertical field, about 2.414.
static const double focal = 1 / std::tan(22.5 * M_PI / 180);

double screenX(double x, double z) {
    // 400 is the centre column; the 0.75 is the 3:4 aspect.
    return 400 + 400 * (focal * 0.75) * x / -z;
}
double screenY(double y, double z) {
    // A point with y / -z = 1 / focal lands on row 0, the top edge.
    return 300 - 300 * focal * y / -z;
}
int firstPixel(double a) {
    // The first pixel whose centre n + 0.5 is at or past a: a = 10.2 gives 10, a = 10.6 gives 11.
    return static_cast<int>(std::ceil(a - 0.5));
}
int lastPixel(double b) {
    return static_cast<int>(std::floor(b - 0.5));
}

GLint boundTextureLevelValue(GLenum target, GLint level, GLenum what) {
    GLint value = -1;
    glGetTexLevelParameteriv(target, level, what, &value);
    return value;
}

std::vector<GLfloat> currentMatrices() {
    std::vector<GLfloat> matrices(32);
    glGetFloatv(GL_PROJECTION_MATRIX, matrices.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, matrices.data() + 16);
    return matrices;
}

::testing::AssertionResult near(Rgb actual, Rgb expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected ("
           << expected.r << ", " << expected.g << ", " << expected.b << ") within " << tolerance;
}
