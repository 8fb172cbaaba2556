// The golden frames: the show drawn by the capture tool on the generated data
// set at a fixed frame rate, in stretches that together visit every scene and
// every bound between scenes, each chosen frame compared with the reference
// kept in tests/golden/.
//
// A reference is the frame reduced to the rounded means of its 4x4-pixel
// blocks (200x150), small enough to keep in the repository. The drawing is
// deterministic, so a block may differ from its reference by at most
// blockTolerance levels: one pixel moved or recoloured by a quarter of the
// range shows. Run tools/update_golden_frames.sh to write the references
// again; it lists which frames changed and where.
//
// Beside the reduced references, tests/golden/frames.sha256 holds the SHA-256
// of every chosen full frame's RGB bytes: a change that keeps the picture
// within the tolerance but moves a single byte still fails, so work on the
// drawing path cannot change what the show looks like unnoticed. Those bytes
// are llvmpipe's, and another Mesa build or another CPU may draw others, so
// the file also names the GL renderer and version they were made with, and
// the digests are compared only where the capture tool reports the same
// (--gl-info); the test's output says which comparison ran.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "effects/frame_size.h"
#include "platform/png_writer.h"
#include "media/music.h"
#include "platform/sha256.h"
#include "tests/support/capture_run.h"
#include "tests/support/golden_stretches.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/x_display.h"
#include "timeline/show_schedule.h"

namespace {

constexpr int blockSize = 4;
constexpr int reducedWidth = showFrameSize.width / blockSize;
constexpr int reducedHeight = showFrameSize.height / blockSize;
constexpr int blockTolerance = 2;

long long wholeMs(double seconds) {
    return std::llround(seconds * 1000);
}

std::string frameName(double seconds) {
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", wholeMs(seconds));
    return name;
}

std::string referencePath(double seconds) {
    return std::string(VANTREL_SOURCE_DIR) + "/tests/golden/" + frameName(seconds);
}

std::string fingerprintPath() {
    return std::string(VANTREL_SOURCE_DIR) + "/tests/golden/frames.sha256";
}

bool updating() {
    const char* update = std::getenv("VANTREL_UPDATE_GOLDEN");
    return update != nullptr && *update != '\0' && std::string(update) != "0";
}

RgbPicture reduce(const RgbPicture& frame) {
    if (!frame.ok || frame.width != showFrameSize.width || frame.height != showFrameSize.height) {
        RgbPicture reduced;
        reduced.width = reducedWidth;
        reduced.height = reducedHeight;
        reduced.rgb.resize(static_cast<size_t>(reducedWidth) * reducedHeight * 3);
        return reduced;
    }
    return blockMeans(frame, blockSize);
}

// Where a reduced frame differs from its reference by more than the tolerance.
struct Difference {
    int blocks = 0;
    int largest = 0;
    int left = showFrameSize.width, top = showFrameSize.height, right = -1,
        bottom = -1; // frame pixels
};

Difference compare(const RgbPicture& actual, const RgbPicture& reference) {
    Difference difference;
    for (int by = 0; by < reducedHeight; ++by) {
        for (int bx = 0; bx < reducedWidth; ++bx) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                size_t at = (static_cast<size_t>(by) * reducedWidth + bx) * 3 + c;
                worst = std::max(worst, std::abs(actual.rgb[at] - reference.rgb[at]));
            }
            if (worst <= blockTolerance)
                continue;
            difference.blocks++;
            difference.largest = std::max(difference.largest, worst);
            difference.left = std::min(difference.left, bx * blockSize);
            difference.top = std::min(difference.top, by * blockSize);
            difference.right = std::max(difference.right, (bx + 1) * blockSize - 1);
            difference.bottom = std::max(difference.bottom, (by + 1) * blockSize - 1);
        }
    }
    return difference;
}

std::string describe(const Difference& difference) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%d blocks differ, by up to %d levels, within x %d..%d, y %d..%d (top row 0)",
                  difference.blocks, difference.largest, difference.left, difference.right,
                  difference.top, difference.bottom);
    return text;
}

bool writeReduced(const std::string& path, const RgbPicture& reduced) {
    PngPicture picture{reduced.width, reduced.height, 3, reduced.rgb.data(),
                       PngColourTag::untagged};
    return platformWritePng(path.c_str(), picture);
}

// The GL the frames are drawn with: llvmpipe's exact bytes depend on Mesa's
// build and on the CPU (its vector width shows in the renderer's name).
struct GlInfo {
    std::string renderer; // GL_RENDERER; empty where not known
    std::string version;  // GL_VERSION
};

