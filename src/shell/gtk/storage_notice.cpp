/*
 * Finds out by a real write whether a folder accepts files, and words a failure in Portuguese for
 * the user. StorageWatch::check starts a GTask whose worker thread runs write_failure; the error
 * number comes back as the task's integer, and on_checked, in the main context the task was
 * started from, turns it into text for the stored Tell. The state in StorageWatch is read and set
 * by check and on_checked, not by the worker, so it needs no lock.
 */
#include "shell/gtk/storage_notice.hpp"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace ventarol::shell::gtk {

namespace {

// Large enough that a full disk refuses it; written once a minute at most.
constexpr std::size_t kProbeBytes = 16 * 1024;
constexpr std::int64_t kCheckInterval = 60 * G_USEC_PER_SEC;
constexpr std::string_view kProbePrefix = ".teste-de-gravacao-";

constexpr std::string_view kTextStart = "Não é possível gravar os dados do site em ";
constexpr std::string_view kTextEnd =
    ". O que o site guardar neste computador pode se perder ao fechar o Ventarol.";
constexpr std::string_view kReadOnly = "a pasta é somente para leitura";
constexpr std::string_view kFull = "o disco está cheio";
constexpr std::string_view kNotAllowed = "falta permissão de escrita na pasta";
constexpr std::string_view kMissing = "a pasta não existe";
constexpr std::string_view kOtherError = "erro do sistema ";

// An error without words of its own is shown by its number: EIO, 5 on Linux, gives "erro do
// sistema 5".
std::string reason(platform::OsError error) {
    switch (error) {
        case EROFS:
            return std::string{kReadOnly};
        case ENOSPC:
        case EDQUOT:
            return std::string{kFull};
        case EACCES:
        case EPERM:
            return std::string{kNotAllowed};
        case ENOENT:
        case ENOTDIR:
            return std::string{kMissing};
        default:
            return std::string{kOtherError} + std::to_string(error);
    }
}

void check_in_thread(GTask* task, gpointer, gpointer folder, GCancellable*) {
    const auto failure = write_failure(*static_cast<const std::filesystem::path*>(folder));
    // 0 stands for success, which no errno value uses, so the optional fits into one integer.
    g_task_return_int(task, failure.value_or(0));
}

}  // namespace

std::optional<platform::OsError> write_failure(const std::filesystem::path& folder) {
    // Named after the process, so that two running programs never share a probe; one left by a
    // process that ended before removing it is replaced.
    const auto probe = folder / (std::string{kProbePrefix} + std::to_string(::getpid()));
    auto file = platform::create_new_file(probe, platform::NewFile::document);
    if (!file && platform::already_exists(file.error())) {
        (void)platform::remove_file(probe);
        file = platform::create_new_file(probe, platform::NewFile::document);
    }
    if (!file) {
        return file.error();
    }
    const std::vector<std::uint8_t> bytes(kProbeBytes);
    auto written = (*file)->write_all(bytes);
    // Some file systems report a full disk or quota only at close, so its result counts too. Both
    // results are judged after the removal, so that the returns below cannot skip it.
    const auto closed = (*file)->close();
    (void)platform::remove_file(probe);
    if (!written) {
        return written.error();
    }
    if (!closed) {
        return closed.error();
    }
    return std::nullopt;
}

std::string storage_notice_text(const std::filesystem::path& folder, platform::OsError error) {
    return std::string{kTextStart} + folder.string() + ": " + reason(error) + std::string{kTextEnd};
}

StorageWatch::~StorageWatch() {
    // A check under way ends with "cancelled" and then touches nothing of this object.
    g_cancellable_cancel(cancellable_.get());
}

void StorageWatch::check(Tell tell) {
    const std::int64_t now = g_get_monotonic_time();
    // The minute runs from the start of the last check: one begun at second 10 turns calls away
    // until second 70. told_ is never reset, so one told failure ends the checks of this object.
    if (told_ || checking_ || (last_check_ && now - *last_check_ < kCheckInterval)) {
        return;
    }
    checking_ = true;
    last_check_ = now;
    tell_ = std::move(tell);
    const GObjectPtr<GTask> task{g_task_new(nullptr, cancellable_.get(), on_checked, this)};
    // The worker gets its own copy of the path, freed with the task, because this object may be
    // destroyed while the worker still runs.
    g_task_set_task_data(
        task.get(), std::make_unique<std::filesystem::path>(folder_).release(),
        [](gpointer folder) {
            std::unique_ptr<std::filesystem::path>{static_cast<std::filesystem::path*>(folder)};
        });
    g_task_run_in_thread(task.get(), check_in_thread);
}

void StorageWatch::on_checked(GObject*, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    const gssize error = g_task_propagate_int(G_TASK(result), &raw);
    const GErrorPtr cancelled{raw};
    // Must come before self is used: cancellation means the destructor has run, and GTask reports
    // it even when the worker had already returned a number.
    if (cancelled) {
        return;
    }
    auto& watch = *static_cast<StorageWatch*>(self);
    watch.checking_ = false;
    if (error == 0 || !watch.tell_) {
        return;
    }
    // Set before the call, so that a check made from within tell_ returns at once.
    watch.told_ = true;
    watch.tell_(storage_notice_text(watch.folder_, static_cast<platform::OsError>(error)));
}

}  // namespace ventarol::shell::gtk
