#pragma once

#include <string>

// Wide path texts of the working folder and its entries, with the backslash
// as separator.

// The path of the entry `name` in the folder at `folder`.
std::wstring PathIn(const std::wstring& folder, const std::wstring& name);

// The path's last name: what follows its last backslash.
std::wstring NameOf(const std::wstring& path);

// The path with the dots and spaces that end any of its names dropped, as
// Wine drops some of them from real paths.
std::wstring LooseForm(const std::wstring& path);
