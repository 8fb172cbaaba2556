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
// drawing path cannot change what the show looks like unnoticed.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/frame_size.h"
#include "platform/png_writer.h"
#include "tests/support/capture_run.h"
#include "tests/support/mp3_fixture.h"
#include "platform/sha256.h"
#include "tests/support/x_display.h"

namespace {

constexpr int blockSize = 4;
constexpr int reducedWidth = frameWidth / blockSize;
constexpr int reducedHeight = frameHeight / blockSize;
constexpr int blockTolerance = 2;
constexpr int framesPerSecond = 30;

// A stretch is captured from its start, every frame drawn, so the cue latches
// and the sprite drift are those a viewer who sought to the start would see.
struct Stretch {
    const char* name;
    double start;
    std::vector<double> at; // seconds, each naming its frame file
};

const Stretch stretches[] = {
    {"OpeningFromTheWhiteFirstFrame", 0, {0, 1, 3.5}},
    {"OpeningMidway", 20, {21, 24}},
    {"OpeningEndAndTitleCards", 43, {43.6, 43.9, 44.5, 45.5}},
    {"SpikeSceneRisingWithItsLogo", 46, {46.5, 48, 52, 56.5}},
    {"VideoFromItsFirstFrame", 56.5, {57.5, 60}},
    {"VideoMidway", 74, {75, 80}},
    {"VideoEndNegativeFlashAndOrbit", 92.5, {93.2, 93.8, 94.5, 95.5, 98}},
    {"OrbitIntoTheBlackout", 115, {116, 121.5, 124}},
    {"GreetingField", 125, {125.5, 129, 134}},
    {"GreetingEndAndCredits", 161, {162.5, 164.5, 166, 168, 170.5}},
};

// Names the stretch in the test's output instead of its bytes.
[[maybe_unused]] void PrintTo(const Stretch& stretch, std::ostream* out) {
    *out << stretch.name;
}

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
    RgbPicture reduced;
    reduced.width = reducedWidth;
    reduced.height = reducedHeight;
    reduced.rgb.resize(static_cast<size_t>(reducedWidth) * reducedHeight * 3);
    reduced.ok = frame.ok && frame.width == frameWidth && frame.height == frameHeight;
    if (!reduced.ok)
        return reduced;
    for (int by = 0; by < reducedHeight; ++by) {
        for (int bx = 0; bx < reducedWidth; ++bx) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = by * blockSize; y < (by + 1) * blockSize; ++y) {
                    for (int x = bx * blockSize; x < (bx + 1) * blockSize; ++x)
                        sum += frame.rgb[(static_cast<size_t>(y) * frameWidth + x) * 3 + c];
                }
                int blockArea = blockSize * blockSize;
                reduced.rgb[(static_cast<size_t>(by) * reducedWidth + bx) * 3 + c] =
                    static_cast<uint8_t>((sum + blockArea / 2) / blockArea);
            }
        }
    }
    return reduced;
}

