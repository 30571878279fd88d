#include "lzh_decoder.h"

#include "lzh_decode_loop.h"

int LzhDecode(std::int32_t expandedSize, ByteSource source, ByteSink sink) {
    return LzhDecoding::LzhDecodeWith(expandedSize, source, sink);
}
