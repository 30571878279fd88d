#pragma once

#include "command_line.h"

// hzl's commands, each given the arguments after its name; their usage and
// help are in hzl.cpp's command table. They raise UsageError for arguments
// that say nothing to do, and Exception for a failure.
void PackCommand(const Arguments& arguments);
void ExpandCommand(const Arguments& arguments);
void InfoCommand(const Arguments& arguments);
void BuildCommand(const Arguments& arguments);
void ListCommand(const Arguments& arguments);
void VerifyCommand(const Arguments& arguments);
void UnpackCommand(const Arguments& arguments);
