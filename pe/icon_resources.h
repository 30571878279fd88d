#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resource_tree.h"

// An icon file (.ico) and the resources it becomes:
//
//   .ico          6 bytes: reserved 0, type 1, count; then per image 16
//                 bytes: width, height, colours, reserved (1 each), planes,
//                 bits per pixel (2 each), size, file offset (4 each)
//   icon group    the same 6 bytes, then per image the first 12 bytes of
//                 its entry and the number (2) of its RT_ICON resource
constexpr std::uint32_t IconDirectorySize = 6;
constexpr std::uint32_t IconFileEntrySize = 16;
constexpr std::uint32_t IconGroupEntrySize = 14;

// Replaces the icon group named groupName, and the icons it lists, with the
// images of the icon file: each image becomes an RT_ICON resource under the
// lowest numbers that no other icon uses, in the group's language. Raises
// EImageError when the file is not an icon file or its images lie outside
// it, and when resources has no such group.
void ReplaceIconGroup(std::vector<Resource>& resources, const ResourceId& groupName,
                      const std::vector<std::uint8_t>& iconFile);
