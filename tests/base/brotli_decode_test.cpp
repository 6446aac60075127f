/*
 * Compresses generated bytes with the Brotli library's encoder and feeds the result to
 * brotli_decompress. Intact streams must give back the same bytes, and damaged ones must fail with
 * one common error text.
 */
#include "base/brotli_decode.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ventarol::base {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes compress(const Bytes& input) {
    Bytes out(BrotliEncoderMaxCompressedSize(input.size()));
    // On entry size is the room available, and on success the encoder replaces it with the bytes
    // written; the buffer is then cut to that.
    std::size_t size = out.size();
    EXPECT_EQ(
        BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE,
                              input.size(), input.data(), &size, out.data()),
        BROTLI_TRUE);
    out.resize(size);
    return out;
}

// Poorly compressible bytes, longer than the decoder's output chunk.
Bytes sample(std::size_t size) {
    Bytes bytes(size);
    std::uint32_t state = 12345;
    for (auto& b : bytes) {
        // The unsigned product wraps modulo 2^32, which is well defined, and the fixed start value
        // gives the same bytes on each run. The top byte is taken because the low bits of such a
        // generator repeat quickly.
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

TEST(BrotliDecompress, RoundTripsEmptyAndLargeInputs) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100'000}}) {
        const Bytes original = sample(size);
        const auto decoded = brotli_decompress(compress(original));
        ASSERT_TRUE(decoded) << size;
        EXPECT_EQ(*decoded, original) << size;
    }
}

TEST(BrotliDecompress, RejectsWhatIsNotOneCompleteStream) {
    const Bytes stream = compress(sample(50'000));
    Bytes truncated(stream.begin(), stream.end() - 10);
    Bytes trailing = stream;
    trailing.push_back(0);

    // Empty input is no stream either: even zero original bytes compress to something. One extra
    // byte after a complete stream must also be refused.
    for (const Bytes& input : {Bytes{}, truncated, trailing, Bytes{0xff, 0xff, 0xff}}) {
        const auto decoded = brotli_decompress(input);
        ASSERT_FALSE(decoded) << input.size();
        EXPECT_EQ(decoded.error().text, "invalid brotli stream");
    }
}

}  // namespace
}  // namespace ventarol::base
