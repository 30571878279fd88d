#pragma once

#include <string>
#include <vector>

// One argument of the command line: as the system gives it (for paths) and
// as UTF-8 text (for version strings; see ArgumentAsUtf8).
struct Argument {
    std::string path;
    std::string text;
};
using Arguments = std::vector<Argument>;

// A command line that does not say what to do: the command it concerns
// (empty for none) and what was wrong, for one line on stderr.
struct UsageError {
    std::string command;
    std::string reason;
};
