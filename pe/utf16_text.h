#pragma once

#include <string>

// UTF-8 to UTF-16 and back. Raises EImageError for text that is not UTF-8;
// an unpaired surrogate in UTF-16 becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