// Where a reduced frame differs from its reference by more than the tolerance.
struct Difference {
    int blocks = 0;
    int largest = 0;
    int left = frameWidth, top = frameHeight, right = -1, bottom = -1; // frame pixels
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

// Frame name to digest, from lines "NNNNNN.png <hex>"; '#' starts a comment.
std::map<std::string, std::string> readFingerprints() {
    std::map<std::string, std::string> digests;
    std::ifstream in(fingerprintPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, digest;
        if (fields >> name >> digest)
            digests[name] = digest;
    }
    return digests;
}

bool writeFingerprints(const std::map<std::string, std::string>& digests) {
    std::ofstream out(fingerprintPath());
    out << "# SHA-256 of each golden frame's full 800x600 RGB bytes, top row first,\n"
           "# as the capture tool writes them; tools/update_golden_frames.sh writes it.\n";
    for (const auto& [name, digest] : digests)
        out << name << ' ' << digest << '\n';
    return static_cast<bool>(out);
}

// Every byte of the full frame, against the kept digest. In update mode the
// digest is rewritten and a change reported; otherwise a difference fails and
// the full frame is kept beside the build.
void checkFingerprint(double seconds, const RgbPicture& frame) {
    std::string name = frameName(seconds);
    std::string digest = platformSha256Hex(frame.rgb.data(), frame.rgb.size());
    std::map<std::string, std::string> digests = readFingerprints();
    auto kept = digests.find(name);
    if (updating()) {
        if (kept == digests.end() || kept->second != digest) {
            std::printf("golden frame %s: %s\n", name.c_str(),
                        kept == digests.end() ? "new exact digest" : "some bytes changed");
            digests[name] = digest;
            ASSERT_TRUE(writeFingerprints(digests)) << fingerprintPath();
        }
        return;
    }
    ASSERT_NE(kept, digests.end()) << name << " has no digest in " << fingerprintPath()
                                   << "; run tools/update_golden_frames.sh";
    if (kept->second == digest)
        return;
    std::string keptDir = std::string(VANTREL_BINARY_DIR) + "/golden-actual";
    mkdir(keptDir.c_str(), 0777);
    PngPicture picture{frame.width, frame.height, 3, frame.rgb.data(), PngColourTag::untagged};
    platformWritePng((keptDir + "/full-" + name).c_str(), picture);
    ADD_FAILURE() << "frame at " << seconds << " s is not byte for byte the golden frame ("
                  << digest << ", kept " << kept->second << "); the frame is in " << keptDir
                  << "/full-" << name;
}

std::vector<std::string> captureArguments(const Stretch& stretch, const std::string& out) {
    std::string times;
    for (double seconds : stretch.at)
        times += (times.empty() ? "" : ",") + std::to_string(seconds);
    return {"--data",  VANTREL_BINARY_DIR,
            "--fps",   std::to_string(framesPerSecond),
            "--start", std::to_string(stretch.start),
            "--at",    times,
            "--png",   out};
}

// In update mode the reference is rewritten and its change reported on
// standard output; otherwise a difference fails the test, and the reduced
// frame is kept beside the build for a look.
void checkFrame(double seconds, const RgbPicture& reduced) {
    std::string name = frameName(seconds);
    RgbPicture reference = readRgbPng(referencePath(seconds));
    bool comparable =
        reference.ok && reference.width == reducedWidth && reference.height == reducedHeight;
    Difference difference = comparable ? compare(reduced, reference) : Difference{};
    if (updating()) {
        if (!comparable)
            std::printf("golden frame %s: new\n", name.c_str());
        else if (difference.blocks > 0)
            std::printf("golden frame %s: %s\n", name.c_str(), describe(difference).c_str());
        if (!comparable || reduced.rgb != reference.rgb) {
            ASSERT_TRUE(writeReduced(referencePath(seconds), reduced));
        }
        return;
    }
    ASSERT_TRUE(comparable) << referencePath(seconds)
                            << " is missing or not a reduced frame; run "
                               "tools/update_golden_frames.sh";
    if (difference.blocks == 0)
        return;
    std::string kept = std::string(VANTREL_BINARY_DIR) + "/golden-actual";
    mkdir(kept.c_str(), 0777);
    writeReduced(kept + "/" + name, reduced);
    ADD_FAILURE() << "frame at " << seconds << " s: " << describe(difference)
                  << "; the reduced frame is in " << kept << "/" << name;
}

class GoldenFrames : public ::testing::TestWithParam<Stretch> {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(ensureXDisplay()); }
};

TEST_P(GoldenFrames, MatchTheReferences) {
    const Stretch& stretch = GetParam();
    std::string out = makeTemporaryDirectory();
    CaptureRun run = runCapture(captureArguments(stretch, out), "", 600);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (double seconds : stretch.at) {
        RgbPicture frame = readRgbPng(out + "/" + frameName(seconds));
        ASSERT_TRUE(frame.ok) << "the capture tool wrote no frame for " << seconds << " s";
        checkFrame(seconds, reduce(frame));
        checkFingerprint(seconds, frame);
    }
}

INSTANTIATE_TEST_SUITE_P(Show, GoldenFrames, ::testing::ValuesIn(stretches),
                         [](const ::testing::TestParamInfo<Stretch>& info) {
                             return std::string(info.param.name);
                         });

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
