#include "platform/reserved_memory.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ventarol::platform {
namespace {

constexpr std::size_t kLarge = ReservedMemory::kLargePage;

// Ranges of a large page and more start on a large-page boundary (or the system can never back
// them with large pages), hold what was asked and are usable to their last byte.
TEST(ReservedMemory, LargeRangesStartOnALargePageBoundary) {
    for (const std::size_t size : {kLarge, 3 * kLarge + 4096, (std::size_t{64} << 20) + 1}) {
        auto memory = ReservedMemory::reserve(size);
        ASSERT_TRUE(memory) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory->data()) % kLarge, 0U) << size;
        EXPECT_GE(memory->reserved(), size);
        EXPECT_LT(memory->reserved(), size + 4096);
        ASSERT_TRUE(memory->commit(memory->reserved()));
        memory->data()[0] = 1;
        memory->data()[memory->reserved() - 1] = 2;
        EXPECT_EQ(memory->data()[0] + memory->data()[memory->reserved() - 1], 3);
    }
}

TEST(ReservedMemory, ProtectedPagesKeepTheirBytesAndRefuseWrites) {
    auto memory = ReservedMemory::reserve(4 * kLarge);
    ASSERT_TRUE(memory);
    ASSERT_TRUE(memory->commit(kLarge + 10));
    std::memset(memory->data(), 0x5A, kLarge + 10);
    ASSERT_TRUE(memory->protect_read_only());

    EXPECT_EQ(memory->data()[kLarge + 9], 0x5A);
    EXPECT_EQ(memory->commit(1), std::unexpected(EACCES));
    EXPECT_EQ(memory->commit(3 * kLarge), std::unexpected(EACCES));
    EXPECT_DEATH(memory->data()[5] = 1, "");
}

}  // namespace
}  // namespace ventarol::platform
