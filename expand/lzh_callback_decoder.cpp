/*
 * Runs the decoder template over plain callbacks, one byte per call.
 */
#include "lzh_callback_decoder.h"

#include "lzh_decoder.h"

int LzhDecode(std::int32_t expandedSize, ByteSource source, ByteSink sink) {
    return LzhDecoding::LzhDecodeWith(expandedSize, source, sink);
}
