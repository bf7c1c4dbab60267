// The packed blend arithmetic in SSE2 and AVX2 registers: four (eight)
// pixels a step, each channel in a 16-bit lane. (f - d) x w + d x 256 + 128
// never exceeds 65535, so the wrapping 16-bit arithmetic is exact.
#include "ColorBlend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace colorblend {

namespace {

// Each 16-bit lane becomes (f x w + d x (256 - w) + 128) >> 8, so w runs from 0 (all d) to 256
// (all f). With f = 200, d = 100, w = 128: 25600 + 12800 + 128 = 38528, and the shift gives 150.
// The largest sum is 255 x 256 + 128 = 65408.
__attribute__((target("sse2"))) inline __m128i Mix(__m128i f, __m128i d, __m128i w)
{
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), w);
    __m128i r = _mm_add_epi16(_mm_mullo_epi16(f, w), _mm_mullo_epi16(d, inverse));
    r = _mm_add_epi16(r, _mm_set1_epi16(128));
    // The shift has to be the logical one: sums above 32767 have the top bit set, and an
    // arithmetic shift would treat them as negative.
    return _mm_srli_epi16(r, 8);
}

// Blends four pixels by a weight per pixel (in the low byte of each 32-bit lane).
__attribute__((target("sse2"))) inline __m128i Blend4(__m128i f, __m128i d, __m128i w)
{
    const __m128i zero = _mm_setzero_si128();
    // Copies the weight into both 16-bit halves of its pixel (0x00000080 becomes 0x00800080). The
    // unpacks below then double each pair, so all four channels of a pixel, alpha included, meet
    // the same weight.
    const __m128i pair = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    const __m128i wLow = _mm_unpacklo_epi32(pair, pair);
    const __m128i wHigh = _mm_unpackhi_epi32(pair, pair);
    const __m128i low = Mix(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(d, zero), wLow);
    const __m128i high = Mix(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(d, zero), wHigh);
    // The lanes hold at most 255 after Mix, so the saturating pack clips nothing, and packing low
    // before high restores the pixel order.
    return _mm_packus_epi16(low, high);
}

// Works bit by bit, so a mask lane must be all ones or all zeros, as the compare instructions
// deliver it.
__attribute__((target("sse2"))) inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The same formula and limits as Mix, on sixteen lanes.
__attribute__((target("avx2"))) inline __m256i Mix8(__m256i f, __m256i d, __m256i w)
{
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    __m256i r = _mm256_add_epi16(_mm256_mullo_epi16(f, w), _mm256_mullo_epi16(d, inverse));
    r = _mm256_add_epi16(r, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(r, 8);
}

// The AVX2 unpacks work inside each 128-bit half, so low holds pixels 0, 1, 4, 5 and high holds 2,
// 3, 6, 7. The pack works by halves too and puts them back in order; no permute is needed.
__attribute__((target("avx2"))) inline __m256i Blend8(__m256i f, __m256i d, __m256i w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pair = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    const __m256i wLow = _mm256_unpacklo_epi32(pair, pair);
    const __m256i wHigh = _mm256_unpackhi_epi32(pair, pair);
    const __m256i low = Mix8(_mm256_unpacklo_epi8(f, zero), _mm256_unpacklo_epi8(d, zero), wLow);
    const __m256i high = Mix8(_mm256_unpackhi_epi8(f, zero), _mm256_unpackhi_epi8(d, zero), wHigh);
    return _mm256_packus_epi16(low, high);
}

// The blend instruction takes its third argument as the mask and picks the second where a mask
// byte has its top bit set, hence the order no, yes.
__attribute__((target("avx2"))) inline __m256i Select8(__m256i mask, __m256i yes, __m256i no)
{
    return _mm256_blendv_epi8(no, yes, mask);
}

} // namespace

