#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "http/curl_api.hpp"
#include "http/response.hpp"

namespace ventarol::http::detail {

class LoopCore;

// One request on the I/O loop, shared by the loop (while it runs), the coroutine awaiting it and
// the Response reading its body. libcurl's callbacks run on the I/O thread: the head is kept for
// the reader, and every body byte goes to the reader's sink there. A reader waits at most twice:
// for the head, then for the end of the body or a number of its bytes.
class Transfer : public std::enable_shared_from_this<Transfer> {
  public:
    Transfer(std::shared_ptr<LoopCore> core, const CurlApi& api, std::string url, EasyHandle easy,
             Slist headers);
    ~Transfer();

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_.get(); }
    const std::string& url() const { return url_; }

    // Where a waiting coroutine resumes: on the pool, or on the thread driving the loop (the I/O
    // thread, or a caller in http::block_on), which saves a hop between threads for a short step
    // (see Client::get and Response::read_all).
    enum class ResumeOn { pool, driver };

    // What the final response's head carried.
    struct Head {
        long status = 0;
        // The URL that answered; empty when it is the one asked for.
        std::string redirected_url;
        // Its header lines as received (see find_header), split only when a field is asked for.
        std::string header_lines;
    };

    // Awaitable: hands the transfer to the loop and completes on the I/O thread when the final
    // response's head has arrived or the transfer has failed.
    class HeadAwaiter {
      public:
        explicit HeadAwaiter(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiting);
        base::Result<Head> await_resume() const { return transfer_->take_head(); }

      private:
        std::shared_ptr<Transfer> transfer_;
    };
    HeadAwaiter start() { return HeadAwaiter{shared_from_this()}; }

    // Sends the body to `sink` from now on, bytes that came before it first.
    void write_to(std::shared_ptr<BodySink> sink);

    // Awaitable: completes when the sink has taken `at_least` bytes or the transfer has ended.
    class WrittenAwaiter {
      public:
        WrittenAwaiter(Transfer& transfer, std::uint64_t at_least, ResumeOn resume_on)
            : transfer_(transfer), at_least_(at_least), resume_on_(resume_on) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiting) const;
        base::Result<BodyWritten> await_resume() const { return transfer_.written(); }

      private:
        Transfer& transfer_;
        std::uint64_t at_least_;
        ResumeOn resume_on_;
    };
    WrittenAwaiter written_at_least(std::uint64_t at_least, ResumeOn resume_on) {
        return WrittenAwaiter{*this, at_least, resume_on};
    }

    bool finished() const;
    // Stops the transfer on behalf of a reader that went away.
    void abandon();

    // I/O thread: libcurl's callbacks and the end of the transfer.
    std::size_t on_header_line(const char* data, std::size_t size);
    std::size_t on_body(const char* data, std::size_t size);
    void on_done(CURLcode code);

  private:
    // The head, handed over once to the coroutine that awaited it.
    base::Result<Head> take_head();
    base::Result<BodyWritten> written() const;
    // With the mutex held: hands `bytes` to the sink; false when the sink refused them.
    bool write_to_sink(std::span<const std::uint8_t> bytes);
    void end_of_head_block();
    void mark_head_final();
    void wake_waiter();

    std::shared_ptr<LoopCore> core_;
    const CurlApi& api_;
    const std::string url_;
    // Header lines of the response head being received; I/O thread only.
    std::string block_;
    Slist request_headers_;
    EasyHandle easy_;

    mutable std::mutex mutex_;
    std::coroutine_handle<> waiter_;
    ResumeOn waiter_resumes_on_ = ResumeOn::pool;
    bool head_final_ = false;
    Head head_;
    // Body bytes that came before the reader chose its sink: with a small response, the whole
    // body arrives with the head, before its reader has looked at it. They go to the sink first.
    std::vector<std::uint8_t> before_sink_;
    // The body bytes the sink has taken, and how many the waiter waits for.
    std::shared_ptr<BodySink> sink_;
    std::uint64_t sink_written_ = 0;
    std::uint64_t wake_at_ = 0;
    bool finished_ = false;
    std::optional<base::Error> error_;
};

}  // namespace ventarol::http::detail
