#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "build_request.h"
#include "commands.h"
#include "entry_kind.h"
#include "exception.h"
#include "file_access_errors.h"
#include "hzl_errors.h"
#include "icon_resources.h"
#include "image_errors.h"
#include "launcher_image.h"
#include "launcher_size.h"
#include "payload_digest_format.h"
#include "payload_set.h"
#include "resource_section_rewrite.h"
#include "sha256.h"
#include "scratch_folder.h"
#include "stub_location.h"
#include "version_info.h"
#include "whole_file.h"

namespace {

constexpr char IconGroupName[] = "MAINICON";
constexpr std::uint16_t LanguageNeutral = 0;

// The stub's resources, copied out; a stub that already carries payload
// resources is refused, so that a finished launcher is not taken for one.
std::vector<Resource> StubResources(const LauncherImage& stub) {
    std::vector<Resource> resources;
    for (const FoundResource& found : stub.resources) {
        if (found.type == ResourceId::Name(PayloadResourceType)) {
            throw StubCarriesPayload(stub.path, found.name.Text());
        }
        resources.push_back({found.type, found.name, found.language, found.codePage, ResourceBytes(stub.file, found)});
    }
    return resources;
}

bool ChangesVersion(const BuildRequest& request) {
    return !request.versionStrings.empty() || request.fileVersion || request.productVersion;
}

// The stub's version information with the strings and numbers asked for.
// A fault of the stub's is the stub's; one that the values cause (too long
// together) is the options'.
void SetVersionInfo(std::vector<Resource>& resources, const BuildRequest& request, const std::string& stubPath) {
    if (!ChangesVersion(request)) {
        return;
    }
    for (Resource& resource : resources) {
        if (resource.type != ResourceId::Number(ResourceTypeVersion)) {
            continue;
        }
        VersionBlock info;
        try {
            info = ReadVersionInfo(resource.bytes);
            if (request.fileVersion) {
                SetFixedVersion(info, FixedVersion::File, *request.fileVersion);
            }
            if (request.productVersion) {
                SetFixedVersion(info, FixedVersion::Product, *request.productVersion);
            }
            for (const auto& [key, value] : request.versionStrings) {
                SetVersionString(info, key, value);
            }
        } catch (const EImageError& failure) {
            throw NotAStub(stubPath, failure.Message());
        }
        try {
            resource.bytes = WriteVersionInfo(info);
        } catch (const EImageError& failure) {
            throw BadOption("the version options", failure.Message());
        }
        return;
    }
    throw NotAStub(stubPath, "it has no version information");
}

// The stub's resources with the icon and version information asked for.
std::vector<Resource> PrepareStub(const BuildRequest& request, const std::string& stubPath,
                                  const LauncherImage& stub, bool setIcon) {
    std::vector<Resource> resources = StubResources(stub);
    SetVersionInfo(resources, request, stubPath);
    if (setIcon && !request.iconPath.empty()) {
        try {
            ReplaceIconGroup(resources, ResourceId::Name(IconGroupName), ReadWholeFile(request.iconPath));
        } catch (const EImageError& failure) {
            throw NotAStub(stubPath, failure.Message());
        }
    }
    return resources;
}

// The icon file's faults, found without the stub: its images go into a
// group of their own.
void CheckIcon(const std::string& iconPath, std::vector<std::string>& problems) {
    if (iconPath.empty()) {
        return;
    }
    const std::vector<std::uint8_t> emptyGroup = {0, 0, 1, 0, 0, 0};
    std::vector<Resource> resources = {
        {ResourceId::Number(ResourceTypeIconGroup), ResourceId::Name(IconGroupName), 0, 0, emptyGroup}};
    try {
        ReplaceIconGroup(resources, ResourceId::Name(IconGroupName), ReadWholeFile(iconPath));
    } catch (const Exception& failure) {
        problems.push_back(BadIcon(iconPath, failure.Message()).Message());
    }
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// Whether path lies in folder or below it, links followed.
bool LiesIn(const std::filesystem::path& path, const std::string& folder) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::canonical(folder, error);
    if (error) {
        return false;
    }
    const std::filesystem::path place = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    for (std::filesystem::path parent = place.parent_path(); !parent.empty(); parent = parent.parent_path()) {
        if (parent == base) {
            return true;
        }
        if (parent == parent.parent_path()) {
            break;
        }
    }
    return false;
}

// The faults of the output's place: a folder that does not exist, an output
// that is no file, is read-only, is the stub or lies in the set.
void CheckOutput(const BuildRequest& request, const std::string& stubPath, std::vector<std::string>& problems) {
    namespace fs = std::filesystem;
    const fs::path output(request.outputPath);
    fs::path folder = output.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (EntryKind(folder.string()) != "a folder") {
        problems.push_back(OutputFolderMissing(request.outputPath).Message());
        return;
    }
    const std::string kind = EntryKind(request.outputPath);
    if (kind != "missing" && !kind.empty()) {
        problems.push_back(OutputIsNoFile(request.outputPath, kind).Message());
        return;
    }
    std::error_code error;
    if (kind.empty() && (fs::status(output, error).permissions() & fs::perms::owner_write) == fs::perms::none) {
        problems.push_back(OutputReadOnly(request.outputPath).Message());
    }
    if (SameFile(output, stubPath)) {
        problems.push_back(OutputIsStub(request.outputPath).Message());
    }
    if (LiesIn(output, request.setFolder)) {
        problems.push_back(OutputInsideSet(request.outputPath, request.setFolder).Message());
    }
}

// Writes the launcher in one pass: the stub's resources from memory, each
// row straight from its file, then the payload digest. A row with the same
// size and SHA-256 as an earlier one points at that row's bytes, which lie
// in the launcher once. A row that is not what was checked any more ends
// the build with nothing written.
void WriteLauncher(const std::string& outputPath, const std::vector<std::uint8_t>& stub,
                   const std::vector<Resource>& stubResources, const std::vector<PayloadFile>& files) {
    std::vector<ResourceShape> shapes = ShapesOf(stubResources);
    std::vector<PayloadDigestRow> digest;
    std::map<std::pair<std::uint64_t, Sha256Digest>, std::size_t> firstWithBytes;
    std::uint64_t total = stub.size();
    for (const PayloadFile& file : files) {
        const ResourceId name = ResourceId::Name(file.row->storedName);
        ResourceShape shape{ResourceId::Name(PayloadResourceType), name, LanguageNeutral, 0, file.size};
        const auto [first, isNew] = firstWithBytes.emplace(std::pair(file.size, file.sha256), shapes.size());
        if (isNew) {
            total += file.size + 8;
            if (total > LargestMappableImage) {
                throw TooLarge(outputPath, total, LargestMappableImage);
            }
        } else {
            shape.sameBytesAs = first->second;
        }
        digest.push_back({name.Text(), static_cast<std::uint32_t>(file.size), file.sha256});
        shapes.push_back(shape);
    }
    const std::vector<std::uint8_t> digestBytes = WritePayloadDigest(digest);
    shapes.push_back({ResourceId::Name(PayloadResourceType), ResourceId::Name(PayloadDigestName), LanguageNeutral, 0,
                      digestBytes.size()});
    const auto fill = [&](std::size_t index, const ChunkWriter& write) {
        if (index < stubResources.size()) {
            write(stubResources[index].bytes.data(), stubResources[index].bytes.size());
            return;
        }
        if (index == shapes.size() - 1) {
            write(digestBytes.data(), digestBytes.size());
            return;
        }
        // Only a row with bytes of its own is asked for, so that a file
        // shared by rows is read and checked once.
        const PayloadFile& file = files[index - stubResources.size()];
        Sha256 sha;
        ReadInPieces(file.path, [&](const std::uint8_t* data, std::size_t size) {
            sha.Add(data, size);
            write(data, size);
        });
        if (sha.Finish() != file.sha256) {
            throw ChangedWhileRead(file.path);
        }
    };
    try {
        WriteFileThrough(outputPath, KeepPermissions::Yes, [&](ImageSink& sink) {
            WriteImageWithResources(stub, shapes, fill, sink);
        });
    } catch (const EImageError& failure) {
        throw CannotWrite(outputPath, failure.Message());
    }
    WarnIfLarge(outputPath);
}

void Build(const BuildRequest& request) {
    // Everything that can be checked without packing, all at once.
    std::vector<std::string> problems;
    std::string stubPath = request.stubPath;
    LauncherImage stub;
    std::vector<Resource> resources;
    CheckIcon(request.iconPath, problems);
    try {
        if (stubPath.empty()) {
            stubPath = FindStub();
        }
        stub = ReadLauncherImage(stubPath);
        try {
            CheckResourceSectionReplaceable(stub.file);
        } catch (const EImageError& failure) {
            throw NotAStub(stubPath, failure.Message());
        }
        // An icon already found faulty is not set.
        resources = PrepareStub(request, stubPath, stub, problems.empty());
    } catch (const EHzlError& failure) {
        problems.push_back(failure.Message());
    } catch (const EFileAccessError& failure) {
        problems.push_back(failure.Message());
    }
    CheckOutput(request, stubPath, problems);
    const std::vector<RowSource> sources = SurveyPayloadSet(request.setFolder, problems);
    // The rows given as they go in tell before any packing whether the
    // launcher can be mapped at all. Rows of one size are counted once, as
    // they may be the same bytes, which the launcher holds once.
    std::uint64_t known = stub.file.size();
    std::set<std::uint64_t> givenSizes;
    for (const RowSource& source : sources) {
        std::error_code error;
        const std::uint64_t size = source.packed ? 0 : std::filesystem::file_size(source.path, error);
        if (!error && givenSizes.insert(size).second) {
            known += size;
        }
    }
    if (known > LargestMappableImage) {
        problems.push_back(TooLarge(request.outputPath, known, LargestMappableImage).Message());
    }
    if (!problems.empty()) {
        throw Refused(problems);
    }

    ScratchFolder scratch;
    const std::vector<PayloadFile> files = PreparePayloadSet(sources, scratch);
    WriteLauncher(request.outputPath, stub.file, resources, files);
}

}  // namespace

void BuildCommand(const Arguments& arguments) {
    Build(ReadBuildRequest(arguments));
}
