// The command lines of the programs beside the show, read one way: options
// by getopt_long ("--name value" and "--name=value"), their values parsed by
// one set of parsers, and usage errors and failures reported alike.
//
//   enum class Option { data, frames };
//   const ToolOption options[] = {{"--data", true, &dataDir}, {"--frames", true}};
//   setupTool({"vantrel-bench", usageText});
//   OptionReader reader = readOptions(argc, argv, options);
//   std::string value;
//   for (int choice; (choice = nextOption(reader, value)) >= 0;)
//       if (static_cast<Option>(choice) == Option::frames)
//           frames = wholeNumberOption(options[choice].name, value, 2, 100000);
//   refuseOperands(reader);
#pragma once

#include <getopt.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "effects/frame_size.h"

// How a tool names itself in its messages, and its usage text (which ends
// in a newline).
struct ToolDesc {
    const char* name;
    const char* usage;
};

void setupTool(const ToolDesc& desc);

// The usage on standard output; exit code 0.
[[noreturn]] void showUsage();
// "name: problem" and the usage on standard error; exit code 2.
[[noreturn]] void usageError(const std::string& problem);
// A request that reads well but cannot be met: "name: problem"; exit code 2.
[[noreturn]] void refuse(const std::string& problem);
// "name: problem"; exit code 1.
[[noreturn]] void fail(const std::string& problem);
// "name: text" on standard error, the program going on.
void reportLine(const std::string& text);

// One option a tool takes, its name with the two dashes. Where the tool
// keeps an option as it is given, its value goes to text (the last one
// given wins) and given is set; either may be null. A tool whose help and
// manual page are written from its table names the value (argument, such as
// "DIR") and says what the option does (help).
struct ToolOption {
    const char* name;
    bool takesValue;
    std::string* text = nullptr;
    bool* given = nullptr;
    const char* argument = nullptr;
    const char* help = nullptr;
};

struct OptionReader {
    int argc;
    char** argv;
    const ToolOption* options;
    std::vector<struct option> longOptions; // for getopt_long, --help last
};

OptionReader readOptions(int argc, char** argv, const ToolOption* options, int count);
template <int count>
OptionReader readOptions(int argc, char** argv, const ToolOption (&options)[count]) {
    return readOptions(argc, argv, options, count);
}
// The next option's place in the table, its value in value (empty for one
// that takes none) and in the option's text; -1 once the options end, at
// the first argument that is not one. --help and -h show the usage. An
// unknown option, a missing value and a value given to an option that takes
// none are usage errors.
int nextOption(OptionReader& reader, std::string& value);
// The arguments after the options.
std::vector<std::string> operands(const OptionReader& reader);
// A usage error naming the first argument after the options, if any.
void refuseOperands(const OptionReader& reader);
// Every option into the table's texts and flags, for a tool that keeps them
// all as given; then a usage error for an argument after them.
template <int count>
void readAllOptions(int argc, char** argv, const ToolOption (&options)[count]) {
    OptionReader reader = readOptions(argc, argv, options, count);
    std::string value;
    while (nextOption(reader, value) >= 0) {
    }
    refuseOperands(reader);
}
// The arguments of a tool that takes no options but --help: at most most of
// them, a usage error past that.
std::vector<std::string> readOperands(int argc, char** argv, size_t most);

// A plain decimal number and nothing after it; false for anything else.
bool parseNumber(const std::string& text, double& value);
// A whole decimal number from min to max; false for anything else.
bool parseWholeNumber(const std::string& text, long min, long max, long& value);
// "WIDTHxHEIGHT", two whole numbers; false for anything else.
bool parseFrameSize(const std::string& text, FrameSize& size);

// The values of option name; each a usage error when text does not parse.
double numberOption(const std::string& name, const std::string& text);
long wholeNumberOption(const std::string& name, const std::string& text, long min, long max);
FrameSize frameSizeOption(const std::string& name, const std::string& text);
// The place of text among the choices, such as {"linear", "nearest"}.
int choiceOption(const std::string& name, const std::string& text,
                 std::initializer_list<const char*> choices);
// Numbers separated by commas, such as times.
std::vector<double> numberListOption(const std::string& name, const std::string& text);
