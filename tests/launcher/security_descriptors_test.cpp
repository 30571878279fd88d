// The working folder's and its files' descriptors, read back as SDDL text by
// the system's own conversion, and the check of the temporary folder on
// descriptors made here.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <sddl.h>

#include "security_descriptors.h"

namespace {

constexpr wchar_t User[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr wchar_t OtherUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1002";
constexpr SECURITY_INFORMATION OwnerAndDacl = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The descriptor's text as the system writes it back, empty when the
// descriptor cannot be made.
std::wstring Canonical(const std::wstring& sddl) {
    const SecurityDescriptor descriptor(sddl);
    LPWSTR text = nullptr;
    if (descriptor.Get() == nullptr ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.Get(), SDDL_REVISION_1, OwnerAndDacl, &text,
                                                              nullptr))
        return std::wstring();
    const std::wstring canonical = text;
    LocalFree(text);
    return canonical;
}

TEST(SecurityDescriptors, AreTheSealedOnesOfTheWorkingFolder) {
    const std::wstring user = User;
    const struct {
        const char* label;
        std::wstring built;
        std::wstring expected;
    } cases[] = {
        // Owned by Administrators; Administrators and SYSTEM full access,
        // the user 0x1200a9: FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
        // passed on to what is made inside.
        {"folder", SealedFolderSddl(user),
         L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;" + user + L")"},
        {"file", SealedFileSddl(user), L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;" + user + L")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring built = Canonical(c.built);
        ASSERT_FALSE(built.empty());
        EXPECT_EQ(built, Canonical(c.expected));
        EXPECT_EQ(built.rfind(L"O:BAD:P", 0), 0u);
    }
}

// The user's entry grants nothing that changes a file or a folder, nor its
// descriptor or owner.
TEST(SecurityDescriptors, GiveTheUserNoRightToChange) {
    constexpr DWORD changing = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                               FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    for (const std::wstring& sddl : {SealedFolderSddl(User), SealedFileSddl(User)}) {
        SCOPED_TRACE(std::string(sddl.begin(), sddl.end()));
        const SecurityDescriptor descriptor(sddl);
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted));
        ASSERT_TRUE(present);
        PSID user = nullptr;
        ASSERT_TRUE(ConvertStringSidToSidW(User, &user));
        int userEntries = 0;
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            ACCESS_ALLOWED_ACE* ace = nullptr;
            ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
            if (!EqualSid(&ace->SidStart, user)) continue;
            ++userEntries;
            EXPECT_EQ(ace->Mask & changing, 0u);
        }
        EXPECT_EQ(userEntries, 1);
        LocalFree(user);
    }
}

// Whether the check finds that others can change a folder with this
// descriptor, for the user User.
bool Changeable(const std::wstring& sddl) {
    const SecurityDescriptor descriptor(sddl);
    EXPECT_NE(descriptor.Get(), nullptr) << std::string(sddl.begin(), sddl.end());
    PSID user = nullptr;
    EXPECT_TRUE(ConvertStringSidToSidW(User, &user));
    const bool changeable = OthersCanChange(descriptor.Get(), user);
    LocalFree(user);
    return changeable;
}

TEST(TempFolderCheck, RefusesAForeignOwnerOrALooseDacl) {
    const std::wstring user = User;
    const std::wstring other = OtherUser;
    // The user's own temporary folder on Windows: inherited entries, and
    // CREATOR OWNER passed on only.
    const std::wstring windowsTemp =
        L"D:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;FA;;;" + user + L")(A;OICIIOID;FA;;;CO)";
    const struct {
        const char* label;
        std::wstring sddl;
        bool changeable;
    } cases[] = {
        {"the user's own, as Windows makes it", L"O:" + user + windowsTemp, false},
        // What Wine reports for a folder of mode 0755.
        {"as Wine reports mode 0755", L"O:" + user + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user +
                                          L")(A;OICI;0x1200a9;;;WD)", false},
        {"owned by Administrators", L"O:BA" + windowsTemp, false},
        {"owned by SYSTEM", L"O:SY" + windowsTemp, false},
        {"owned by another user", L"O:" + other + windowsTemp, true},
        {"owned by Everyone", L"O:WD" + windowsTemp, true},
        // What Wine reports for a folder of mode 1777 (a tmpfs's root).
        {"Everyone may write", L"O:" + user + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + L")(A;OICI;0x1301ff;;;WD)",
         true},
        {"Users may add files", L"O:SY" + windowsTemp + L"(A;CI;0x2;;;BU)", true},
        {"Users may add folders", L"O:SY" + windowsTemp + L"(A;;0x4;;;BU)", true},
        {"another user may delete children", L"O:" + user + windowsTemp + L"(A;;0x40;;;" + other + L")", true},
        {"another user may delete it", L"O:" + user + windowsTemp + L"(A;;SD;;;" + other + L")", true},
        {"Everyone may change the DACL", L"O:" + user + windowsTemp + L"(A;;WD;;;WD)", true},
        {"Everyone may take ownership", L"O:" + user + windowsTemp + L"(A;;WO;;;WD)", true},
        {"Users generic write", L"O:" + user + windowsTemp + L"(A;;GW;;;BU)", true},
        {"Users generic all", L"O:" + user + windowsTemp + L"(A;;GA;;;BU)", true},
        {"Everyone read and execute only", L"O:" + user + windowsTemp + L"(A;OICI;0x1200a9;;;WD)", false},
        {"another user's write passed on only", L"O:" + user + windowsTemp + L"(A;OICIIO;FA;;;" + other + L")",
         false},
        {"another user's write denied", L"O:" + user + windowsTemp + L"(D;;FA;;;" + other + L")", false},
        {"OWNER RIGHTS full control", L"O:" + user + windowsTemp + L"(A;;FA;;;OW)", false},
        {"no DACL", L"O:" + user, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Changeable(c.sddl), c.changeable);
    }
}

// A null DACL lets everyone do everything. Made by hand: Wine's reading of
// "D:NO_ACCESS_CONTROL" makes an empty DACL instead, which grants nothing.
TEST(TempFolderCheck, RefusesANullDacl) {
    PSID user = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(User, &user));
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, user, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_TRUE(OthersCanChange(&descriptor, user));
    LocalFree(user);
}

TEST(TempFolderCheck, RefusesWhatItCannotRead) {
    PSID user = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(User, &user));
    EXPECT_TRUE(OthersCanChange(nullptr, user));
    LocalFree(user);
    const SecurityDescriptor descriptor(L"O:BAD:P(A;;FA;;;BA)");
    EXPECT_TRUE(OthersCanChange(descriptor.Get(), nullptr));
}

TEST(SecurityDescriptors, NameTheUserThatRunsTheProcess) {
    const std::wstring sid = CurrentUserSid();
    ASSERT_EQ(sid.rfind(L"S-1-5-", 0), 0u);
    PSID parsed = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(sid.c_str(), &parsed));
    LocalFree(parsed);
}

}  // namespace
