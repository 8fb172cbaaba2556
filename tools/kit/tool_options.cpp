// Reading a tool's command line and reporting what is wrong with it.
#include "tools/kit/tool_options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

// Name and usage the reports use until setupTool replaces them; the empty usage prints nothing.
static ToolDesc tool{"vantrel-tool", ""};

// getopt_long's value for option i of the table; below it the plain
// characters, of which 'h' is the one short option.
static constexpr int firstOptionValue = 256;

// Only the two pointers are copied, so the strings desc points at must outlive every later report.
void setupTool(const ToolDesc& desc) {
    tool = desc;
}

// Asking for help is not an error, so it goes to standard output with status 0, not to standard
// error with status 2 as in usageError.
void showUsage() {
    std::fputs(tool.usage, stdout);
    std::exit(0);
}

void reportLine(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", tool.name, text.c_str());
}

void usageError(const std::string& problem) {
    reportLine(problem);
    std::fputs(tool.usage, stderr);
    std::exit(2);
}

void refuse(const std::string& problem) {
    reportLine(problem);
    std::exit(2);
}

// Status 1 marks a failure while running, apart from the 2 given for a command line that is wrong.
void fail(const std::string& problem) {
    reportLine(problem);
    std::exit(1);
}

// Option i gets the value firstOptionValue + i, and nextOption turns getopt_long's answer back
// into i by subtraction: "--frames", second in the table, answers 257, which gives index 1.
OptionReader readOptions(int argc, char** argv, const ToolOption* options, int count) {
    OptionReader reader{argc, argv, options, {}};
    for (int i = 0; i < count; ++i) {
        // getopt_long wants the name without its dashes.
        reader.longOptions.push_back(option{options[i].name + 2,
                                            options[i].takesValue ? required_argument : no_argument,
                                            nullptr, firstOptionValue + i});
    }
    // --help goes after the tool's options, so their values stay 256 + i and nextOption can leave
    // out the last two entries.
    reader.longOptions.push_back(option{"help", no_argument, nullptr, 'h'});
    // The all-zero entry ends the table for getopt_long.
    reader.longOptions.push_back(option{nullptr, 0, nullptr, 0});
    optind = 0; // a fresh start, as getopt_long keeps its place between calls
    opterr = 0; // the problems are reported here, in the tool's words
    return reader;
}

// The argument getopt_long found no option for, without any "=value".
static std::string unknownOption(const OptionReader& reader) {
    // An unknown short option such as "-z" leaves its character in optopt. An unknown long one
    // leaves optopt zero, so the word is taken from the argument just passed over.
    if (optopt != 0)
        return std::string("-") + static_cast<char>(optopt);
    std::string argument = reader.argv[optind - 1];
    return argument.substr(0, argument.find('='));
}

// The argument that named the option just read, without any "=value".
static std::string optionWritten(const OptionReader& reader) {
    // With "--frames 10" optarg is the next argument itself, so the option's word lies one
    // argument further back. With "--frames=10" optarg points inside the same argument.
    bool separateValue = optarg != nullptr && optarg == reader.argv[optind - 1];
    std::string argument = reader.argv[optind - (separateValue ? 2 : 1)];
    return argument.substr(0, argument.find('='));
}

// getopt_long takes "--fp" for "--fps"; here an option is written out whole,
// so that a new option never changes what an old command line means.
static void refuseAbbreviation(const OptionReader& reader, const std::string& name) {
    std::string written = optionWritten(reader);
    // Only long forms are checked. "-h" passes, while "--he", which getopt_long takes for --help,
    // is refused.
    if (written.rfind("--", 0) == 0 && written != name)
        usageError("unknown option \"" + written + "\"");
}

int nextOption(OptionReader& reader, std::string& value) {
    // "+": the options end at the first argument that is not one; ":": a
    // missing value reads apart from an unknown option.
    int answer = getopt_long(reader.argc, reader.argv, "+:h", reader.longOptions.data(), nullptr);
    // -1 comes at the first operand, after "--", or at the end of argv. optind then points at the
    // first operand.
    if (answer == -1)
        return -1;
    if (answer == 'h') {
        refuseAbbreviation(reader, "--help");
        showUsage();
    }
    // For ':' (value missing) and '?' (unknown, or value given to an option that takes none),
    // getopt_long names the option in optopt. An unknown long option leaves it zero and an unknown
    // short one leaves a character, and both give a negative index.
    int index = (answer == ':' || answer == '?' ? optopt : answer) - firstOptionValue;
    // The last two entries, --help and the terminator, are not the tool's, so with three options
    // only indexes 0 to 2 are known.
    bool known = index >= 0 && index < static_cast<int>(reader.longOptions.size()) - 2;
    if (!known)
        usageError("unknown option \"" + unknownOption(reader) + "\"");
    const ToolOption& chosen = reader.options[index];
    if (answer == ':')
        usageError(std::string(chosen.name) + " wants a value");
    if (answer == '?')
        usageError(std::string(chosen.name) + " takes no value");
    refuseAbbreviation(reader, chosen.name);
    value = optarg != nullptr ? optarg : "";
    // Each repeat overwrites text, so the last value given wins.
    if (chosen.text != nullptr)
        *chosen.text = value;
    if (chosen.given != nullptr)
        *chosen.given = true;
    return index;
}

