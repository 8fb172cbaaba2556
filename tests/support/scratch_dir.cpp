// Scratch directories made with mkdtemp and removed as a whole.
#include "tests/support/scratch_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

static std::filesystem::path temporaryRoot() {
    const char* root = std::getenv("TMPDIR");
    return root != nullptr && root[0] != '\0' ? root : "/tmp";
}

ScratchDir::ScratchDir(const char* tag) : owner(getpid()) {
    std::string pattern = (temporaryRoot() / ("vantrel-" + std::string(tag) + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory like " + pattern);
    where = name.data();
}

ScratchDir::~ScratchDir() {
    if (getpid() != owner)
        return;
    std::error_code ignored; // a test that failed half-way leaves what it leaves
    std::filesystem::remove_all(where, ignored);
}
