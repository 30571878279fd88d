#pragma once

#include <string>

#include "platform_exceptions.h"

// The launcher's own failures, raised as the platform's EOSError.

// No usable temporary folder.
EOSError TempFolderUnavailable();

// An entry of the working folder that must go and cannot.
EOSError CannotRemoveEntry(const std::string& path);

// An entry found in the working folder just before the launch that the
// program did not write.
EOSError UnexpectedEntry(const std::string& path);

// A file that the program wrote is not as written, or cannot be held.
EOSError FileChanged(const std::string& path);

// The shell could not start the setup program; code is what it returned.
EOSError CannotRunSetupProgram(const std::string& path, int code);
