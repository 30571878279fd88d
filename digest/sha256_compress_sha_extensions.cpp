#include "sha256_compress.h"

// gcc's and clang's target attribute compiles the functions below for
// processors with the SHA extensions while the rest of the program still
// runs on any x86; with other compilers, and on other processors, Sha256
// has the portable compress alone.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))

#include <cpuid.h>
#include <immintrin.h>

namespace {

// SHA256RNDS2 keeps the eight working words in two registers, in the order
// its description gives (highest lane first): A, B, E, F and C, D, G, H.
// Lane 0 of each vector of message words holds the word of the earliest
// round.

// Four rounds from the message words of rounds t to t + 3. SHA256RNDS2 does
// two rounds with the constants and words in the low half of its third
// operand and returns the new A, B, E, F; the A, B, E, F it was given are
// then the new C, D, G, H.
__attribute__((target("sha,ssse3,sse4.1"))) inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i words,
                                                                     std::size_t t) {
    const __m128i constantsAndWords = _mm_add_epi32(
        words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Sha256RoundConstants.data() + t)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, constantsAndWords);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(constantsAndWords, 0x0e));
}

// The message words of the next four rounds from those of the sixteen
// before them, four to a vector, the earliest first: SHA256MSG1 adds
// sigma0 of W[t - 15] to W[t - 16], the words W[t - 7] come from the two
// vectors before the last, and SHA256MSG2 adds sigma1 of W[t - 2], which for
// the last two words are the first two of the result.
__attribute__((target("sha,ssse3,sse4.1"))) inline __m128i NextFourWords(__m128i before16, __m128i before12,
                                                                           __m128i before8, __m128i before4) {
    const __m128i sevenBefore = _mm_alignr_epi8(before4, before8, 4);
    const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(before16, before12), sevenBefore);
    return _mm_sha256msg2_epu32(partial, before4);
}

// The sixteen bytes at bytes as four big-endian words; mask gives pshufb's
// source byte for each byte of the result.
__attribute__((target("sha,ssse3,sse4.1"))) inline __m128i BigEndianWords(const std::uint8_t* bytes, __m128i mask) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), mask);
}

// force_align_arg_pointer: 32-bit Windows keeps the stack aligned to 4
// bytes only, and the vectors spilled in here need 16.
__attribute__((target("sha,ssse3,sse4.1"), force_align_arg_pointer)) void CompressWithShaExtensions(
    Sha256State& state, const std::uint8_t* blocks, std::size_t count) {
    const __m128i bigEndian = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    // The state's words into the two registers; the names of the vectors
    // between give their lanes from lane 0 up.
    const __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data()));
    const __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4));
    const __m128i badc = _mm_shuffle_epi32(abcd, 0xb1);
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1b);
    __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xf0);

    for (const std::uint8_t* block = blocks; count != 0; --count, block += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i w0 = BigEndianWords(block, bigEndian);
        __m128i w1 = BigEndianWords(block + 16, bigEndian);
        __m128i w2 = BigEndianWords(block + 32, bigEndian);
        __m128i w3 = BigEndianWords(block + 48, bigEndian);
        FourRounds(abef, cdgh, w0, 0);
        FourRounds(abef, cdgh, w1, 4);
        FourRounds(abef, cdgh, w2, 8);
        FourRounds(abef, cdgh, w3, 12);
        // The four vectors of words are a ring: each new one takes the place
        // of the one sixteen rounds before it.
        for (std::size_t t = 16; t < 64; t += 16) {
            w0 = NextFourWords(w0, w1, w2, w3);
            FourRounds(abef, cdgh, w0, t);
            w1 = NextFourWords(w1, w2, w3, w0);
            FourRounds(abef, cdgh, w1, t + 4);
            w2 = NextFourWords(w2, w3, w0, w1);
            FourRounds(abef, cdgh, w2, t + 8);
            w3 = NextFourWords(w3, w0, w1, w2);
            FourRounds(abef, cdgh, w3, t + 12);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    const __m128i abefFromLane0 = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_blend_epi16(abefFromLane0, ghcd, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), _mm_alignr_epi8(ghcd, abefFromLane0, 8));
}

bool ProcessorHasShaExtensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_SSSE3) == 0 || (ecx & bit_SSE4_1) == 0) {
        return false;
    }
    // __get_cpuid_count gives 0 where leaf 7 is beyond the highest leaf.
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_SHA) != 0;
}

}  // namespace

Sha256Compress* Sha256ShaExtensionsCompress() {
    return ProcessorHasShaExtensions() ? CompressWithShaExtensions : nullptr;
}

#else

Sha256Compress* Sha256ShaExtensionsCompress() {
    return nullptr;
}

#endif
