// The search for the data set, shared by the show and the capture tool.
#include "shell/data_folder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Set by the build from the install layout; the default is the usual one.
#ifndef VANTREL_DATA_FROM_BINDIR
#define VANTREL_DATA_FROM_BINDIR "../share/vantrel"
#endif

const char* installedDataFolderFromProgram() {
    return VANTREL_DATA_FROM_BINDIR;
}

// An empty path is refused before the filesystem is asked, because an unknown program folder
// reaches here as an empty path; with the error_code overload, a missing or unreadable folder
// counts as false rather than throwing.
static bool holdsData(const fs::path& folder) {
    std::error_code error;
    return !folder.empty() && fs::is_directory(folder / "data", error);
}

std::string folderHoldingData(const std::string& given) {
    fs::path folder(given);
    // The text is returned as given, so a relative folder stays relative.
    if (holdsData(folder))
        return given;
    std::error_code error;
    // For "show/data/", absolute and normalised, the path keeps its trailing separator, so its
    // filename is empty and the parent is taken next, ending in "data".
    folder = fs::absolute(folder, error).lexically_normal();
    if (folder.filename().empty())
        folder = folder.parent_path();
    // In that case the folder above is returned when it holds data/: "…/show/data/" gives
    // "…/show".
    if (folder.filename() == "data" && holdsData(folder.parent_path()))
        return folder.parent_path().string();
    return "";
}

DataFolderSearch findDataFolder() {
    std::error_code error;
    fs::path here = fs::current_path(error);
    // This link resolves only where /proc is mounted; when it fails, beside and installed are both
    // empty and print as "(unknown)".
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    fs::path beside = error ? fs::path() : program.parent_path();
    fs::path installed = beside.empty()
                             ? fs::path()
                             : (beside / installedDataFolderFromProgram()).lexically_normal();
    DataFolderSearch search;
    search.looked = here.string() + " (the working directory), in " +
                    (beside.empty() ? "(unknown)" : beside.string()) +
                    " (beside the program) and in " +
                    (installed.empty() ? "(unknown)" : installed.string());
    // The working directory is tried as ".", so a match there is the relative "." rather than its
    // absolute form. The first folder holding data/ wins, and empty entries fail in holdsData.
    for (const fs::path& folder : {fs::path("."), beside, installed}) {
        if (holdsData(folder)) {
            search.folder = folder.string();
            break;
        }
    }
    return search;
}
