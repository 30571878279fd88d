#pragma once

#include <cstdint>

#include "byte_stream.h"

// The decoder in its plain form, read straight off the format: one bit per
// step down the tree, the shared model's update, and each byte through the
// callbacks as they are given. It keeps LzhDecode's contract and is the
// reference that the tests hold the fast decoder to, call for call.
int PlainLzhDecode(std::int32_t expandedSize, ByteSource source, ByteSink sink);
