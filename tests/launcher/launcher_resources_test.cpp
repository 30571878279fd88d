// The shipped launcher's resources and image flags, read from the built
// program file.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "payload_rows.h"

namespace {

constexpr WORD LanguageNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
// This comes to 0x0407: sublanguage 1 shifted left by ten bits, plus primary language 7. The same
// number opens the string table's name in VersionString.
constexpr WORD LanguageGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);

class LauncherResources : public testing::Test {
protected:
    void SetUp() override {
        // As a data file the program is mapped without running its code or loading its imports, so
        // no elevation is asked for. The handle serves resource lookups, not calls into the
        // program.
        module_ = LoadLibraryExA(LAUNCHER_PROGRAM, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        // A failure here skips the test's body, but TearDown still runs, with the null handle.
        ASSERT_NE(module_, nullptr) << LAUNCHER_PROGRAM;
    }
    void TearDown() override { FreeLibrary(module_); }

    HMODULE module_ = nullptr;
};

TEST_F(LauncherResources, PayloadEntriesAreLanguageNeutralFiles) {
    for (const auto& row : PayloadRows) {
        // FindResourceExA takes the type before the name, FindResourceA the name before the type.
        // Where both are strings, swapping them still compiles and the entry is just not found.
        EXPECT_NE(FindResourceExA(module_, PayloadResourceType, row.storedName, LanguageNeutral), nullptr)
            << row.storedName;
        // The program asks in mixed case; the lookup ignores case.
        EXPECT_NE(FindResourceA(module_, row.resourceName, PayloadResourceType), nullptr) << row.resourceName;
    }
}

TEST_F(LauncherResources, IconGroupHoldsOneGerman32x32ImageIn16Colours) {
    // The RT_ constants follow the UNICODE setting of the build, while this call takes a narrow
    // pointer. The cast changes only the pointer's type, as the value is a number and not text.
    const HRSRC group = FindResourceExA(module_, reinterpret_cast<LPCSTR>(RT_GROUP_ICON), "MAINICON", LanguageGerman);
    ASSERT_NE(group, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module_, group)));
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 1);
    // The header is three 16-bit fields, 3 * 2 = 6 bytes, so the first entry starts at offset 6.
    const BYTE* entry = bytes + 6;
    EXPECT_EQ(entry[0], 32);
    EXPECT_EQ(entry[1], 32);
    EXPECT_EQ(entry[2], 16);
    // Two bytes, low one first: 4 and 0 give 4 | 0 << 8 = 4. Four bits per pixel match the 16
    // colours in entry[2].
    EXPECT_EQ(entry[6] | entry[7] << 8, 4);  // bits per pixel
}

// The manifest's text; empty when the program has none.
std::string ManifestOf(HMODULE module) {
    // Windows looks for a program's own manifest under resource id 1, which
    // LauncherActivationContext names too.
    const HRSRC found = FindResourceExA(module, reinterpret_cast<LPCSTR>(RT_MANIFEST), MAKEINTRESOURCEA(1),
                                        LanguageNeutral);
    if (found == nullptr) return std::string();
    // The resource is not terminated by a null character, so its size has to give the text's
    // length. The copy stays valid after the module is freed.
    return std::string(static_cast<const char*>(LockResource(LoadResource(module, found))),
                       SizeofResource(module, found));
}

TEST_F(LauncherResources, ManifestRequiresAdministratorOnVistaTo10) {
    const std::string manifest = ManifestOf(module_);
    ASSERT_FALSE(manifest.empty());
    // This is a search for literal text: another attribute order or spacing would fail here even
    // if it meant the same to an XML reader.
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>)"),
              std::string::npos);
    // The ids stand for Windows Vista, 7, 8, 8.1 and 10, in this order.
    for (const char* os : {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        EXPECT_NE(manifest.find(std::string(R"(<supportedOS Id=")") + os + R"("/>)"), std::string::npos) << os;
    }
}

TEST_F(LauncherResources, ManifestDeclaresDpiAwarenessAndNoDependency) {
    // An empty manifest cannot pass: the two searches for the DPI settings would then fail, even
    // though the two for absent text succeed.
    const std::string manifest = ManifestOf(module_);
    EXPECT_NE(manifest.find(R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">)"
                            R"(true</dpiAware>)"),
              std::string::npos);
    EXPECT_NE(manifest.find(R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
                            R"(PerMonitorV2</dpiAwareness>)"),
              std::string::npos);
    // An elevated program with a dependency looks for it in a ".exe.local"
    // folder beside itself first.
    EXPECT_EQ(manifest.find("<dependency"), std::string::npos);
    EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
}

// The activation context that the system's manifest reader makes from the
// resource: a manifest or namespace it cannot read would leave the program
// blurred and its box unthemed, or unstarted where the reader is strict.
class LauncherActivationContext : public testing::Test {
protected:
    void SetUp() override {
        ACTCTXA context = {};
        context.cbSize = sizeof context;
        // Without this flag lpResourceName is ignored.
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = LAUNCHER_PROGRAM;
        context.lpResourceName = MAKEINTRESOURCEA(1);
        context_ = CreateActCtxA(&context);
        ASSERT_NE(context_, INVALID_HANDLE_VALUE) << GetLastError();
    }
    void TearDown() override { ReleaseActCtx(context_); }

    std::wstring Setting(const wchar_t* space, const wchar_t* name) {
        wchar_t value[64] = {};
        SIZE_T written = 0;
        if (!QueryActCtxSettingsW(0, context_, space, name, value, sizeof value / sizeof value[0], &written))
            return L"<none>";
        return value;
    }

    // CreateActCtxA reports failure with INVALID_HANDLE_VALUE, not with null, so that is the value
    // for "no context" here.
    HANDLE context_ = INVALID_HANDLE_VALUE;
};

// Systems that know dpiAwareness prefer it to dpiAware. Older ones read dpiAware alone, where
// "true" means system aware.
TEST_F(LauncherActivationContext, DpiAwarePerMonitorV2WithSystemAwareFallback) {
    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true");
    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"), L"PerMonitorV2");
}

// The run level that the system's manifest reader takes from the
// manifest: the one that Windows elevates the program for before it starts.
TEST_F(LauncherActivationContext, RequiresAdministratorWithoutUiAccess) {
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
    SIZE_T written = 0;
    ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, RunlevelInformationInActivationContext, &level, sizeof level,
                             &written))
        << GetLastError();
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
    EXPECT_EQ(level.UiAccess, 0u);
}

