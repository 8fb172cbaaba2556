// The generator's record of the files it made in an output directory, so that
// it never writes over a file someone else put there: each path with the size
// and SHA-256 of the bytes the generator wrote.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// The record's file, in the output directory (beside data/ and resources/, so
// that a data/ put there whole does not take the record of resources/ with it).
inline constexpr char generatedFilesRecord[] = "data_set.manifest";

struct GeneratedFile {
    uintmax_t size;
    std::string sha256;
};

// By path relative to the output directory.
using GeneratedFiles = std::map<std::string, GeneratedFile>;

// The record as the last run left it; empty where there is none. Lines that
// do not read as a record are skipped, so their files count as not ours.
GeneratedFiles readGeneratedFiles(const std::string& root);

// Writes the record whole (through a temporary file, renamed over the old
// one). False, with a line on standard error, when it cannot.
bool writeGeneratedFiles(const std::string& root, const GeneratedFiles& files);

// Why the file at path must be left as it is, given the file the generator
// has just made for it at made: null when the generator may put it there
// (nothing there yet, the very bytes the generator wrote there last, or the
// very bytes it has just made).
const char* reasonToKeep(const std::string& root, const std::string& path, const std::string& made,
                         const GeneratedFiles& files);

// Takes into the record what the generator has just written at path, or
// drops the path when nothing is there.
void recordWrittenFile(const std::string& root, const std::string& path, GeneratedFiles& files);
