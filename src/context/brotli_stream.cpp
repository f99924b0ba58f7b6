/*
 * Decodes one stored Brotli stream with the library's streaming decoder. Input goes in slices of
 * BROTLI_BUFFER_SIZE bytes through one fixed buffer, and output is drained through another into a
 * growing vector. The unique_ptr-owned decoder is destroyed on every return.
 */
#include "context/brotli_stream.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace pos::context {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_brotli_stream(std::span<const std::uint8_t> stored) {
    const Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::vector<std::uint8_t> output;
    output.reserve(stored.size());
    std::array<std::uint8_t, BROTLI_BUFFER_SIZE> input_buffer;
    std::array<std::uint8_t, BROTLI_BUFFER_SIZE> output_buffer;

    std::size_t consumed = 0;  // stored bytes handed to the decoder so far
    // With no input yet, the first call asks for more, which loads the first slice; a 10000-byte
    // stream goes in as 4096, 4096 and 1808 bytes.
    std::size_t available_in = 0;
    const std::uint8_t* next_in = input_buffer.data();
    while (true) {
        std::size_t available_out = output_buffer.size();
        std::uint8_t* next_out = output_buffer.data();
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Appended before the result is checked, so the chunk written on the final, successful
        // call is kept.
        output.insert(output.end(), output_buffer.data(), next_out);

        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                return output;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                // Unread input stays in next_in and available_in for the next pass, which drains
                // into an emptied output buffer.
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: {
                // An empty span ends here on the first pass.
                if (consumed == stored.size()) return std::nullopt;  // cut short
                const std::size_t piece = std::min(input_buffer.size(), stored.size() - consumed);
                std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(consumed), piece,
                            input_buffer.begin());
                consumed += piece;
                next_in = input_buffer.data();
                available_in = piece;
                break;
            }
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::nullopt;
        }
    }
}

}  // namespace pos::context
