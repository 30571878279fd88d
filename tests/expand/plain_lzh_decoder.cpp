#include "plain_lzh_decoder.h"

#include <cstring>
#include <memory>
#include <new>

#include "expand_errors.h"
#include "plain_model.h"

namespace {

// Bytes obtained for the window; only positions 0..RingSize - 1 are used.
constexpr std::size_t RingAllocSize = RingSize + MaxMatch - 1;
constexpr unsigned RingMask = RingSize - 1;
constexpr std::uint8_t Space = 0x20;
// A match symbol minus this is its length.
constexpr int MatchLengthBias = 255 - MatchThreshold;

struct LzhState {
    std::unique_ptr<std::uint8_t[]> Ring;
    std::unique_ptr<PlainModel> Model;
    ByteSource Source = nullptr;
    // Valid bits stand left-aligned; the next bit to deliver is bit 15.
    std::uint16_t BitBuf = 0;
    std::uint8_t BitCount = 0;
};

// Obtains the window and the model without throwing, so that a shortage
// gets this subsystem's own message.
void AllocTables(LzhState& state) {
    state.Ring.reset(new (std::nothrow) std::uint8_t[RingAllocSize]);
    if (state.Ring) {
        state.Model.reset(new (std::nothrow) PlainModel);
    }
    if (!state.Ring || !state.Model) {
        state.Ring.reset();
        throw NoMemoryForTables();
    }
}

// Tops the bit buffer up to 9..16 valid bits; a byte that does not come
// counts as 0x00.
void FillBitBuf(LzhState& state) {
    while (state.BitCount <= 8) {
        std::uint8_t byte = 0;
        std::uint16_t got = 0;
        state.Source(&byte, 1, got);
        if (got != 1) {
            byte = 0;
        }
        state.BitBuf = static_cast<std::uint16_t>(state.BitBuf | (byte << (8 - state.BitCount)));
        state.BitCount = static_cast<std::uint8_t>(state.BitCount + 8);
    }
}

// The next n (1 to 8) bits of the stream, the first one as the most
// significant.
unsigned TakeBits(LzhState& state, unsigned n) {
    FillBitBuf(state);
    const unsigned bits = state.BitBuf >> (16 - n);
    state.BitBuf = static_cast<std::uint16_t>(state.BitBuf << n);
    state.BitCount = static_cast<std::uint8_t>(state.BitCount - n);
    return bits;
}

// Next bit of the stream.
unsigned ReadBit(LzhState& state) { return TakeBits(state, 1); }

// Next 8 bits of the stream.
unsigned Read8Bits(LzhState& state) { return TakeBits(state, 8); }

// Walks the tree from the root along the stream's bits to a leaf, then
// updates the model with that leaf's symbol.
int DecodeSymbol(LzhState& state) {
    const PlainModel& model = *state.Model;
    unsigned c = model.child[RootNode];
    while (c < NodeCount) {
        c = model.child[c + ReadBit(state)];
    }
    const int symbol = static_cast<int>(c) - NodeCount;
    UpdatePlainModel(*state.Model, symbol);
    return symbol;
}

// Reads a distance value 0..4095: a prefix code for its upper 6 bits, then
// its lower 6 bits as they are.
unsigned DecodeDistance(LzhState& state) {
    unsigned b = Read8Bits(state);
    const unsigned upper = DistHighTable[b];
    const int more = DistLenTable[b] - 2;
    for (int n = 0; n < more; ++n) {
        b = (b << 1) + ReadBit(state);
    }
    return (upper << 6) | (b & 0x3F);
}

}  // namespace

int PlainLzhDecode(std::int32_t expandedSize, ByteSource source, ByteSink sink) {
    LzhState state;
    AllocTables(state);
    state.Source = source;

    InitPlainModel(*state.Model);
    std::uint8_t* ring = state.Ring.get();
    // The whole window starts as spaces, not only the part before the first
    // write position: a stream that copies from the rest before writing
    // there then decodes as the peer LHA decoders decode it.
    std::memset(ring, Space, RingSize);
    unsigned r = RingFill;

    // Wider than expandedSize, as the last match may run past it.
    std::int64_t produced = 0;
    std::uint16_t ignored = 0;
    while (produced < expandedSize) {
        const int symbol = DecodeSymbol(state);
        if (symbol < 256) {
            const auto byte = static_cast<std::uint8_t>(symbol);
            sink(&byte, 1, ignored);
            ring[r] = byte;
            r = (r + 1) & RingMask;
            ++produced;
        } else {
            const unsigned distance = DecodeDistance(state);
            const unsigned start = (r - distance - 1) & RingMask;
            const int length = symbol - MatchLengthBias;
            // Byte by byte, so that a source range overlapping the bytes
            // being written repeats them.
            for (int k = 0; k < length; ++k) {
                const std::uint8_t byte = ring[(start + static_cast<unsigned>(k)) & RingMask];
                sink(&byte, 1, ignored);
                ring[r] = byte;
                r = (r + 1) & RingMask;
                ++produced;
            }
        }
    }
    return state.BitCount;
}
