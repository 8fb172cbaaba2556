// A test's own scratch directory: fresh and empty, under $TMPDIR (or /tmp),
// and removed with everything in it when it goes out of scope.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

struct ScratchDir {
    // tag names the directory (vantrel-TAG-XXXXXX) so that one left by a
    // killed test tells where it came from; throws when none can be made.
    explicit ScratchDir(const char* tag = "test");
    // Removes the directory, but only in the process that made it: a forked
    // child that exits does not take its parent's files with it.
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return where; }
    std::string str() const { return where.string(); }
    // The path of name inside the directory.
    std::string file(const std::string& name) const { return (where / name).string(); }

  private:
    std::filesystem::path where;
    pid_t owner;
};
