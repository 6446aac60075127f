#pragma once

// Percent-encoding and -decoding for the URL parser
// (https://url.spec.whatwg.org/#percent-encoded-bytes).

#include <string>
#include <string_view>

namespace ventarol::base {

// The standard's percent-encode sets. Each byte of a UTF-8 sequence is encoded on its own,
// which gives the same result as UTF-8 percent-encoding the code point.
enum class PercentEncodeSet {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
    component,
    // Not one of the standard's sets: the C0 control set and '+', for a value placed into a
    // URL's text where a '+' would otherwise read as a space.
    c0_control_and_plus,
};

bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set);

// Appends `bytes` to `out`, writing each byte of `set` as "%XX" (upper-case hex).
void percent_encode_append(std::string& out, std::string_view bytes, PercentEncodeSet set);

// Replaces every "%XX" with the byte it names; other bytes, including a '%' that is not
// followed by two hex digits, are kept.
std::string percent_decode(std::string_view input);

}  // namespace ventarol::base
