/*
 * Expands the first operand into a temporary path that WriteOutput supplies for the second
 * operand.
 */
#include <string>

#include "commands.h"
#include "expand_file.h"
#include "whole_file.h"

void ExpandCommand(const Arguments& arguments) {
    const Arguments operands = Operands(arguments, 2, 2);
    WriteOutput(operands[1].path,
                [&](const std::string& temporaryPath) { DoExpandFile(operands[0].path, temporaryPath); });
}
