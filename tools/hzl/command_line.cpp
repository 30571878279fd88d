/*
 * Splits leading flags from operands and checks the number of operands, throwing UsageError with a
 * reason ready to print.
 */
#include "command_line.h"

#include <algorithm>

Arguments Operands(const Arguments& arguments, std::size_t least, std::size_t most,
                   std::initializer_list<const char*> flags, std::vector<std::string>* given) {
    Arguments operands;
    for (const Argument& argument : arguments) {
        // Once an operand has been seen, a later argument such as "--x" is an operand too.
        if (argument.path.rfind("--", 0) == 0 && operands.empty()) {
            if (std::find_if(flags.begin(), flags.end(), [&](const char* f) { return argument.path == f; }) ==
                flags.end()) {
                throw UsageError{"unknown option " + argument.path};
            }
            // Reached only for a listed flag, so given may be null as long as flags is empty.
            given->push_back(argument.path);
        } else {
            operands.push_back(argument);
        }
    }
    RequireOperands(operands, least, most);
    return operands;
}

void RequireOperands(const Arguments& operands, std::size_t least, std::size_t most) {
    if (operands.size() < least) {
        // With 2 and 2, one operand gives the first wording; with 1 and 2, none gives "expected 1
        // or 2 arguments".
        throw UsageError{least - operands.size() == 1 && most == least
                             ? "one more argument is needed"
                             : "expected " + std::to_string(least) +
                                   (most > least ? " or " + std::to_string(most) : "") + " arguments"};
    }
    if (operands.size() > most) {
        throw UsageError{"too many arguments (from \"" + operands[most].path + "\" on)"};
    }
}
