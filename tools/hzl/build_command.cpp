#include "build_command.h"

#include <cstdio>

#include "exception.h"
#include "exit_codes.h"
#include "hzl_errors.h"
#include "icon_resources.h"
#include "image_errors.h"
#include "launcher_image.h"
#include "payload_set.h"
#include "resource_section_rewrite.h"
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
            throw NotAStub(stub.path, "it already carries " + found.name.Text());
        }
        resources.push_back({found.type, found.name, found.language, found.codePage, ResourceBytes(stub.file, found)});
    }
    return resources;
}

void SetVersionStrings(std::vector<Resource>& resources, const BuildRequest& request, const std::string& stubPath) {
    if (request.versionStrings.empty()) {
        return;
    }
    for (Resource& resource : resources) {
        if (resource.type == ResourceId::Number(ResourceTypeVersion)) {
            try {
                VersionBlock info = ReadVersionInfo(resource.bytes);
                for (const auto& [key, value] : request.versionStrings) {
                    SetVersionString(info, key, value);
                }
                resource.bytes = WriteVersionInfo(info);
            } catch (const EImageError& failure) {
                throw NotAStub(stubPath, failure.Message());
            }
            return;
        }
    }
    throw NotAStub(stubPath, "it has no version information");
}

void Build(const BuildRequest& request) {
    const std::string stubPath = request.stubPath.empty() ? FindStub() : request.stubPath;
    LauncherImage stub = ReadLauncherImage(stubPath);
    std::vector<Resource> resources = StubResources(stub);
    SetVersionStrings(resources, request, stubPath);
    if (!request.iconPath.empty()) {
        try {
            ReplaceIconGroup(resources, ResourceId::Name(IconGroupName), ReadWholeFile(request.iconPath));
        } catch (const EImageError& failure) {
            throw BadIcon(request.iconPath, failure.Message());
        }
    }

    const ScratchFolder scratch;
    for (PayloadFile& file : PreparePayloadSet(request.setFolder, scratch)) {
        resources.push_back({ResourceId::Name(PayloadResourceType), StoredPayloadName(*file.row), LanguageNeutral, 0,
                             std::move(file.bytes)});
    }
    std::vector<std::uint8_t> launcher;
    try {
        launcher = ReplaceResourceSection(stub.file, resources);
    } catch (const EImageError& failure) {
        throw NotAStub(stubPath, failure.Message());
    }
    WriteWholeFile(request.outputPath, launcher);
}

}  // namespace

int BuildCommand(const BuildRequest& request) {
    try {
        Build(request);
    } catch (const Exception& failure) {
        return Fail(failure);
    }
    return ExitOk;
}
