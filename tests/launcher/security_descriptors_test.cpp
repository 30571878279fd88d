// The working folder's and its files' descriptors, read back as SDDL text by
// the system's own conversion.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <sddl.h>

#include "security_descriptors.h"

namespace {

constexpr wchar_t User[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

// The descriptor's text as the system writes it back, empty when the
// descriptor cannot be made.
std::wstring Canonical(const std::wstring& sddl) {
    const SecurityDescriptor descriptor(sddl);
    LPWSTR text = nullptr;
    if (descriptor.Get() == nullptr ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.Get(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return std::wstring();
    const std::wstring canonical = text;
    LocalFree(text);
    return canonical;
}

TEST(SecurityDescriptors, AreTheProtectedOnesOfTheWorkingFolder) {
    const std::wstring user = User;
    const struct {
        const char* label;
        std::wstring built;
        std::wstring expected;
    } cases[] = {
        // Full control for the user, Administrators and SYSTEM, passed on to
        // what is made inside; the owner may only read the descriptor.
        {"folder as made", WorkFolderSddl(user),
         L"D:P(A;OICI;FA;;;" + user + L")(A;OICI;RC;;;OW)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"},
        // 0x1300a9: FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | DELETE.
        {"locked file", LockedFileSddl(user),
         L"D:P(A;;0x1300a9;;;" + user + L")(A;;RC;;;OW)(A;;FA;;;BA)(A;;FA;;;SY)"},
        // 0x1300e9: the same and FILE_DELETE_CHILD.
        {"locked folder", LockedFolderSddl(user),
         L"D:P(A;OICI;0x1300e9;;;" + user + L")(A;OICI;RC;;;OW)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring built = Canonical(c.built);
        ASSERT_FALSE(built.empty());
        EXPECT_EQ(built, Canonical(c.expected));
        // Protected: nothing is inherited from the folder above.
        EXPECT_EQ(built.rfind(L"D:P", 0), 0u);
    }
}

TEST(SecurityDescriptors, NameTheUserThatRunsTheProcess) {
    const std::wstring sid = CurrentUserSid();
    ASSERT_EQ(sid.rfind(L"S-1-5-", 0), 0u);
    PSID parsed = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(sid.c_str(), &parsed));
    LocalFree(parsed);
}

}  // namespace
