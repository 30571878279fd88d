#include "security_descriptors.h"

#include <cstdint>
#include <cwchar>
#include <vector>

#include <sddl.h>

namespace {

// What the user may do with a file: read it and run it; with the folder
// also list it (FILE_LIST_DIRECTORY is FILE_READ_DATA).
constexpr DWORD UserRights = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;

// The rights that let a party change what a folder holds or who may.
constexpr DWORD ChangingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                 WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

std::wstring Hex(DWORD rights) {
    wchar_t text[16];
    std::swprintf(text, sizeof text / sizeof text[0], L"0x%lx", static_cast<unsigned long>(rights));
    return text;
}

// Owned by Administrators, with a protected DACL. `inherit` holds the ACE
// flags that pass the entries on.
std::wstring Sddl(const std::wstring& inherit, const std::wstring& userSid) {
    return L"O:BAD:P(A;" + inherit + L";FA;;;BA)(A;" + inherit + L";FA;;;SY)(A;" + inherit + L";" + Hex(UserRights) +
           L";;;" + userSid + L")";
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// The user, Administrators and SYSTEM.
bool IsTrusted(PSID sid, PSID user) {
    return EqualSid(sid, user) || IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinLocalSystemSid);
}

}  // namespace

std::wstring SealedFolderSddl(const std::wstring& userSid) { return Sddl(L"OICI", userSid); }

std::wstring SealedFileSddl(const std::wstring& userSid) { return Sddl(L"", userSid); }

bool OthersCanChange(PSECURITY_DESCRIPTOR descriptor, PSID user) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (descriptor == nullptr || user == nullptr || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        owner == nullptr || !IsTrusted(owner, user))
        return true;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    // No DACL, or a null one, lets everyone do everything.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || dacl == nullptr)
        return true;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* ace = nullptr;
        if (!GetAce(dacl, index, &ace)) return true;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) {
            if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE)
                continue;
            // An allowing entry of a kind not read here (an object entry).
            return true;
        }
        // Both kinds share the layout up to the SID.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = &allowed->SidStart;
        if ((allowed->Mask & ChangingRights) == 0 || IsTrusted(sid, user) || IsWellKnown(sid, WinCreatorOwnerRightsSid))
            continue;
        return true;
    }
    return false;
}

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // Aligned for the TOKEN_USER at its start.
    std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t) + 1);
    std::wstring sid;
    LPWSTR text = nullptr;
    if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

SecurityDescriptor::SecurityDescriptor(const std::wstring& sddl) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr))
        descriptor_ = nullptr;
}

SecurityDescriptor::~SecurityDescriptor() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
}
