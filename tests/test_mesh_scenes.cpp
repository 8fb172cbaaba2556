// The mesh scenes: where the spike scene puts its mesh (pushed by spectrum
// band 0, turned from time 0), where the orbit camera stands (t + a in double
// precision), sphere-mapped texturing while the mesh is drawn, and the state
// both leave behind.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <string>

#include "effects/mesh_scenes.h"
#include "media/data_files.h"
#include "media/music.h"
#include "media/obj_mesh.h"
#include "media/texture_set.h"
#include "tests/support/gl_test.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/show_state.h"

namespace {

struct Matrix {
    double m[16]; // column-major, as OpenGL keeps it
    double at(int row, int column) const { return m[column * 4 + row]; }
};

Matrix modelView() {
    GLfloat f[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, f);
    Matrix result;
    for (int i = 0; i < 16; ++i)
        result.m[i] = f[i];
    return result;
}

// The mesh's own turn: t x 40 degrees about y after -10 degrees about x.
void meshTurn(double t, double r[3][3]) {
    double a = t * 40 * M_PI / 180, b = -10 * M_PI / 180;
    double ry[3][3] = {{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}};
    double rx[3][3] = {{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                r[i][j] += ry[i][k] * rx[k][j];
        }
}

// The camera behind a model-view of the form view x turn x 0.2: strips the
// turn and the scale off and returns the eye's world position and its
// viewing direction.
void cameraOf(const Matrix& mv, double t, double eye[3], double forward[3]) {
    double turn[3][3], view[3][3];
    meshTurn(t, turn);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            view[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                view[i][j] += mv.at(i, k) / 0.2 * turn[j][k]; // times the turn's transpose
        }
    for (int i = 0; i < 3; ++i) {
        eye[i] = 0;
        for (int k = 0; k < 3; ++k)
            eye[i] -= view[k][i] * mv.at(k, 3);
        forward[i] = -view[2][i];
    }
}

// A flat quad 10 x 1 in the mesh's xy plane, facing +z, with file texture
// coordinates that all point at the texture's corner.
const char quadObj[] = "v -5 -0.5 0\nv 5 -0.5 0\nv 5 0.5 0\nv -5 0.5 0\nvt 0 0\n"
                       "f 1/1 2/1 3/1 4/1\n";

// Puts the meshes in place as the show does: OBJ files in a data directory
// the mesh set is loaded from. Empty files make empty meshes.
void placeMeshes(const std::string& spikeObj, const std::string& orbitObj) {
    static const std::string dir = makeTemporaryDirectory();
    placeFile(dir, spikeMeshFile, {spikeObj.begin(), spikeObj.end()});
    placeFile(dir, orbitMeshFile, {orbitObj.begin(), orbitObj.end()});
    loadFrom(dir, loadMeshSet);
}

// 4 x 4: a red border around a green middle (s and t from 0.25 to 0.75).
TestPicture borderedPicture() {
    TestPicture picture{4, 4, 3, {}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            bool middle = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            picture.pixels.insert(picture.pixels.end(),
                                  {static_cast<uint8_t>(middle ? 0 : 255),
                                   static_cast<uint8_t>(middle ? 255 : 0), 0});
        }
    return picture;
}

// The track: silence, then a strong and a weak constant offset, which the
// lowest band (band 0) reads as its level.
constexpr int silentMs = 250;
constexpr int strongLowBandMs = 750;
constexpr int weakLowBandMs = 1250;
constexpr float strongOffset = 0.7f;
constexpr float weakOffset = 0.25f;

TestSignal lowBandTrack() {
    TestSignal signal = silentSignal(1.5);
    for (size_t n = 0; n < signal.left.size(); ++n) {
        double seconds = static_cast<double>(n) / signal.rate;
        float offset = seconds < 0.5 ? 0.0f : seconds < 1.0 ? strongOffset : weakOffset;
        signal.left[n] += offset;
        signal.right[n] += offset;
    }
    return signal;
}

// Band 0 as a frame at bandMs leaves it.
float lowBandAt(int bandMs) {
    takeSpectrumAt(bandMs);
    return musicClock().spectrumBands[0];
}

class MeshScenes : public GlTest {
  protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        startMusicFrom(lowBandTrack());
    }
    void SetUp() override {
        GlTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        gluPerspective(45, 800.0 / 600.0, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        // As the render-state set-up leaves it.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        takeSpectrumAt(silentMs);
        loadTestTextureSet({});
        placeMeshes("", "");
    }
};

} // namespace

TEST_F(MeshScenes, SpikeMeshSitsFiveUnitsAwayAndBandZeroPullsItCloser) {
    struct Case {
        int bandMs;
        float band0; // about
    } cases[] = {{silentMs, 0}, {strongLowBandMs, strongOffset}, {weakLowBandMs, weakOffset}};
    for (const Case& c : cases) {
        float band0 = lowBandAt(c.bandMs);
        EXPECT_NEAR(band0, c.band0, 0.05f);
        setShowTime(46000);
        drawSpikeScene(showView());
        Matrix mv = modelView();
        EXPECT_EQ(mv.at(0, 3), 0) << band0;
        EXPECT_EQ(mv.at(1, 3), 0) << band0;
        EXPECT_FLOAT_EQ(mv.at(2, 3), band0 - 5) << band0;
    }
}

TEST_F(MeshScenes, SpikeMeshTurnsFortyDegreesPerSecondFromTimeZero) {
    // At 46 s the turn is 1840 degrees, that is 40; at 46.5 s, 60. The mesh's
    // x axis lies in the turn's plane: 0.2 (cos a, 0, -sin a).
    struct Case {
        int ms;
        double degrees;
    } cases[] = {{46000, 40}, {46500, 60}, {54000, 0}};
    for (const Case& c : cases) {
        setShowTime(c.ms);
        drawSpikeScene(showView());
        Matrix mv = modelView();
        double a = c.degrees * M_PI / 180;
        EXPECT_NEAR(mv.at(0, 0), 0.2 * std::cos(a), 1e-5) << c.ms;
        EXPECT_NEAR(mv.at(1, 0), 0, 1e-5) << c.ms;
        EXPECT_NEAR(mv.at(2, 0), -0.2 * std::sin(a), 1e-5) << c.ms;
        // The mesh's y axis, tipped by -10 degrees about x before the turn:
        // its top leans away from the viewer.
        double b = -10 * M_PI / 180;
        EXPECT_NEAR(mv.at(0, 1), 0.2 * std::sin(b) * std::sin(a), 1e-5) << c.ms;
        EXPECT_NEAR(mv.at(1, 1), 0.2 * std::cos(b), 1e-5) << c.ms;
        EXPECT_NEAR(mv.at(2, 1), 0.2 * std::sin(b) * std::cos(a), 1e-5) << c.ms;
    }
}

TEST_F(MeshScenes, OrbitCameraCirclesTheOriginUpsideDownWhileTheAngleIsZero) {
    for (int ms : {94500, 100000, 122900}) {
        setShowTime(ms);
        float t = musicClock().demoTime;
        drawOrbitScene(showView(), 0);
        Matrix mv = modelView();
        double eye[3], forward[3];
        cameraOf(mv, t, eye, forward);
        SCOPED_TRACE(t);
        EXPECT_NEAR(eye[0], 7 * std::sin(static_cast<double>(t)), 1e-4);
        EXPECT_NEAR(eye[1], 0, 1e-4);
        EXPECT_NEAR(eye[2], 7 * std::cos(static_cast<double>(t)), 1e-4);
        // Looking at the origin, with the world's -y as the picture's up.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(forward[i], -eye[i] / 7, 1e-5);
        double upInEye = 0; // the world's y axis, seen from the camera
        double turn[3][3];
        meshTurn(t, turn);
        for (int k = 0; k < 3; ++k)
            upInEye += mv.at(1, k) / 0.2 * turn[1][k];
        EXPECT_NEAR(upInEye, -1, 1e-5);
    }
}

TEST_F(MeshScenes, OrbitCameraAddsTheAngleInDoublePrecision) {
    // At the last cues the angle is several hundred thousand: a single-precision
    // sum would move the eye off its place by up to 0.1 units.
    struct Case {
        int ms;
        float a;
    } cases[] = {{100015, 363000}, {110300, 271044}, {95000, 12345}};
    for (const Case& c : cases) {
        setShowTime(c.ms);
        float t = musicClock().demoTime;
        drawOrbitScene(showView(), c.a);
        double eye[3], forward[3];
        cameraOf(modelView(), t, eye, forward);
        double angle = static_cast<double>(t) + static_cast<double>(c.a);
        SCOPED_TRACE(c.a);
        EXPECT_NEAR(eye[0], 7 * std::sin(angle), 2e-3);
        EXPECT_NEAR(eye[1], 0, 2e-3);
        EXPECT_NEAR(eye[2], 7 * std::cos(angle), 2e-3);
        // Looking at (0.5 sin(a / 2), 0, 0).
        double centre[3] = {0.5 * std::sin(0.5 * c.a), 0, 0};
        double toCentre[3], length = 0;
        for (int i = 0; i < 3; ++i) {
            toCentre[i] = centre[i] - eye[i];
            length += toCentre[i] * toCentre[i];
        }
        length = std::sqrt(length);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(forward[i], toCentre[i] / length, 1e-3);
    }
}

TEST_F(MeshScenes, BothScenesLeaveTexturingOnWithTheSphereMapAndGenerationOff) {
    loadTestTextureSet({{sphereMapSlot, borderedPicture()}});
    for (int scene = 0; scene < 2; ++scene) {
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        setShowTime(scene == 0 ? 50000 : 100000);
        if (scene == 0)
            drawSpikeScene(showView());
        else
            drawOrbitScene(showView(), 3000);
        SCOPED_TRACE(scene == 0 ? "spike" : "orbit");
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        GLint bound = 0, mode = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(static_cast<GLuint>(bound), textureSet().slots[sphereMapSlot]);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    }
}

// Needs the real mesh drawing: the quad mesh through the scene's transform.
TEST_F(MeshScenes, SpikeSceneDrawsTheMeshWhereItsTransformPutsItSphereMapped) {
    loadTestTextureSet({{sphereMapSlot, borderedPicture()}});
    placeMeshes(quadObj, "");
    for (int bandMs : {silentMs, strongLowBandMs}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        double z = lowBandAt(bandMs) - 5.0f;
        setShowTime(54000); // the turn is 2160 degrees: none; the -10 degree tip keeps x
        drawSpikeScene(showView());
        // Along the middle row the quad lies at z, spanning x -1 .. 1.
        int left = firstPixel(screenX(-1, z)), right = lastPixel(screenX(1, z));
        SCOPED_TRACE(z);
        EXPECT_TRUE(near(pixel(left - 1, 300), Rgb{0, 0, 0}));
        EXPECT_NE(pixel(left, 300).r + pixel(left, 300).g, 0);
        EXPECT_NE(pixel(right, 300).r + pixel(right, 300).g, 0);
        EXPECT_TRUE(near(pixel(right + 1, 300), Rgb{0, 0, 0}));
        // Generated coordinates near the middle of the sphere map, not the
        // file's corner coordinates: green.
        EXPECT_TRUE(near(pixel(400, 300), Rgb{0, 255, 0}));
    }
}
