#include "launcher_size.h"

#include <cstdio>

#include "bounded_bytes.h"
#include "hzl_errors.h"
#include "pe_layout.h"

void CheckLauncherSize(const std::string& outputPath, const std::vector<std::uint8_t>& launcher) {
    const PeLayout layout = ReadPeLayout(launcher);
    const std::uint32_t imageSize =
        BoundedBytes(launcher).U32(layout.optionalHeader + OptionalImageSizeField, "the optional header");
    if (imageSize > LargestMappableImage) {
        throw TooLarge(outputPath, imageSize, LargestMappableImage);
    }
    if (launcher.size() > LargestKnownToStart) {
        std::fprintf(stderr, "hzl: %s\n", LargeLauncherWarning(outputPath, launcher.size(), LargestKnownToStart).c_str());
    }
}
