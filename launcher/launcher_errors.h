#pragma once

#include <string>

#include "platform_exceptions.h"

// The launcher's own failures, raised as the platform's EOSError.

// No usable temporary folder.
EOSError TempFolderUnavailable();

// A temporary folder that a party other than the user, Administrators and
// SYSTEM could change, or one on a volume that keeps no descriptors or lies
// elsewhere than on a local fixed disk.
EOSError TempFolderUnsafe(const std::string& folder);

// Another launcher runs, or a setup program started from the working folder.
EOSError InstallationRuns();

// A link found in or as the working folder, never followed or removed.
EOSError LinkRefused(const std::string& path);

// The working folder of an earlier run cannot be removed.
EOSError WorkFolderNotRemovable(const std::string& folder);

// The working folder cannot be created with its descriptor (the process
// may not make Administrators the owner).
EOSError CannotProtect(const std::string& path);

// An entry found in the working folder just before the launch that the
// program did not write.
EOSError UnexpectedEntry(const std::string& path);

// A file that the program wrote does not hold what was written.
EOSError FileChanged(const std::string& path);

// Another process still holds a file of the working folder in a way that
// refuses the program's open, once the retries are spent.
EOSError FileInUse(const std::string& path);

// The program carries no payload digest, or one that cannot be read or
// does not list the payload table's rows.
EOSError PayloadDigestUnusable();

// A payload row differs from what the digest says it holds: the program
// file was changed or damaged after it was built.
EOSError PayloadDamaged(const std::string& fileName);

// The shell could not start the setup program; code is what it returned.
EOSError CannotRunSetupProgram(const std::string& path, int code);

// The started setup program could not be given the working folder's pin.
EOSError FolderNotHandedOver(const std::string& folder);
