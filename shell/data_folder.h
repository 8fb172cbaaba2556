// Where the data set is: the folder that holds data/, named on the command
// line or looked for in the working directory, beside the program and where
// an installed copy keeps it. The show and the capture tool look alike.
#pragma once

#include <string>

// The folder that holds data/ for a folder given on the command line: the
// folder itself, or, for a folder named data, the one above it; empty when
// neither holds a data/ folder.
std::string folderHoldingData(const std::string& given);

struct DataFolderSearch {
    std::string folder; // the folder that holds data/; empty when none does
    std::string looked; // where it looked, in order, for the line that says so
};

// Without a folder given: data/ in the working directory, else the one
// beside the program, else the one an installed copy keeps
// (bin/../share/vantrel/data, found from wherever the program lies now).
DataFolderSearch findDataFolder();

// Where an installed copy keeps the folder that holds data/, relative to the
// program's own folder ("../share/vantrel" for the usual layout).
const char* installedDataFolderFromProgram();
