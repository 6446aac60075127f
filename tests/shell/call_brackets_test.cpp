/*
 * Replays short sequences of reports and requests against a CallBrackets and checks whom each
 * request is attributed to. Calls open with begin and close with end, and may nest; take
 * attributes a request to an open call of the same kind and uses that call up, while clear forgets
 * them all. A frame's call is judged by comparing its origin with the address of the top document.
 * The order of the steps is therefore what each case tests.
 */
#include "shell/call_brackets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ventarol::shell {
namespace {

// A full address with a path, while calls report bare origins: a frame counts as same_origin by
// scheme, host and port, not by equal text.
constexpr std::string_view kTop = "https://app.ventarol.com.br/entrar";

// One report or request, in the order the window receives them.
struct Step {
    // The operation decides which other fields are read: begin uses kind, main_frame and origin,
    // end only kind, request kind and expected, and commit none.
    enum Op { begin, end, commit, request } op;
    CallKind kind = CallKind::clipboard;
    bool main_frame = false;
    std::string origin;
    Requester expected = Requester::unknown;  // request: who it is found to be from
};

// The main_frame flag is what yields top_document; a frame reporting this same origin is found to
// be same_origin instead.
Step top_begins(CallKind kind) {
    return {Step::begin, kind, true, "https://app.ventarol.com.br", Requester::unknown};
}
Step frame_begins(CallKind kind, std::string origin) {
    return {Step::begin, kind, false, std::move(origin), Requester::unknown};
}
// An end carries no frame or origin, so the kind alone has to pick the call it closes.
Step ends(CallKind kind) {
    return {Step::end, kind, false, "", Requester::unknown};
}
const Step kCommit{Step::commit, CallKind::clipboard, false, "", Requester::unknown};
Step asks(CallKind kind, Requester expected) {
    return {Step::request, kind, false, "", expected};
}

// An answered call stays open until its end and hides the calls of its kind around it. With a
// frame's clipboard call inside the top's, the first request gives other_origin and the second
// unknown, not top_document. In the print case the frame's call ends before the second request, so
// the top's call is innermost again and answers it.
TEST(CallBrackets, ARequestIsTheInnermostOpenCallsOfItsKindOnce) {
    using enum CallKind;
    using enum Requester;
    constexpr auto kOther = "https://outro.example.org";
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"outside any call", {asks(clipboard, unknown)}},
        {"the top document's call", {top_begins(clipboard), asks(clipboard, top_document)}},
        {"a frame of the top document's origin",
         {frame_begins(geolocation, "https://app.ventarol.com.br"),
          asks(geolocation, same_origin)}},
        {"a frame of another host", {frame_begins(dialog, kOther), asks(dialog, other_origin)}},
        {"an opaque origin (sandboxed, data:)",
         {frame_begins(dialog, "null"), asks(dialog, other_origin)}},
        {"the site's host on another port",
         {frame_begins(print, "https://app.ventarol.com.br:8443"), asks(print, other_origin)}},
        {"the site's host over http",
         {frame_begins(clipboard, "http://app.ventarol.com.br"), asks(clipboard, other_origin)}},
        {"a call of another kind", {top_begins(dialog), asks(clipboard, unknown)}},
        {"after the call ended",
         {top_begins(clipboard), ends(clipboard), asks(clipboard, unknown)}},
        {"a second request in one call (the engine's own, later)",
         {top_begins(clipboard), asks(clipboard, top_document), asks(clipboard, unknown)}},
        {"a frame's print() in the top's beforeprint, then the top's",
         {top_begins(print), frame_begins(print, kOther), asks(print, other_origin), ends(print),
          asks(print, top_document)}},
        {"a frame's alert inside the top's print(): each by its kind",
         {top_begins(print), frame_begins(dialog, kOther), asks(print, top_document),
          asks(dialog, other_origin)}},
        {"the inner call answered, the outer not: unknown",
         {top_begins(clipboard), frame_begins(clipboard, kOther), asks(clipboard, other_origin),
          asks(clipboard, unknown)}},
        {"an end closes the innermost call of its kind only",
         {frame_begins(dialog, kOther), top_begins(print), ends(dialog), asks(print, top_document),
          asks(dialog, unknown)}},
        {"forgotten at a commit",
         {top_begins(dialog), kCommit, asks(dialog, unknown), ends(dialog), asks(dialog, unknown)}},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        // A new object for each case, since calls left open by one case would answer the requests
        // of the next.
        CallBrackets calls;
        for (const Step& step : steps) {
            switch (step.op) {
                case Step::begin:
                    calls.begin({step.kind, step.main_frame, step.origin});
                    break;
                case Step::end:
                    calls.end(step.kind);
                    break;
                case Step::commit:
                    // An end may still arrive for a call forgotten here; the last case sends one
                    // and expects it to change nothing.
                    calls.clear();
                    break;
                case Step::request:
                    // take changes the state, so it runs exactly once per request step: a repeated
                    // look at the same call would give unknown.
                    EXPECT_EQ(calls.take(step.kind, kTop), step.expected);
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace ventarol::shell
