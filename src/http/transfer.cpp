#include "http/transfer.hpp"

#include <string_view>
#include <utility>

#include "http/client.hpp"
#include "http/failure.hpp"
#include "http/headers.hpp"
#include "http/loop_core.hpp"

namespace ventarol::http::detail {

namespace {

// libcurl follows a 3xx answer that names a Location (304 Not Modified aside), so such a head
// is not the final one: another head follows, or the transfer fails on the redirect.
bool is_followed_redirect(long status, std::string_view header_lines) {
    return status >= 300 && status < 400 && status != 304 &&
           find_header(header_lines, "Location").has_value();
}

}  // namespace

Transfer::Transfer(std::shared_ptr<LoopCore> core, const CurlApi& api, std::string url,
                   EasyHandle easy, Slist headers)
    : core_(std::move(core)),
      api_(api),
      url_(std::move(url)),
      request_headers_(std::move(headers)),
      easy_(std::move(easy)) {}

// The handle goes back to the loop for another transfer. The request headers it points to are
// freed only after it has been reset.
Transfer::~Transfer() {
    if (easy_) {
        core_->give_back(std::move(easy_));
    }
}

bool Transfer::HeadAwaiter::await_suspend(std::coroutine_handle<> waiting) {
    auto transfer = transfer_;  // this awaiter may be gone once the loop has the transfer
    {
        std::lock_guard lock(transfer->mutex_);
        transfer->waiter_ = waiting;
        transfer->waiter_resumes_on_ = ResumeOn::driver;
    }
    if (transfer->core_->start(transfer)) {
        return true;
    }
    std::lock_guard lock(transfer->mutex_);
    transfer->waiter_ = {};
    transfer->finished_ = true;
    transfer->error_ = base::Error{with_url(kSendError, transfer->url_)};
    return false;
}

bool Transfer::WrittenAwaiter::await_suspend(std::coroutine_handle<> waiting) const {
    std::lock_guard lock(transfer_.mutex_);
    if (transfer_.finished_ || transfer_.sink_written_ >= at_least_) {
        return false;
    }
    transfer_.wake_at_ = at_least_;
    transfer_.waiter_ = waiting;
    transfer_.waiter_resumes_on_ = resume_on_;
    return true;
}

base::Result<Transfer::Head> Transfer::take_head() {
    std::lock_guard lock(mutex_);
    if (!head_final_) {
        return std::unexpected(error_.value_or(base::Error{with_url(kSendError, url_)}));
    }
    return std::move(head_);
}

// A refusal of the bytes that came first sticks as the transfer's error: the next piece is
// refused too, and the end of the transfer reports it.
void Transfer::write_to(std::shared_ptr<BodySink> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    if (!before_sink_.empty() && !error_) {
        write_to_sink(before_sink_);
    }
    before_sink_ = {};
}

// A transfer that failed ends with its error; bytes taken count only when it went on or ended
// well.
base::Result<BodyWritten> Transfer::written() const {
    std::lock_guard lock(mutex_);
    if (finished_ && error_) {
        return std::unexpected(*error_);
    }
    return BodyWritten{.bytes = sink_written_, .complete = finished_};
}

bool Transfer::write_to_sink(std::span<const std::uint8_t> bytes) {
    if (auto taken = sink_->write(bytes); !taken) {
        error_ = std::move(taken.error());
        return false;
    }
    sink_written_ += bytes.size();
    return true;
}

bool Transfer::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void Transfer::abandon() {
    if (!finished()) {
        core_->cancel(shared_from_this());
    }
}

// A head's lines are kept as they come; the blank line that ends it is not.
std::size_t Transfer::on_header_line(const char* data, std::size_t size) {
    const std::string_view line(data, size);
    if (line.starts_with("HTTP/")) {
        block_.clear();
    } else if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        end_of_head_block();
    } else {
        block_ += line;
    }
    return size;
}

void Transfer::end_of_head_block() {
    const long status = api_.get_long<CURLINFO_RESPONSE_CODE>(easy_.get());
    if (status < 200 || is_followed_redirect(status, block_)) {
        return;
    }
    mark_head_final();
}

// Records the head of the final response and wakes whoever waits for it. The I/O thread calls
// it at the end of the head, or at the latest with the first body bytes or the transfer's end.
// The head's fields move over: later header lines of the transfer are trailers, which no reader
// sees.
void Transfer::mark_head_final() {
    {
        std::lock_guard lock(mutex_);
        if (head_final_) {
            return;
        }
    }
    Head head;
    head.status = api_.get_long<CURLINFO_RESPONSE_CODE>(easy_.get());
    const char* effective = api_.get_text<CURLINFO_EFFECTIVE_URL>(easy_.get());
    if (effective != nullptr && effective != url_) {
        head.redirected_url = effective;
    }
    head.header_lines = std::exchange(block_, {});

    std::lock_guard lock(mutex_);
    head_final_ = true;
    head_ = std::move(head);
    wake_waiter();
}

std::size_t Transfer::on_body(const char* data, std::size_t size) {
    bool head_final = false;
    {
        std::lock_guard lock(mutex_);
        head_final = head_final_;
    }
    if (!head_final) {
        mark_head_final();
    }

    std::lock_guard lock(mutex_);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    if (!sink_) {
        before_sink_.insert(before_sink_.end(), bytes, bytes + size);
        return size;
    }
    if (error_ || !write_to_sink({bytes, size})) {
        return CURL_WRITEFUNC_ERROR;
    }
    if (sink_written_ >= wake_at_) {
        wake_waiter();
    }
    return size;
}

void Transfer::on_done(CURLcode code) {
    bool head_final = false;
    {
        std::lock_guard lock(mutex_);
        head_final = head_final_;
    }
    if (code == CURLE_OK && !head_final) {
        mark_head_final();
    }

    std::lock_guard lock(mutex_);
    finished_ = true;
    // A sink's refusal keeps its own text.
    if (code != CURLE_OK && !error_) {
        error_ = base::Error{failure_text(code, head_final_, url_)};
    }
    wake_waiter();
}

// With the mutex held, on the I/O thread.
void Transfer::wake_waiter() {
    if (waiter_) {
        core_->resume_later(std::exchange(waiter_, {}),
                            std::exchange(waiter_resumes_on_, ResumeOn::pool) == ResumeOn::driver);
    }
}

}  // namespace ventarol::http::detail