// Without the dependency the common controls come from the system folder,
// not from the side-by-side store.
TEST_F(LauncherActivationContext, LoadsTheCommonControlsFromTheSystemFolder) {
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context_, &cookie));
    const HMODULE controls = LoadLibraryA("comctl32.dll");
    // The context matters only while LoadLibraryA resolves the name. It is deactivated before the
    // assertion, so that a failed load cannot leave it active on this thread for later tests.
    DeactivateActCtx(0, cookie);
    ASSERT_NE(controls, nullptr);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(controls, path, MAX_PATH);
    std::string folder = path;
    // Windows paths ignore case, so both sides are compared in lower case. The cast to unsigned
    // char is needed because std::tolower is undefined for negative values other than EOF, which a
    // signed char above 0x7F would be.
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(folder.find("\\winsxs\\"), std::string::npos) << path;
    char system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    // The returned length leaves out the terminating null, so it is exactly the number of
    // characters to take.
    std::string expected = std::string(system, length) + "\\comctl32.dll";
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(folder, expected);
}

// Copies the bytes out, so the offset needs no alignment for T. The caller must keep offset +
// sizeof(T) within the image, as nothing here checks it.
template <typename T>
T ReadAt(const std::vector<char>& image, std::size_t offset) {
    T value{};
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

TEST(LauncherImage, RandomisedBaseNoExecutableDataAndItsRelocations) {
    // Binary mode matters: translated line ends would shift every offset read below.
    std::ifstream file(LAUNCHER_PROGRAM + 2, std::ios::binary);  // without "Z:"
    ASSERT_TRUE(file) << LAUNCHER_PROGRAM;
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto pe = ReadAt<LONG>(image, offsetof(IMAGE_DOS_HEADER, e_lfanew));
    // IMAGE_NT_HEADERS has the width of this test's own build, so the launcher must be built for
    // the same one. The data directories lie at different offsets in 32-bit and 64-bit programs.
    const auto header = ReadAt<IMAGE_NT_HEADERS>(image, static_cast<std::size_t>(pe));
    EXPECT_EQ(header.FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED, 0);
    WORD expected = IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT;
    if (sizeof(void*) == 8) expected |= IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA;
    EXPECT_EQ(header.OptionalHeader.DllCharacteristics & expected, expected);
    // The dynamic base flag alone does not suffice: the loader can move the program only if its
    // relocations are there, so the table must also be non-empty.
    EXPECT_GT(header.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size, 0u);
}

TEST(LauncherImage, TerminalServerAware) {
    std::ifstream file(LAUNCHER_PROGRAM + 2, std::ios::binary);  // without "Z:"
    ASSERT_TRUE(file) << LAUNCHER_PROGRAM;
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto pe = ReadAt<LONG>(image, offsetof(IMAGE_DOS_HEADER, e_lfanew));
    const auto header = ReadAt<IMAGE_NT_HEADERS>(image, static_cast<std::size_t>(pe));
    // Without this flag a Remote Desktop server treats the program as a legacy one and may show it
    // a private Windows folder.
    EXPECT_NE(header.OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE, 0);
}

std::string VersionString(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\040704E4\\") + name;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) return "<none>";
    // The length includes the terminating null, which is dropped. The test for 0 keeps the
    // unsigned subtraction from wrapping round.
    return std::string(value, length > 0 ? length - 1 : 0);
}

TEST(LauncherVersion, FixedPartAndGermanStrings) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(LAUNCHER_PROGRAM, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(LAUNCHER_PROGRAM, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer leads into info, so it is not freed and is valid only as long as info is.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first: (0, 1) is 1.0 and (13, 0) is 0.13, together 1.0.0.13.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(13, 0));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(13, 0));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags, 0u);

    EXPECT_EQ(VersionString(info, "FileDescription"), "Setup - Installationsvorbereitung");
    EXPECT_EQ(VersionString(info, "FileVersion"), "1.0.0.13");
    // This text differs from the fixed part's product version, 1.0.0.13. The two are stored
    // separately and checked separately.
    EXPECT_EQ(VersionString(info, "ProductVersion"), "1.0.0.0");
    EXPECT_EQ(VersionString(info, "OriginalFilename"), "");
    EXPECT_EQ(VersionString(info, "Comments"), "");
    // Only the presence of these entries is checked; their text may be anything, even empty.
    for (const char* maker : {"CompanyName", "InternalName", "LegalCopyright", "ProductName"}) {
        EXPECT_NE(VersionString(info, maker), "<none>") << maker;
    }
}

}  // namespace