// The exact digests and the GL they were made with.
struct Fingerprints {
    GlInfo madeWith;
    std::map<std::string, std::string> digests; // by frame name
};

// Takes a "GL_RENDERER ..." or "GL_VERSION ..." line, as the capture tool's
// --gl-info writes them and frames.sha256 keeps them; false for any other.
bool readGlLine(const std::string& line, GlInfo& gl) {
    const std::pair<const char*, std::string GlInfo::*> keys[] = {
        {"GL_RENDERER ", &GlInfo::renderer}, {"GL_VERSION ", &GlInfo::version}};
    for (const auto& [key, field] : keys) {
        if (line.rfind(key, 0) == 0) {
            gl.*field = line.substr(std::strlen(key));
            return true;
        }
    }
    return false;
}

GlInfo readGlInfo(const std::string& path) {
    GlInfo gl;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        readGlLine(line, gl);
    return gl;
}

// The GL lines, then "NNNNNN.png <hex>" lines; '#' starts a comment.
Fingerprints readFingerprints() {
    Fingerprints kept;
    std::ifstream in(fingerprintPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || readGlLine(line, kept.madeWith))
            continue;
        std::istringstream fields(line);
        std::string name, digest;
        if (fields >> name >> digest)
            kept.digests[name] = digest;
    }
    return kept;
}

bool writeFingerprints(const Fingerprints& kept) {
    std::ofstream out(fingerprintPath());
    out << "# SHA-256 of each golden frame's full 800x600 RGB bytes, top row first,\n"
           "# as the capture tool writes them; tools/update_golden_frames.sh writes it.\n"
           "# They are compared only where the frames are drawn with this GL renderer\n"
           "# and version; elsewhere the reduced frames alone are.\n"
        << "GL_RENDERER " << kept.madeWith.renderer << '\n'
        << "GL_VERSION " << kept.madeWith.version << '\n';
    for (const auto& [name, digest] : kept.digests)
        out << name << ' ' << digest << '\n';
    return static_cast<bool>(out);
}

// The exact digests hold only for the renderer and version they were made with.
bool digestsApply(const GlInfo& madeWith, const GlInfo& drawnWith) {
    return !madeWith.renderer.empty() && madeWith.renderer == drawnWith.renderer &&
           madeWith.version == drawnWith.version;
}

std::string describeGl(const GlInfo& gl) {
    return gl.renderer.empty() ? "an unrecorded GL"
                               : "\"" + gl.renderer + "\", \"" + gl.version + "\"";
}

// One line on standard output and a property in the test's report.
void reportComparison(const GlInfo& madeWith, const GlInfo& drawnWith) {
    bool exact = digestsApply(madeWith, drawnWith);
    ::testing::Test::RecordProperty("comparison",
                                    exact ? "block means and exact digests" : "block means only");
    ::testing::Test::RecordProperty("gl", describeGl(drawnWith));
    if (exact)
        std::printf("golden frames: block means and exact digests, drawn with %s as the "
                    "digests were\n",
                    describeGl(drawnWith).c_str());
    else
        std::printf("golden frames: block means only; the exact digests were made with %s, "
                    "these frames are drawn with %s\n",
                    describeGl(madeWith).c_str(), describeGl(drawnWith).c_str());
}

// What is wrong with a frame against its references: nothing when it
// matches. The reduced reference is always compared, the exact digest only
// where exact.
std::vector<std::string> frameProblems(double seconds, const RgbPicture& frame,
                                       const Fingerprints& kept, bool exact) {
    std::vector<std::string> problems;
    std::string name = frameName(seconds);
    RgbPicture reference = readRgbPng(referencePath(seconds));
    if (!reference.ok || reference.width != reducedWidth || reference.height != reducedHeight)
        problems.push_back(referencePath(seconds) +
                           " is missing or not a reduced frame; run tools/update_golden_frames.sh");
    else if (Difference difference = compare(reduce(frame), reference); difference.blocks > 0)
        problems.push_back(describe(difference));
    if (!exact)
        return problems;
    std::string digest = platformSha256Hex(frame.rgb.data(), frame.rgb.size());
    auto digestKept = kept.digests.find(name);
    if (digestKept == kept.digests.end())
        problems.push_back(name + " has no digest in " + fingerprintPath() +
                           "; run tools/update_golden_frames.sh");
    else if (digestKept->second != digest)
        problems.push_back("not byte for byte the golden frame (" + digest + ", kept " +
                           digestKept->second + ")");
    return problems;
}

