#pragma once

#include <cstdint>
#include <string>

#include "expand_errors.h"
#include "lzh_decoder.h"

// A reader that stops the decode at the second request finding its input at
// the end: the bit reader holds at most 16 bits ahead, so bits of the first
// missing byte are then in use.
template <typename Reader>
class CheckedSource {
public:
    CheckedSource(Reader reader, const std::string& name) : reader_(reader), name_(&name) {}

    void operator()(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        reader_(buffer, count, actualCount);
        if (actualCount != count) {
            ++missingBytes_;
            if (missingBytes_ > 1) {
                throw UnexpectedEndOf(*name_);
            }
        }
    }

    // Never finds the input at its end: it takes nothing when no byte is held.
    bool TakeIfHeld(unsigned wanted, unsigned& byte) { return reader_.TakeIfHeld(wanted, byte); }

    int MissingBytes() const { return missingBytes_; }

private:
    Reader reader_;
    const std::string* name_;
    int missingBytes_ = 0;
};

// Decodes a container's stream from reader into sink and checks its end, as
// every expansion does; every failure names `name`. The sink's pending bytes
// are then the caller's to flush. Always inlined, as the decoder is.
template <typename Reader, typename Sink>
[[gnu::always_inline]] inline void DecodeHzlStream(std::int32_t expandedSize, Reader reader, Sink& sink,
                                                   const std::string& name) {
    CheckedSource<Reader> source(reader, name);
    const int unusedBits = LzhDecoding::LzhDecodeWith(expandedSize, source, sink);
    // Reading ahead into a missing byte is fine; using its bits is not.
    if (unusedBits < 8 * source.MissingBytes()) {
        throw UnexpectedEndOf(name);
    }
    if (sink.Taken() > expandedSize) {
        throw DataPastExpandedSize(name);
    }
}
