#include "security_descriptors.h"

#include <cwchar>
#include <vector>

#include <sddl.h>

namespace {

constexpr DWORD LockedFileRights = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | DELETE;
constexpr DWORD LockedFolderRights = LockedFileRights | FILE_DELETE_CHILD;

std::wstring Hex(DWORD rights) {
    wchar_t text[16];
    std::swprintf(text, sizeof text / sizeof text[0], L"0x%lx", static_cast<unsigned long>(rights));
    return text;
}

// A protected DACL: the user's entry, then OWNER RIGHTS, Administrators and
// SYSTEM. `inherit` holds the ACE flags that pass the entries on.
std::wstring Sddl(const std::wstring& userRights, const std::wstring& inherit, const std::wstring& userSid) {
    return L"D:P(A;" + inherit + L";" + userRights + L";;;" + userSid + L")(A;" + inherit + L";RC;;;OW)(A;" +
           inherit + L";FA;;;BA)(A;" + inherit + L";FA;;;SY)";
}

}  // namespace

std::wstring WorkFolderSddl(const std::wstring& userSid) { return Sddl(L"FA", L"OICI", userSid); }

std::wstring LockedFileSddl(const std::wstring& userSid) { return Sddl(Hex(LockedFileRights), L"", userSid); }

std::wstring LockedFolderSddl(const std::wstring& userSid) {
    return Sddl(Hex(LockedFolderRights), L"OICI", userSid);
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

PACL SecurityDescriptor::Dacl() const {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (descriptor_ == nullptr || !GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted) || !present)
        return nullptr;
    return dacl;
}