// Keeps the frame, full and reduced, beside the build for a look; says where.
std::string keepActualFrame(double seconds, const RgbPicture& frame) {
    std::string kept = std::string(VANTREL_BINARY_DIR) + "/golden-actual";
    mkdir(kept.c_str(), 0777);
    std::string name = frameName(seconds);
    writeReduced(kept + "/" + name, reduce(frame));
    PngPicture picture{frame.width, frame.height, 3, frame.rgb.data(), PngColourTag::untagged};
    platformWritePng((kept + "/full-" + name).c_str(), picture);
    return kept + "/" + name + " (reduced) and " + kept + "/full-" + name;
}

// Update mode: the reduced reference and the digest are written again, each
// change reported on standard output; the digests take the GL they were
// drawn with.
void updateReferences(double seconds, const RgbPicture& frame, Fingerprints& kept) {
    std::string name = frameName(seconds);
    RgbPicture reduced = reduce(frame);
    RgbPicture reference = readRgbPng(referencePath(seconds));
    if (!reference.ok || reference.width != reducedWidth || reference.height != reducedHeight)
        std::printf("golden frame %s: new\n", name.c_str());
    else if (Difference difference = compare(reduced, reference); difference.blocks > 0)
        std::printf("golden frame %s: %s\n", name.c_str(), describe(difference).c_str());
    if (!reference.ok || reduced.rgb != reference.rgb) {
        ASSERT_TRUE(writeReduced(referencePath(seconds), reduced));
    }
    std::string digest = platformSha256Hex(frame.rgb.data(), frame.rgb.size());
    auto digestKept = kept.digests.find(name);
    if (digestKept == kept.digests.end() || digestKept->second != digest)
        std::printf("golden frame %s: %s\n", name.c_str(),
                    digestKept == kept.digests.end() ? "new exact digest" : "some bytes changed");
    kept.digests[name] = digest;
}

std::vector<std::string> captureArguments(const Stretch& stretch, const std::string& out) {
    std::string times;
    for (double seconds : stretch.at)
        times += (times.empty() ? "" : ",") + std::to_string(seconds);
    return {"--data",    VANTREL_BINARY_DIR,
            "--fps",     std::to_string(goldenFramesPerSecond),
            "--start",   std::to_string(stretch.start),
            "--at",      times,
            "--png",     out,
            "--gl-info", out + "/gl-info.txt"};
}

// The stretch's frames as the capture tool draws them, and the GL it drew with.
struct DrawnStretch {
    std::vector<RgbPicture> frames; // in the order of the stretch's times
    GlInfo gl;
};

void drawStretch(const Stretch& stretch, DrawnStretch& drawn) {
    std::string out = makeTemporaryDirectory();
    CaptureRun run = runCapture(captureArguments(stretch, out), "", 600);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    drawn.gl = readGlInfo(out + "/gl-info.txt");
    ASSERT_FALSE(drawn.gl.renderer.empty()) << "the capture tool named no GL renderer";
    for (double seconds : stretch.at) {
        drawn.frames.push_back(readRgbPng(out + "/" + frameName(seconds)));
        ASSERT_TRUE(drawn.frames.back().ok)
            << "the capture tool wrote no frame for " << seconds << " s";
    }
}

class GoldenFrames : public ::testing::TestWithParam<Stretch> {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(ensureXDisplay()); }
};

