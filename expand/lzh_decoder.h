// No input can make the LZHUF decoder read or write outside its tables and
// its window: every bit sequence decodes to a valid symbol, distance and
// length.
//
// LZSS over a 4096-byte window, literals and match lengths coded by an
// adaptive Huffman tree (lzh_decoder_tree.h), distances by a fixed prefix
// code. A template over its source and sink, so that the expansion's reader
// and writer are inlined into its loop.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "lzh_decoder_tree.h"

namespace LzhDecoding {

constexpr std::uint8_t Space = 0x20;
constexpr unsigned LiteralCount = 256;

// The window is one run of memory rather than a ring, so that no copy wraps:
// the last RingSize bytes stand right before the write position, and move
// back to the start once fewer than WindowRoom bytes are left after it.
constexpr std::size_t WindowSize = 4 * RingSize;
// Room for a whole match after the write position, in pieces of 16 bytes.
constexpr std::size_t WindowRoom = 64;
static_assert(WindowRoom >= MaxMatch && WindowRoom % 16 == 0);

// The decoder's tables for one decode.
struct LzhTables {
    std::unique_ptr<std::uint8_t[]> window;
    std::unique_ptr<LzhTree> tree;
};

// Obtains the window, then the tree, without throwing, so that a shortage
// gets this subsystem's own message, ElzhException "Cannot get memory for
// dictionary tables".
LzhTables AllocTables();

// Whether a source offers TakeIfHeld(wanted, byte): while it holds a byte, it
// takes `wanted` (0 or 1) bytes as that many one-byte calls would, without a
// branch on `wanted`, and returns true; else it takes nothing.
template <typename Source, typename = void>
struct TakesWithoutBranch : std::false_type {};
template <typename Source>
struct TakesWithoutBranch<Source, std::void_t<decltype(std::declval<Source&>().TakeIfHeld(
                                      0u, std::declval<unsigned&>()))>> : std::true_type {};

// The bit reader; valid bits stand left-aligned in a 32-bit word. It asks the
// source for the same bytes, at the same points relative to the sink, as a
// reader taking one bit at a time: that one holds 8..15 bits after each code,
// so this one reads a code in pieces and tops up to 8 bits at its end.
template <typename Source>
class BitReader {
public:
    explicit BitReader(Source& source) : source_(source) {}

    // Before n more bits of a code (n at most 9): at least n bits held.
    [[gnu::always_inline]] void HoldForCode(unsigned n) {
        while (count_ < n) {
            Fetch();
        }
    }

    // At the end of a code: 8..15 bits held, as after the one-bit reader's
    // last read of it.
    [[gnu::always_inline]] void EndCode() {
        if constexpr (TakesWithoutBranch<Source>::value) {
            // At most one byte is wanted here: fewer than 8 bits held and 8 more.
            const unsigned wanted = count_ < 8 ? 1u : 0u;
            unsigned byte = 0;
            if (source_.TakeIfHeld(wanted, byte)) {
                bits_ |= static_cast<std::uint32_t>(byte) << (24 - count_);
                count_ += 8 * wanted;
                return;
            }
        }
        while (count_ < 8) {
            Fetch();
        }
    }

    // One byte more; there is room for it while at most 16 bits are held.
    [[gnu::always_inline]] void Fetch() {
        if constexpr (TakesWithoutBranch<Source>::value) {
            unsigned held = 0;
            if (source_.TakeIfHeld(1, held)) {
                bits_ |= static_cast<std::uint32_t>(held) << (24 - count_);
                count_ += 8;
                return;
            }
        }
        std::uint8_t byte = 0;
        std::uint16_t got = 0;
        source_(&byte, 1, got);
        if (got != 1) {
            byte = 0;
        }
        bits_ |= static_cast<std::uint32_t>(byte) << (24 - count_);
        count_ += 8;
    }

    // The next n held bits (1..24), the first as the most significant.
    unsigned Peek(unsigned n) const { return bits_ >> (32 - n); }

