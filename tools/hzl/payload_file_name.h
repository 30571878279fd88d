#pragma once

#include <string>

// Whether name is one plain file name: not empty, not "." or "..", and
// without a separator, a drive or a character that Windows refuses in a name.
bool IsPlainFileName(const std::string& name);

// Raises EHzlError ("... would leave the output folder") unless
// IsPlainFileName(name).
void RequireFileNameInFolder(const std::string& name);
