/*
 * Checks how a package buffer grows, stops at its limit, changes owner and is sealed. Contents are
 * appended as generated byte patterns and read back through the buffer's address, size and span.
 * The address has to stay the same while the buffer grows and when it is moved, and a refused
 * append must leave the size as it was. Sealing comes after the last append, because later ones
 * are refused.
 */
#include "update/package_buffer.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/reserved_memory.hpp"

namespace ventarol::update {
namespace {

// Bytes count up from the seed and wrap after 255: pattern(3, 254) gives 254, 255, 0. Different
// seeds make swapped pieces show up.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

TEST(PackageBuffer, GrowsInPlaceAndKeepsEveryPieceInOrder) {
    auto buffer = PackageBuffer::make(64 << 20);
    ASSERT_TRUE(buffer.has_value());
    EXPECT_EQ(buffer->size(), 0u);
    EXPECT_TRUE(buffer->span().empty());

    std::vector<std::uint8_t> expected;
    const std::uint8_t* start = nullptr;
    // Pieces of odd sizes, crossing several commit steps (1 MiB, 2 MiB, 4 MiB, ...).
    for (std::size_t i = 0; i < 24; ++i) {
        // Pieces 0, 7, 14 and 21 are empty; piece 1 has 4093 * 2 * 11 = 90046 bytes.
        const auto piece =
            pattern(i % 7 == 0 ? 0 : 4093 * (i + 1) * 11, static_cast<std::uint8_t>(i));
        ASSERT_TRUE(buffer->append(piece).has_value());
        expected.insert(expected.end(), piece.begin(), piece.end());
        // The first piece is empty, so the address is taken again for as long as data() is null,
        // and then stays fixed.
        if (start == nullptr) {
            start = buffer->data();
        }
        EXPECT_EQ(buffer->data(), start) << "the data must never move";
    }
    // Guards the test itself: the pieces add up to 11435842 bytes, enough to cross the 8 MiB mark.
    ASSERT_GT(expected.size(), std::size_t{8} << 20);
    ASSERT_EQ(buffer->size(), expected.size());
    EXPECT_TRUE(std::ranges::equal(buffer->span(), expected));
}

TEST(PackageBuffer, RefusesToGrowPastItsLimitAndKeepsItsContents) {
    auto buffer = PackageBuffer::make(3 << 20);
    ASSERT_TRUE(buffer.has_value());
    const auto most = pattern((3 << 20) - 10, 1);
    ASSERT_TRUE(buffer->append(most).has_value());
    const auto piece = pattern(11, 2);
    // Ten bytes are free and eleven are offered. The piece is refused whole, not cut to fit.
    EXPECT_EQ(buffer->append(piece).error().text, "the update package is larger than 3 MiB");
    EXPECT_EQ(buffer->size(), most.size());
    // Filling the buffer to exactly its limit is allowed.
    ASSERT_TRUE(buffer->append(std::span(piece).first(10)).has_value());
    EXPECT_EQ(buffer->size(), std::size_t{3} << 20);
}

TEST(PackageBuffer, DefaultLimitIsOneGibibyte) {
    auto buffer = PackageBuffer::make();
    ASSERT_TRUE(buffer.has_value());
    EXPECT_EQ(buffer->limit(), std::size_t{1} << 30);
    // A source range one byte too large; it is refused before any byte is read.
    auto source = platform::ReservedMemory::reserve(buffer->limit() + 1);
    ASSERT_TRUE(source.has_value());
    const std::span<const std::uint8_t> too_large(source->data(), buffer->limit() + 1);
    EXPECT_EQ(buffer->append(too_large).error().text, "the update package is larger than 1 GiB");
    EXPECT_EQ(buffer->size(), 0u);
}

TEST(PackageBuffer, MovesWithoutCopying) {
    auto buffer = PackageBuffer::make(1 << 20);
    ASSERT_TRUE(buffer.has_value());
    ASSERT_TRUE(buffer->append(pattern(100, 3)).has_value());
    const std::uint8_t* data = buffer->data();
    PackageBuffer moved = std::move(*buffer);
    EXPECT_EQ(moved.data(), data);
    EXPECT_EQ(moved.size(), 100u);
    // The source is left empty with a limit of zero, so even one more byte is refused.
    EXPECT_TRUE(buffer->span().empty());
    EXPECT_EQ(buffer->append(pattern(1, 0)).error().text,
              "the update package is larger than 0 bytes");

    PackageBuffer assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), data);
    EXPECT_EQ(assigned.size(), 100u);
    EXPECT_TRUE(moved.span().empty());
}

// Once the download has ended the buffer is sealed: the bytes the signature check reads are the
// bytes handed to the installer.
TEST(PackageBuffer, SealedRefusesAppendsAndKeepsItsBytes) {
    auto buffer = PackageBuffer::make(1 << 20);
    ASSERT_TRUE(buffer.has_value());
    const auto bytes = pattern(5000, 7);
    ASSERT_TRUE(buffer->append(bytes).has_value());
    ASSERT_TRUE(buffer->seal().has_value()) << buffer->seal().error().text;

    // 5000 of 1048576 bytes are in use, so the refusal comes from the seal and not from the limit.
    EXPECT_FALSE(buffer->append(pattern(10, 1)).has_value());
    EXPECT_EQ(buffer->size(), bytes.size());
    EXPECT_TRUE(std::ranges::equal(buffer->span(), bytes));
}

}  // namespace
}  // namespace ventarol::update