// Meant for after nextOption has returned -1. "+" keeps argv in order, so everything from optind
// on is an operand.
std::vector<std::string> operands(const OptionReader& reader) {
    return std::vector<std::string>(reader.argv + optind, reader.argv + reader.argc);
}

void refuseOperands(const OptionReader& reader) {
    if (optind < reader.argc)
        usageError("unexpected argument \"" + std::string(reader.argv[optind]) + "\"");
}

std::vector<std::string> readOperands(int argc, char** argv, size_t most) {
    OptionReader reader = readOptions(argc, argv, nullptr, 0);
    std::string value;
    // With an empty table one call settles it: an option either shows the usage or is a usage
    // error, and both exit, so a return here means -1.
    nextOption(reader, value); // no option but --help is known
    std::vector<std::string> given = operands(reader);
    if (given.size() > most)
        usageError("unexpected argument \"" + given[most] + "\"");
    return given;
}

bool parseNumber(const std::string& text, double& value) {
    // Empty text is refused first, since strtod would take it as 0 with end already at the text's
    // end.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The end check refuses trailing text such as "2x". errno catches an out-of-range value such
    // as "1e999", and isfinite refuses "inf" and "nan".
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

bool parseWholeNumber(const std::string& text, long min, long max, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    // "100001" with max 100000 parses but fails the range. A number too large for long sets errno.
    return errno == 0 && end == text.c_str() + text.size() && value >= min && value <= max;
}

bool parseFrameSize(const std::string& text, FrameSize& size) {
    size_t cross = text.find('x');
    // Only digits and x may occur, so signs and spaces that strtol would accept are refused.
    // "1x2x3" passes this test, but its height "2x3" does not parse.
    if (text.find_first_not_of("0123456789x") != std::string::npos || cross == std::string::npos)
        return false;
    long width = 0, height = 0;
    // Both sides must be non-empty, so "x600" and "800x" fail. Zero sizes such as "0x0" pass.
    if (!parseWholeNumber(text.substr(0, cross), 0, INT32_MAX, width) ||
        !parseWholeNumber(text.substr(cross + 1), 0, INT32_MAX, height))
        return false;
    // The casts are exact, since both values were held to 0..INT32_MAX.
    size = FrameSize{static_cast<int32_t>(width), static_cast<int32_t>(height)};
    return true;
}

double numberOption(const std::string& name, const std::string& text) {
    double value = 0;
    if (!parseNumber(text, value))
        usageError(name + " wants a number, not \"" + text + "\"");
    return value;
}

long wholeNumberOption(const std::string& name, const std::string& text, long min, long max) {
    long value = 0;
    if (!parseWholeNumber(text, min, max, value))
        usageError(name + " wants a whole number from " + std::to_string(min) + " to " +
                   std::to_string(max));
    return value;
}

FrameSize frameSizeOption(const std::string& name, const std::string& text) {
    FrameSize size{};
    if (!parseFrameSize(text, size))
        usageError(name + " wants WIDTHxHEIGHT, such as 1920x1080, not \"" + text + "\"");
    return size;
}

// Matching is exact and case-sensitive. Meanwhile the choices are joined for the message, so {"a",
// "b", "c"} reads "a, b or c" and {"linear", "nearest"} reads "linear or nearest".
int choiceOption(const std::string& name, const std::string& text,
                 std::initializer_list<const char*> choices) {
    std::string wanted;
    int index = 0;
    for (const char* choice : choices) {
        if (text == choice)
            return index;
        wanted += std::string(index == 0                                      ? ""
                              : index + 1 == static_cast<int>(choices.size()) ? " or "
                                                                              : ", ") +
                  choice;
        ++index;
    }
    // Reached only when nothing matched; usageError does not return.
    usageError(name + " wants " + wanted + ", not \"" + text + "\"");
}

// "44.6,60" gives {44.6, 60}. An empty piece, as in "1,,2" or after a trailing comma, is a usage
// error through numberOption.
std::vector<double> numberListOption(const std::string& name, const std::string& text) {
    std::vector<double> values;
    size_t begin = 0;
    while (true) {
        size_t comma = text.find(',', begin);
        // On the last piece comma is npos, and the length comma - begin then covers the rest of
        // the text.
        values.push_back(numberOption(name, text.substr(begin, comma - begin)));
        if (comma == std::string::npos)
            return values;
        begin = comma + 1;
    }
}
