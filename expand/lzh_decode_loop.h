#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "lzh_decoder_tree.h"

// The LZHUF decoder: LZSS over a 4096-byte window, literals and match
// lengths coded by an adaptive Huffman tree, distances by a fixed prefix
// code. It is a template over its source and sink, so that a caller whose
// callbacks the compiler can see gets them inlined: the expansion operation
// (expand_file.cpp), and with it the launcher and `hzl expand`, runs it over
// its buffered reader and writer. Its contract stands on LzhDecodeWith, at
// the end of this file.
namespace LzhDecoding {

constexpr std::uint8_t Space = 0x20;
constexpr unsigned LiteralCount = 256;

// Whether a source also offers TakeIfHeld(wanted, byte): when it holds a byte
// unread, it takes `wanted` (0 or 1) bytes, as that many one-byte calls
// would, gives the byte taken (0 when none) and returns true, without a
// branch on `wanted`; otherwise it returns false and takes nothing.
template <typename Source, typename = void>
struct TakesWithoutBranch : std::false_type {};
template <typename Source>
struct TakesWithoutBranch<Source, std::void_t<decltype(std::declval<Source&>().TakeIfHeld(
                                      0u, std::declval<unsigned&>()))>> : std::true_type {};

// The bit reader. Valid bits stand left-aligned in a 32-bit word.
//
// The source is asked for exactly the bytes, in the same order relative to
// the sink, that a reader taking one bit at a time asks for: such a reader
// tops up, a byte at a time, before every read that finds 8 bits or fewer
// held. Within one code (a symbol's path, or a distance) nothing else
// happens between its reads, so only how many bytes it has fetched by the
// end of the code is seen, and that count follows from the bits used: it
// then holds 8..15 bits. This reader therefore reads a code in pieces, as
// many bits at a time as it holds, fetches only while it holds 8 bits or
// fewer and more of the code is to come (which the one-bit reader does too,
// by the next read at the latest), and tops up to 8 bits at the end.
template <typename Source>
class BitReader {
public:
    explicit BitReader(Source& source) : source_(source) {}

    // Before n more bits of a code (n at most 9): at least n bits held.
    void HoldForCode(unsigned n) {
        while (count_ < n) {
            Fetch();
        }
    }

    // At the end of a code: 8..15 bits held, as after the one-bit reader's
    // last read of it.
    void EndCode() {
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
    void Fetch() {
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
// lookup and two with each after, and reads the code's bits; returns the
// leaf code. Between codes the reader holds at least 8 bits (all but before
// the first), enough for the first lookup and one more.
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

// Reads a distance value 0..4095: a prefix code for its upper 6 bits, then
// its lower 6 bits, all L + 6 bits of it at once. The one-bit reader fetches
// at least one byte inside a distance code (its 8 bits leave it 8 or fewer
// before the next), so that byte is fetched first; with the 8..15 bits held
// before, that covers the longest code, 14 bits.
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

// Whether a sink also offers SpaceFor(room) and Advance(count): a pointer to
// where its next `room` bytes go when that many fit without a write (else
// nullptr), and the taking of the first `count` of them, as that many
// one-byte calls would.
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

// Copies length bytes from `from` on to the write position, each to the sink;
// returns the new write position. Byte by byte, so that a source overlapping
// the bytes being written repeats them. It runs out of line on a copy of the
// sink, which the compiler can keep in registers, and puts the copy back
// when the match is done.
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

// Copies a match straight into the sink's block and the window: length bytes
// from distance + 1 behind the write position on. Where the source ends at
// least CopyPiece bytes behind, in whole pieces: the bytes past length that
// they write, in the window and in the block, are written again before they
// count.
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

// Decodes an LZHUF bit stream from source into sink until at least
// expandedSize bytes have been produced; a zero or negative expandedSize
// produces nothing and calls neither the source nor the sink.
//
// - Source and Sink are anything callable as a ByteSource and a ByteSink
//   (byte_stream.h), and are always called with a count of 1. The source is
//   asked for one byte exactly where a reader taking one bit at a time would
//   ask (before a read that finds 8 bits or fewer held), and the sink is
//   given one byte per call, in output order.
// - A source call that does not deliver exactly one byte counts as the byte
//   0x00, so the end of the input reads as zero bits and decoding goes on;
//   the caller decides whether that is acceptable (see the result). The
//   sink's reported count is ignored, and the sink is never asked to flush.
// - The last match is copied whole, so up to MaxMatch - 1 bytes more than
//   expandedSize may reach the sink.
// - No input can make the decoder read or write outside its tables and its
//   window: every bit sequence decodes to a valid symbol, distance and
//   length.
// - Failures: ElzhException when the tables cannot be obtained (then neither
//   the source nor the sink is called); whatever the source or the sink
//   raises ends the decode and passes through unchanged. The tables are
//   given back on every way out.
// - The sink must also be copyable: the bytes of a match go through a copy
//   of it, assigned back when the match is done, so that the compiler can
//   keep the copy's state in registers. After a failure inside a match the
//   caller's sink is left as it was before that match.
// - A source that offers TakeIfHeld and a sink that offers SpaceFor and
//   Advance (TakesWithoutBranch, PutsInPlace) get the same effects with less
//   work: the reader takes the bytes that the source holds without a call,
//   and while the sink's block has room for a whole match, each literal or
//   match goes straight into the block, as that many one-byte calls would
//   put it there.
//
// Returns the number of bits (0..16) that the bit reader fetched ahead and
// did not use. The reader fetches a byte only while a read needs bits and
// fewer than 9 are held, so the bits of a missing byte went unused exactly
// when this count is at least 8 per missing byte fetched.
template <typename Source, typename Sink>
int LzhDecodeWith(std::int32_t expandedSize, Source& source, Sink& sink) {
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
