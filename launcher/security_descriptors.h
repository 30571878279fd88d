#pragma once

#include <string>

#include <windows.h>

// The security descriptors of the working folder and its files, as SDDL
// text for the given user (a SID in its string form). Each is protected: it
// inherits nothing from the folder above. OWNER RIGHTS gets only
// READ_CONTROL, so that owning an entry gives no right to change its
// descriptor.

// The folder as it is made: the user, Administrators and SYSTEM full
// control, inherited by every file made in it.
std::wstring WorkFolderSddl(const std::wstring& userSid);

// A file once the set is complete: the user may read, run and delete it;
// Administrators and SYSTEM keep full control.
std::wstring LockedFileSddl(const std::wstring& userSid);

// The folder once the set is complete: as a locked file, and the user may
// list it and delete its entries, but add none.
std::wstring LockedFolderSddl(const std::wstring& userSid);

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
    // Its DACL, null when there is none.
    PACL Dacl() const;

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};
