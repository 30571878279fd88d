#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// One argument of the command line: as the system gives it (for paths) and
// as UTF-8 text (for version strings; see ArgumentAsUtf8).
struct Argument {
    std::string path;
    std::string text;
};
using Arguments = std::vector<Argument>;

// Arguments that do not say what to do; hzl names the command they were
// given to.
struct UsageError {
    std::string reason;
};

// The operands after the leading flags, each one of flags and added to
// *given (any other argument there that starts with "--" is refused); there
// must be from least to most of them.
Arguments Operands(const Arguments& arguments, std::size_t least, std::size_t most,
                   std::initializer_list<const char*> flags = {}, std::vector<std::string>* given = nullptr);

// Refuses fewer than least or more than most operands.
void RequireOperands(const Arguments& operands, std::size_t least, std::size_t most);
