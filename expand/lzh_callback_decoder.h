#pragma once

#include <cstdint>

#include "byte_stream.h"

// The decoder (lzh_decoder.h) over callbacks given as function pointers,
// with its contract and result, for callers that hold plain callbacks.
int LzhDecode(std::int32_t expandedSize, ByteSource source, ByteSink sink);
