/*
 * Decompresses a brotli stream held in memory, growing the output by one chunk per pass until the
 * decoder stops asking for room. The decoder's state is freed on each way out.
 */
#include "base/brotli_decode.hpp"

#include <brotli/decode.h>

#include <memory>

namespace ventarol::base {

namespace {

constexpr std::size_t kOutputChunk = 16 * 1024;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

base::Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> input) {
    const Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder) {
        return base::fail("brotli decoder could not be created");
    }

    std::vector<std::uint8_t> output;
    const std::uint8_t* next_in = input.data();
    std::size_t available_in = input.size();
    // This starting value lets the loop run once, even for empty input.
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        const std::size_t used = output.size();
        output.resize(used + kOutputChunk);
        // Taken anew in each pass, because resize may move the buffer; the input pointer and count
        // carry over instead.
        std::uint8_t* next_out = output.data() + used;
        std::size_t available_out = kOutputChunk;
        result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                               &available_out, &next_out, nullptr);
        // Cuts off the part of the chunk that the decoder left unfilled.
        output.resize(used + kOutputChunk - available_out);
    }

    // Truncated input ends the loop without success, and bytes left after a complete stream are
    // refused too.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
        return base::fail("invalid brotli stream");
    }
    return output;
}

}  // namespace ventarol::base
