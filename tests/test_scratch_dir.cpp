// The tests' scratch directory: fresh and empty under $TMPDIR, its files gone
// with it at the end of its scope, and left alone by a forked child's exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

TEST(ScratchDir, FreshUnderTmpdirAndRemovedWithItsFiles) {
    ScratchDir root("root");
    const char* saved = std::getenv("TMPDIR");
    std::string savedValue = saved != nullptr ? saved : "";
    setenv("TMPDIR", root.str().c_str(), 1);
    fs::path made;
    {
        ScratchDir first("here");
        ScratchDir second("here");
        made = first.path();
        EXPECT_EQ(made.parent_path(), root.path());
        EXPECT_EQ(made.filename().string().rfind("vantrel-here-", 0), 0u) << made;
        EXPECT_NE(first.path(), second.path());
        EXPECT_TRUE(fs::is_empty(made));
        fs::create_directories(made / "deeper");
        std::ofstream(first.file("deeper/file.txt")) << "words";
        EXPECT_TRUE(fs::exists(made / "deeper" / "file.txt"));
    }
    EXPECT_FALSE(fs::exists(made));
    if (saved != nullptr)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(ScratchDir, AForkedChildThatExitsLeavesItInPlace) {
    static ScratchDir shared("fork"); // as a suite's directory would be
    std::ofstream(shared.file("kept.txt")) << "kept";
    pid_t child = fork();
    if (child == 0) {
        bool made = false;
        {
            ScratchDir own("child");
            made = fs::exists(own.path());
        }
        std::exit(made ? 0 : 1); // runs the static's destructor too
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(shared.path() / "kept.txt"));
}
