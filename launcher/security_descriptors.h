#pragma once

#include <string>

#include <windows.h>

// The security descriptors of the working folder and its files, and the
// check of the temporary folder that holds them.

// The descriptors that the folder and each file are created with, as SDDL
// for the given user (a string SID): owned by Administrators, with a
// protected DACL that gives Administrators and SYSTEM full access and the
// user only reading and running (for the folder, listing too), passed on to
// the files inside. No process of the user can then open them for a change
// or change the descriptor; only an elevated administrator or SYSTEM can.
std::wstring SealedFolderSddl(const std::wstring& userSid);
std::wstring SealedFileSddl(const std::wstring& userSid);

// Whether a party other than the user, Administrators and SYSTEM can change
// what the folder with this descriptor holds: its owner is someone else, it
// has no DACL or a null one, or an entry that applies to the folder itself
// allows another SID writing, adding an entry, deleting (itself or a
// child), WRITE_DAC, WRITE_OWNER or generic write or all. Inherit-only and
// denying entries grant nothing on the folder; OWNER RIGHTS speaks for the
// owner, who is checked. A descriptor that cannot be read, or an allowing
// entry of a kind not read here (an object entry), counts as changeable.
bool OthersCanChange(PSECURITY_DESCRIPTOR descriptor, PSID user);

// The user that the process runs as, as a SID string; empty when the system
// cannot tell.
std::wstring CurrentUserSid();

// A security descriptor made from SDDL text, freed when it goes; Get() is
// null when the text could not be converted.
class SecurityDescriptor {
public:
    explicit SecurityDescriptor(const std::wstring& sddl);
    ~SecurityDescriptor();
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

    PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};
