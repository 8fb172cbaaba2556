// The record of the generated files: one line per file, "SIZE SHA256 PATH",
// after two comment lines that say what the file is.
#include "generated_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/sha256.h"

namespace {

namespace fs = std::filesystem;

std::string recordPath(const std::string& root) {
    return (fs::path(root) / generatedFilesRecord).string();
}

// The file's size and digest; false when it cannot be read.
bool describeFile(const fs::path& path, GeneratedFile& file) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Reads the whole file into memory to hash it; size is the byte count read.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    file.size = bytes.size();
    file.sha256 = platformSha256Hex(bytes.data(), bytes.size());
    return true;
}

// Two descriptions match only when both size and digest are equal.
bool sameFile(const GeneratedFile& a, const GeneratedFile& b) {
    return a.size == b.size && a.sha256 == b.sha256;
}

} // namespace

GeneratedFiles readGeneratedFiles(const std::string& root) {
    GeneratedFiles files;
    // A missing record fails to open, the loop never runs, and an empty map comes back.
    std::ifstream in(recordPath(root));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        GeneratedFile file;
        std::string path;
        // A line lacking any of the three fields is dropped. Where a path appears twice, the later
        // line wins.
        if (fields >> file.size >> file.sha256 >> path)
            files[path] = file;
    }
    return files;
}

bool writeGeneratedFiles(const std::string& root, const GeneratedFiles& files) {
    std::string path = recordPath(root), temporary = path + ".part";
    std::error_code error;
    // Makes the output directory if needed, so the temporary file can be created in a fresh root.
    fs::create_directories(root, error);
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# The files vantrel-datagen made here: size in bytes, SHA-256, path.\n"
               "# It writes a file again only while it is listed here and unchanged.\n";
        for (const auto& [name, file] : files)
            out << file.size << ' ' << file.sha256 << ' ' << name << '\n';
        if (!out.flush()) {
            std::fprintf(stderr, "vantrel-datagen: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    // Renaming over the old record replaces it in one step. A failed write above leaves the old
    // record as it was.
    fs::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "vantrel-datagen: cannot write %s: %s\n", path.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

const char* reasonToKeep(const std::string& root, const std::string& path, const std::string& made,
                         const GeneratedFiles& files) {
    fs::path file = fs::path(root) / path;
    std::error_code error;
    // symlink_status does not follow links, so a link is reported as itself rather than as its
    // target.
    fs::file_status status = fs::symlink_status(file, error);
    // Nothing there yet: the generator may place its file.
    if (status.type() == fs::file_type::not_found)
        return nullptr;
    if (status.type() == fs::file_type::symlink)
        return "a link, which the generator never makes";
    if (status.type() != fs::file_type::regular)
        return "not a plain file";
    GeneratedFile there, fresh;
    if (!describeFile(file, there))
        return "cannot be read";
    auto recorded = files.find(path);
    // Allowed when the file on disk still matches what the record says was written, or when it
    // already holds the bytes just made. Otherwise the reason depends on whether the path is in
    // the record at all.
    if (recorded != files.end() && sameFile(there, recorded->second))
        return nullptr;
    if (describeFile(made, fresh) && sameFile(there, fresh))
        return nullptr;
    return recorded == files.end() ? "not made by the generator"
                                   : "changed since the generator made it";
}

void recordWrittenFile(const std::string& root, const std::string& path, GeneratedFiles& files) {
    GeneratedFile written;
    // Describes the file now on disk after the rename. If it cannot be read, the path leaves the
    // record, so a later run treats a file found there as not the generator's.
    if (describeFile(fs::path(root) / path, written))
        files[path] = written;
    else
        files.erase(path);
}
