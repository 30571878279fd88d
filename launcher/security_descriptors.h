#pragma once

#include <string>

#include <windows.h>

// The security descriptors of the working folder and its files, and the
// check of the temporary folder that holds them.

// The descriptors that the folder and each file are created with, as SDDL
// text for the given user (a SID in its string form): Administrators own
// them; a protected DACL gives Administrators and SYSTEM full access and
// the user only reading and running (and, for the folder, listing), passed
// on to the files made inside. No process of the user can then open any of
// them for a change, nor change the descriptor: only an administrator's
// elevated process or SYSTEM can.
std::wstring SealedFolderSddl(const std::wstring& userSid);
std::wstring SealedFileSddl(const std::wstring& userSid);

// Whether a party other than the user, Administrators and SYSTEM can change
// what lies in the folder whose descriptor is given: its owner is someone
// else, it has no DACL or a null one, or an entry that applies to the
// folder itself allows another SID writing, adding an entry, deleting
// (itself or a child), WRITE_DAC, WRITE_OWNER or generic write or all.
// Entries that are only inherited (INHERIT_ONLY_ACE) and denying entries
// grant nothing on the folder and are passed over; an entry for OWNER
// RIGHTS speaks for the owner, who is checked. A descriptor that cannot be
// read counts as changeable.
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