// The source alpha is the weight, and the alpha byte is blended like a colour: source alpha 128
// over destination alpha 255 gives (128 x 128 + 255 x 128 + 128) >> 8 = 192. Rows need no
// alignment, as loads and stores are the unaligned kind.
__attribute__((target("sse2"))) void BlendRowSSE2(const uint32_t* source, uint32_t* dest, int count)
{
    int i = 0;
    const __m128i opaque = _mm_set1_epi32(255);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i a = _mm_srli_epi32(f, 24);
        __m128i r = Blend4(f, d, a);
        // Weight 255 is not quite full: 255 over 0 would come out as 65153 >> 8 = 254. Opaque
        // pixels are therefore copied whole.
        r = Select(_mm_cmpeq_epi32(a, opaque), f, r);
        r = Select(_mm_cmpeq_epi32(a, zero), d, r);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), r);
    }
    // The last 0 to 3 pixels go to the plain routine, so no load or store reaches past the row.
    BlendRowPacked(source + i, dest + i, count - i);
}

__attribute__((target("sse2"))) void BlendRowMasterSSE2(const uint32_t* source, uint32_t* dest, int count,
                                                        int master)
{
    int i = 0;
    // The 16-bit product below is exact for a master up to 255; 256 with alpha 255 would make
    // 65536 and wrap to 0.
    const __m128i m = _mm_set1_epi32(master);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i a = _mm_srli_epi32(f, 24);
        // (a + 1) x master stays below 65536: a 16-bit multiply is exact.
        const __m128i w = _mm_srli_epi32(_mm_mullo_epi16(_mm_add_epi32(a, one), m), 8);
        // Alpha 127 with master 128 gives 128 x 128 >> 8 = 64. The weight can also fall to 0 for a
        // visible pixel, as alpha 1 with master 100 does (200 >> 8), and the destination then
        // stays as it is.
        const __m128i r = Select(_mm_cmpeq_epi32(w, zero), d, Blend4(f, d, w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), r);
    }
    BlendRowMasterPacked(source + i, dest + i, count - i, master);
}

// Must be true before either AVX2 routine is called: a processor without these instructions stops
// with an illegal instruction.
bool HasAVX2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

__attribute__((target("avx2"))) void BlendRowAVX2(const uint32_t* source, uint32_t* dest, int count)
{
    int i = 0;
    const __m256i opaque = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 8 <= count; i += 8) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i a = _mm256_srli_epi32(f, 24);
        __m256i r = Blend8(f, d, a);
        r = Select8(_mm256_cmpeq_epi32(a, opaque), f, r);
        r = Select8(_mm256_cmpeq_epi32(a, zero), d, r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), r);
    }
    // Up to 7 pixels remain; the SSE2 routine takes four of them if it can and passes the rest on.
    // A row of 15 runs as 8 + 4 + 3.
    BlendRowSSE2(source + i, dest + i, count - i);
}

__attribute__((target("avx2"))) void BlendRowMasterAVX2(const uint32_t* source, uint32_t* dest, int count,
                                                        int master)
{
    int i = 0;
    const __m256i m = _mm256_set1_epi32(master);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 8 <= count; i += 8) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i a = _mm256_srli_epi32(f, 24);
        const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(a, one), m), 8);
        const __m256i r = Select8(_mm256_cmpeq_epi32(w, zero), d, Blend8(f, d, w));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), r);
    }
    BlendRowMasterSSE2(source + i, dest + i, count - i, master);
}

} // namespace colorblend

#else

namespace colorblend {
// Without packed registers every route is the packed arithmetic in plain code.
void BlendRowSSE2(const uint32_t* s, uint32_t* d, int n) { BlendRowPacked(s, d, n); }
void BlendRowMasterSSE2(const uint32_t* s, uint32_t* d, int n, int m) { BlendRowMasterPacked(s, d, n, m); }
// The AVX2 routines below exist all the same, so callers need no platform switch of their own.
bool HasAVX2() { return false; }
void BlendRowAVX2(const uint32_t* s, uint32_t* d, int n) { BlendRowPacked(s, d, n); }
void BlendRowMasterAVX2(const uint32_t* s, uint32_t* d, int n, int m) { BlendRowMasterPacked(s, d, n, m); }
} // namespace colorblend

#endif
