/*
 * Updates the record of the top document: a commit starts it anew, while a subframe's document can
 * only set foreign_frames, never clear it.
 */
#include "shell/page_state.hpp"

#include <utility>

#include "base/url.hpp"
#include "shell/download_rules.hpp"

namespace ventarol::shell {

namespace {

std::string_view without_fragment(std::string_view address) {
    return address.substr(0, address.find('#'));
}

}  // namespace

void PageState::frame_document(std::string_view address) {
    const auto frame = base::Url::parse(address);
    const auto top = base::Url::parse(document);
    // An address that does not parse, on either side, counts as foreign.
    if (!frame || !top || !same_origin_download(*frame, *top)) {
        foreign_frames = true;
    }
}

void PageState::committed(std::string address, bool pdf, std::string name) {
    // Without its response the document was restored: it keeps what it may hold.
    const bool restored =
        arriving_.empty() || without_fragment(arriving_) != without_fragment(address);
    // One response vouches for one commit; a later commit without its own counts as restored.
    arriving_.clear();
    document = std::move(address);
    foreign_frames = restored;
    user_acted = restored;
    showing_pdf = pdf;
    pdf_name = pdf ? std::move(name) : std::string{};
    calls.clear();
    download_reports.clear();
}

}  // namespace ventarol::shell