// Every frame against its reduced reference and, where the GL is the one the
// digests were made with, its exact digest; a line says which ran.
TEST_P(GoldenFrames, MatchTheReferences) {
    const Stretch& stretch = GetParam();
    DrawnStretch drawn;
    ASSERT_NO_FATAL_FAILURE(drawStretch(stretch, drawn));
    Fingerprints kept = readFingerprints();
    if (updating()) {
        for (size_t i = 0; i < stretch.at.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(updateReferences(stretch.at[i], drawn.frames[i], kept));
        kept.madeWith = drawn.gl;
        ASSERT_TRUE(writeFingerprints(kept)) << fingerprintPath();
        return;
    }
    reportComparison(kept.madeWith, drawn.gl);
    bool exact = digestsApply(kept.madeWith, drawn.gl);
    for (size_t i = 0; i < stretch.at.size(); ++i) {
        std::vector<std::string> problems =
            frameProblems(stretch.at[i], drawn.frames[i], kept, exact);
        if (problems.empty())
            continue;
        std::string all;
        for (const std::string& problem : problems)
            all += "\n  " + problem;
        ADD_FAILURE() << "frame at " << stretch.at[i] << " s:" << all << "\nthe frame is in "
                      << keepActualFrame(stretch.at[i], drawn.frames[i]);
    }
}

std::string stretchName(const ::testing::TestParamInfo<Stretch>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Show, GoldenFrames, ::testing::ValuesIn(showStretches), stretchName);
INSTANTIATE_TEST_SUITE_P(ScheduleBoundaries, GoldenFrames, ::testing::ValuesIn(boundaryStretches()),
                         stretchName);

// The exact digests are compared only on the GL they were made with; the
// block means everywhere. The first frame, drawn here, against kept
// digests made with this GL or another, right or wrong, and against a frame
// changed where the block means show it.
enum class MadeWith { thisGl, anotherRenderer, anotherVersion, unrecorded };

struct DigestCase {
    const char* what;
    MadeWith madeWith;
    bool rightDigest;
    bool paintSquare;    // a black 40x40 square painted over the frame
    bool exactExpected;  // the digests apply
    const char* problem; // in a problem found; null where none may be found
};

GlInfo madeWith(MadeWith which, const GlInfo& drawnWith) {
    GlInfo gl = drawnWith;
    if (which == MadeWith::anotherRenderer)
        gl.renderer = "another CPU's " + gl.renderer;
    else if (which == MadeWith::anotherVersion)
        gl.version += " (a later point release)";
    else if (which == MadeWith::unrecorded)
        gl = GlInfo{};
    return gl;
}

void paintBlackSquare(RgbPicture& frame) {
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 140; ++x)
            for (int c = 0; c < 3; ++c)
                frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3 + c] = 0;
}

TEST(GoldenFrameDigests, ApplyOnlyOnTheGlTheyWereMadeWith) {
    if (updating())
        GTEST_SKIP() << "the references are being written";
    ASSERT_TRUE(ensureXDisplay());
    const Stretch first{"FirstFrame", 0, {0}};
    DrawnStretch drawn;
    ASSERT_NO_FATAL_FAILURE(drawStretch(first, drawn));
    const RgbPicture& frame = drawn.frames[0];
    const std::string digest = platformSha256Hex(frame.rgb.data(), frame.rgb.size());

    const DigestCase cases[] = {
        {"this GL, right digest", MadeWith::thisGl, true, false, true, nullptr},
        {"this GL, wrong digest", MadeWith::thisGl, false, false, true, "not byte for byte"},
        {"this GL, changed frame", MadeWith::thisGl, true, true, true, "blocks differ"},
        {"another renderer, wrong digest", MadeWith::anotherRenderer, false, false, false, nullptr},
        {"another version, wrong digest", MadeWith::anotherVersion, false, false, false, nullptr},
        {"no GL recorded, wrong digest", MadeWith::unrecorded, false, false, false, nullptr},
        {"another renderer, changed frame", MadeWith::anotherRenderer, true, true, false,
         "blocks differ"},
    };
    for (const DigestCase& test : cases) {
        SCOPED_TRACE(test.what);
        Fingerprints kept;
        kept.madeWith = madeWith(test.madeWith, drawn.gl);
        kept.digests[frameName(0)] = test.rightDigest ? digest : std::string(64, '0');
        RgbPicture shown = frame;
        if (test.paintSquare)
            paintBlackSquare(shown);
        bool exact = digestsApply(kept.madeWith, drawn.gl);
        EXPECT_EQ(exact, test.exactExpected);
        std::vector<std::string> problems = frameProblems(0, shown, kept, exact);
        std::string all;
        for (const std::string& problem : problems)
            all += problem + "\n";
        if (test.problem == nullptr)
            EXPECT_TRUE(problems.empty()) << all;
        else
            EXPECT_NE(all.find(test.problem), std::string::npos) << all;
    }
}

// The digest must be SHA-256 itself: the padding's one- and two-block tails
// and a length past one block are where a home-made one goes wrong.
struct KnownDigest {
    std::string text;
    const char* digest;
};

TEST(FrameFingerprint, MatchesPublishedSha256Digests) {
    const KnownDigest cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000, 'a'),
         "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const KnownDigest& known : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(known.text.data());
        EXPECT_EQ(platformSha256Hex(bytes, known.text.size()), known.digest)
            << "for " << known.text.size() << " bytes";
    }
}

} // namespace