    void Skip(unsigned n) {
        bits_ <<= n;
        count_ -= n;
    }

    unsigned HeldBits() const { return count_; }

private:
    Source& source_;
    std::uint32_t bits_ = 0;
    unsigned count_ = 0;
};

// Walks the tree from the root to a leaf, RootBits levels with the first
// lookup and two with each after; returns the leaf code.
template <typename Source>
[[gnu::always_inline]] inline unsigned ReadCode(const LzhTree& tree, BitReader<Source>& reader) {
    reader.HoldForCode(RootBits);
    const unsigned root = tree.rootWalk[reader.Peek(RootBits)];
    reader.Skip(root >> RootTakenShift);
    unsigned next = root & WalkTargetMask;
    if (next < NodeCount) {
        reader.HoldForCode(2);
        next = tree.walk[2 * next + reader.Peek(2)];
        while (next < NodeCount) {
            reader.Skip(2);
            reader.HoldForCode(2);
            next = tree.walk[2 * next + reader.Peek(2)];
        }
        // The flag, the top bit, marks a lookup that used only its first bit.
        reader.Skip(2 - (next >> 15));
    }
    reader.EndCode();
    return next & WalkTargetMask;
}

// Reads a distance value 0..4095 (a prefix code for its upper 6 bits, then
// the lower 6) at once. The one-bit reader fetches a byte inside the code,
// so it is fetched first; with the 8..15 bits held, that covers all 14.
template <typename Source>
[[gnu::always_inline]] inline unsigned DecodeDistance(BitReader<Source>& reader) {
    reader.Fetch();
    const unsigned head = reader.Peek(8);
    // L + 6 bits: the 8 bits looked at first, then L - 2 more.
    const unsigned codeLength = 8u + DistLenTable[head] - 2u;
    const unsigned code = reader.Peek(codeLength);
    reader.Skip(codeLength);
    reader.EndCode();
    return (static_cast<unsigned>(DistHighTable[head]) << 6) | (code & 0x3F);
}

// Whether a sink offers SpaceFor(room), where its next `room` bytes go when
// they fit without a write (else nullptr), and Advance(count), which takes
// the first `count` of them as that many one-byte calls would.
template <typename Sink, typename = void>
struct PutsInPlace : std::false_type {};
template <typename Sink>
struct PutsInPlace<Sink, std::void_t<decltype(std::declval<Sink&>().SpaceFor(std::size_t{})),
                                     decltype(std::declval<Sink&>().Advance(std::size_t{}))>> : std::true_type {};

// Where the sink takes the next WindowRoom bytes in place, or nullptr when
// it does not take bytes in place or its block has no room for them.
template <typename Sink>
std::uint8_t* SpaceInPlace(Sink& sink) {
    if constexpr (PutsInPlace<Sink>::value) {
        return sink.SpaceFor(WindowRoom);
    }
    return nullptr;
}

// Takes count bytes put where SpaceInPlace pointed.
template <typename Sink>
void AdvanceInPlace(Sink& sink, std::size_t count) {
    if constexpr (PutsInPlace<Sink>::value) {
        sink.Advance(count);
    }
}

// A match is copied in pieces of this many bytes where its source ends at
// least that far behind the write position.
constexpr unsigned CopyPiece = 16;

// Copies a match byte by byte to the write position and the sink, so that a
// source overlapping the bytes being written repeats them; returns the new
// write position. Out of line, on a copy of the sink kept in registers.
template <typename Sink>
[[gnu::noinline]] std::uint8_t* CopyMatch(std::uint8_t* target, const std::uint8_t* from, unsigned length,
                                          Sink& sink) {
    Sink local = sink;
    std::uint16_t ignored = 0;
    for (const std::uint8_t* const end = from + length; from != end; ++from, ++target) {
        const std::uint8_t byte = *from;
        local(&byte, 1, ignored);
        *target = byte;
    }
    sink = local;
    return target;
}

// Copies a match straight into the sink's block and the window. Whole pieces
// may write past `length`; those bytes are written again before they count.
inline void PutMatch(std::uint8_t* target, std::uint8_t* out, unsigned distance, unsigned length) {
    const std::uint8_t* const from = target - distance - 1;
    if (distance + 1 < CopyPiece) {
        // The source overlaps the first piece: byte by byte, so that it
        // repeats the bytes being written.
        for (unsigned k = 0; k < length; ++k) {
            target[k] = from[k];
            out[k] = target[k];
        }
        return;
    }
    unsigned k = 0;
    do {
        std::uint8_t piece[CopyPiece];
        std::memcpy(piece, from + k, CopyPiece);
        std::memcpy(target + k, piece, CopyPiece);
        std::memcpy(out + k, piece, CopyPiece);
        k += CopyPiece;
    } while (k < length);
}

// Decodes from source into sink, copyable ByteSource and ByteSink callables
// (byte_stream.h) asked one byte at a time, until at least expandedSize bytes
// are out; the last match is copied whole. A byte the source does not deliver
// reads as 0x00: the result, the bits (0..16) fetched ahead and unused, shows
// a missing byte's bits unused while it is at least 8 per missing byte. What
// the source or sink raises passes through; ElzhException without tables.
// Always inlined, so that the caller's source and sink stay in registers.
template <typename Source, typename Sink>
[[gnu::always_inline]] inline int LzhDecodeWith(std::int32_t expandedSize, Source& source, Sink& sink) {
    LzhTables tables = AllocTables();
    LzhTree& tree = *tables.tree;
    std::uint8_t* const window = tables.window.get();
    InitDecoderTree(tree);
    // The whole window starts as spaces, not only the part before the first
    // write position: a stream that copies from the rest before writing
    // there then decodes as the peer LHA decoders decode it.
    std::memset(window, Space, RingSize);

    BitReader<Source> reader(source);
    // Goes below 0 when the last match runs past expandedSize, by less than
    // MaxMatch.
    std::int32_t remaining = expandedSize;
    std::uint8_t* w = window + RingSize;
    std::uint8_t* const windowLast = window + WindowSize - WindowRoom;
    std::uint16_t ignored = 0;
    while (remaining > 0) {
        if (w > windowLast) {
            std::memmove(window, w - RingSize, RingSize);
            w = window + RingSize;
        }
        const unsigned leafCode = ReadCode(tree, reader);
        const unsigned symbol = leafCode - NodeCount;
        std::uint8_t* const out = SpaceInPlace(sink);
        if (out != nullptr) {
            if (symbol < LiteralCount) {
                const auto byte = static_cast<std::uint8_t>(symbol);
                *out = byte;
                *w++ = byte;
                AdvanceInPlace(sink, 1);
                --remaining;
            } else {
                const unsigned distance = DecodeDistance(reader);
                const auto length = static_cast<unsigned>(MatchLength(static_cast<int>(symbol)));
                PutMatch(w, out, distance, length);
                AdvanceInPlace(sink, length);
                w += length;
                remaining -= static_cast<std::int32_t>(length);
            }
        } else if (symbol < LiteralCount) {
            const auto byte = static_cast<std::uint8_t>(symbol);
            sink(&byte, 1, ignored);
            *w++ = byte;
            --remaining;
        } else {
            const unsigned distance = DecodeDistance(reader);
            const auto length = static_cast<unsigned>(MatchLength(static_cast<int>(symbol)));
            w = CopyMatch(w, w - distance - 1, length, sink);
            remaining -= static_cast<std::int32_t>(length);
        }
        // The model's update comes after the symbol's distance and bytes: a
        // mispredicted branch in it then does not throw away their work.
        UpdateDecoderTree(tree, leafCode);
    }
    return static_cast<int>(reader.HeldBits());
}

}  // namespace LzhDecoding
