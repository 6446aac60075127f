/*
 * Sorts a frame by the same origin comparison that downloads use; for the main frame neither
 * address is read, so even unparsable ones give top_document.
 */
#include "shell/requester.hpp"

#include "base/url.hpp"
#include "shell/download_rules.hpp"

namespace ventarol::shell {

Requester requester_of(bool main_frame, std::string_view origin, std::string_view top_document) {
    if (main_frame) {
        return Requester::top_document;
    }
    const auto from = base::Url::parse(origin);
    const auto top = base::Url::parse(top_document);
    return from && top && same_origin_download(*from, *top) ? Requester::same_origin
                                                            : Requester::other_origin;
}

}  // namespace ventarol::shell
