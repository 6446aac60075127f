/*
 * Finds a free name by trying to take it rather than looking first, so no gap opens between a
 * check and the creation. Both searches form a name, attempt the operation and go on only when the
 * name is taken; another failure ends them at once. Folder names are random, while claim_free_name
 * counts up from 0.
 */
#include "platform/files.hpp"

#include <random>
#include <string>

#include "platform/random.hpp"

namespace ventarol::platform {

namespace {

constexpr std::size_t kReseedAtTry = 3;  // the fourth
constexpr std::size_t kRandomNameLength = 6;
constexpr std::string_view kNameAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string random_name(std::mt19937_64& generator) {
    // Both bounds are inclusive: the 62 characters have indices 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, kNameAlphabet.size() - 1);
    std::string name;
    for (std::size_t i = 0; i < kRandomNameLength; ++i) {
        name += kNameAlphabet[pick(generator)];
    }
    return name;
}

}  // namespace

std::expected<std::filesystem::path, FolderFailure> create_private_folder(
    const std::filesystem::path& parent, std::string_view prefix, const FolderMaking& making) {
    std::mt19937_64 generator(making.random_seed());
    std::filesystem::path folder;
    for (std::size_t attempt = 0; attempt < kFolderTries; ++attempt) {
        // Attempts 0 to 2 draw from the first seed; attempt 3 reseeds, once, and later draws
        // continue from that seed.
        if (attempt == kReseedAtTry) {
            generator.seed(making.random_seed());
        }
        folder = parent / (std::string{prefix} + random_name(generator));
        const auto created = making.create_dir(folder);
        if (!created) {
            return std::unexpected(FolderFailure{created.error(), folder});
        }
        // A taken name arrives as a value, not as an error, so it falls through to the next draw.
        if (*created == DirCreation::created) {
            return folder;
        }
    }
    return std::unexpected(FolderFailure{0, folder, true});
}

std::expected<std::filesystem::path, FolderFailure> create_private_folder(
    const std::filesystem::path& parent, std::string_view prefix) {
    return create_private_folder(
        parent, prefix, FolderMaking{.random_seed = random_seed, .create_dir = create_dir});
}

OsResult<std::filesystem::path> claim_free_name(
    const std::function<std::filesystem::path(unsigned)>& candidate,
    const std::function<OsResult<void>(const std::filesystem::path&)>& claim, unsigned tries) {
    // With `tries` 0 nothing is claimed and the search fails with error 0.
    OsError last = 0;
    for (unsigned number = 0; number < tries; ++number) {
        auto path = candidate(number);
        const auto claimed = claim(path);
        if (claimed) {
            return path;
        }
        if (!already_exists(claimed.error())) {
            return std::unexpected(claimed.error());
        }
        last = claimed.error();
    }
    return std::unexpected(last);
}

}  // namespace ventarol::platform
