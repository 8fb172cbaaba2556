// The data-set generator and someone's own files: run into a directory that
// holds files it did not make, or made and someone changed since, it leaves
// them as they are and says so, and still makes and remakes its own.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/capture_run.h"
#include "tests/support/scratch_dir.h"
#include "tools/datagen/generated_files.h"

namespace {

namespace fs = std::filesystem;

// The title cards and the logo: quick to make, and enough files for every case.
constexpr char someFiles[] = "data/overlay/";

struct GeneratorRun {
    int exitCode = -1;
    std::string out; // standard output and error
};

GeneratorRun runGenerator(const fs::path& root, const char* only) {
    std::string command =
        std::string(VANTREL_DATAGEN) + " '" + root.string() + "' '" + only + "' 2>&1";
    GeneratorRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        run.out.append(chunk, got);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The generator's line about the file, or "" when it wrote none.
std::string lineAbout(const std::string& out, const std::string& file) {
    size_t at = out.find(" " + file + " ");
    if (at == std::string::npos)
        return "";
    size_t end = out.find('\n', at);
    return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

bool saysKept(const GeneratorRun& run, const std::string& file) {
    return lineAbout(run.out, file).find("kept as it is") != std::string::npos;
}

class DataOwnership : public ::testing::Test {
  protected:
    void SetUp() override { root = scratch.path(); }
    std::string bytes(const std::string& file) const { return readText((root / file).string()); }
    // Compares without printing the bytes: they are mostly a PNG's.
    ::testing::AssertionResult holds(const std::string& file, const std::string& expected) const {
        std::string actual = bytes(file);
        if (actual == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << file << " holds other bytes (" << actual.size()
                                             << " bytes, expected " << expected.size() << ")";
    }
    ScratchDir scratch{"data-ownership"};
    fs::path root;
};

// Each way a file the generator writes can be someone else's, after a first
// run: the generator keeps it, names it, and goes on making its own files,
// also those another run with another selection made.
TEST_F(DataOwnership, SecondRunKeepsOthersFilesAndRemakesItsOwn) {
    GeneratorRun first = runGenerator(root, someFiles);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const std::string made[] = {"data/overlay/guess.png", "data/overlay/whois.png",
                                "data/overlay/back.png", "data/overlay/lorv.png",
                                "data/overlay/lorv_mask.png"};
    std::map<std::string, std::string> generated;
    for (const std::string& file : made)
        generated[file] = bytes(file);
    ASSERT_FALSE(generated["data/overlay/whois.png"].empty());

    // Someone's own card; another changed in place, to the same size; a link
    // to their own logo; a file of their own beside them. The back card is
    // deleted, and the mask is what an older generator made and recorded.
    const std::string ownCard = "someone's own card";
    std::string sameSize(generated["data/overlay/whois.png"].size(), 'w');
    const std::string ownLogo = "someone's own logo";
    writeText(root / "data/overlay/guess.png", ownCard);
    writeText(root / "data/overlay/whois.png", sameSize);
    writeText(root / "elsewhere/logo.png", ownLogo);
    fs::remove(root / "data/overlay/lorv.png");
    fs::create_symlink(root / "elsewhere/logo.png", root / "data/overlay/lorv.png");
    writeText(root / "data/overlay/extra.png", "someone's extra picture");
    fs::remove(root / "data/overlay/back.png");
    writeText(root / "data/overlay/lorv_mask.png", "an older generator's mask");
    GeneratedFiles record = readGeneratedFiles(root.string());
    ASSERT_EQ(record.count("data/overlay/lorv_mask.png"), 1u);
    recordWrittenFile(root.string(), "data/overlay/lorv_mask.png", record);
    ASSERT_TRUE(writeGeneratedFiles(root.string(), record));

    // A run for another file must not make the generator forget its own.
    ASSERT_EQ(runGenerator(root, "data/3d/smoothspike.obj").exitCode, 0);
    GeneratorRun second = runGenerator(root, someFiles);
    ASSERT_EQ(second.exitCode, 0) << second.out;

    EXPECT_TRUE(holds("data/overlay/guess.png", ownCard));
    EXPECT_TRUE(holds("data/overlay/whois.png", sameSize));
    EXPECT_TRUE(fs::is_symlink(root / "data/overlay/lorv.png"));
    EXPECT_TRUE(holds("elsewhere/logo.png", ownLogo));
    EXPECT_TRUE(holds("data/overlay/extra.png", "someone's extra picture"));
    for (const char* kept :
         {"data/overlay/guess.png", "data/overlay/whois.png", "data/overlay/lorv.png"})
        EXPECT_TRUE(saysKept(second, kept)) << kept << " in:\n" << second.out;

    EXPECT_TRUE(holds("data/overlay/back.png", generated["data/overlay/back.png"]));
    EXPECT_TRUE(holds("data/overlay/lorv_mask.png", generated["data/overlay/lorv_mask.png"]));
    for (const char* remade : {"data/overlay/back.png", "data/overlay/lorv_mask.png"})
        EXPECT_FALSE(saysKept(second, remade)) << second.out;

    // The kept files stay someone else's on every later run.
    GeneratorRun third = runGenerator(root, someFiles);
    EXPECT_TRUE(holds("data/overlay/guess.png", ownCard));
    EXPECT_TRUE(holds("data/overlay/whois.png", sameSize));
    EXPECT_TRUE(saysKept(third, "data/overlay/whois.png")) << third.out;
}

// A data/ put in place before the generator ever ran there: its files stay,
// the missing ones are made, and a file with the generator's very bytes is
// taken as the generator's.
TEST_F(DataOwnership, FirstRunIntoOthersDataKeepsTheirFiles) {
    GeneratorRun reference = runGenerator(root / "reference", someFiles);
    ASSERT_EQ(reference.exitCode, 0) << reference.out;
    const std::string ownCard = "someone's own card";
    writeText(root / "show/data/overlay/back.png", ownCard);
    writeText(root / "show/data/overlay/guess.png", bytes("reference/data/overlay/guess.png"));

    GeneratorRun run = runGenerator(root / "show", someFiles);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(holds("show/data/overlay/back.png", ownCard));
    EXPECT_TRUE(saysKept(run, "data/overlay/back.png")) << run.out;
    EXPECT_NE(run.out.find("1 file kept as found"), std::string::npos) << run.out;
    for (const char* file : {"data/overlay/guess.png", "data/overlay/whois.png",
                             "data/overlay/lorv.png", "data/overlay/lorv_mask.png"}) {
        EXPECT_TRUE(holds(std::string("show/") + file, bytes(std::string("reference/") + file)))
            << file;
        EXPECT_FALSE(saysKept(run, file)) << run.out;
    }
}

} // namespace
