#pragma once

// Who made a request the engine names no frame for, from the web process extension's reports of
// the page calls that can make one (gtk/call_reports.hpp). The extension brackets each call: it
// begins (with the calling frame and its document's origin), the engine's request comes if the
// call makes one, the call ends. Reports and requests reach the window in the order the web
// process sent them, so a request of a kind belongs to the innermost call of that kind still
// open (calls nest: an event a call fires may make another). A call makes at most one request of
// its kind, so a bracket answers one request; a request outside any bracket, or past the one its
// bracket answered (one the engine makes later on its own, a print deferred to the end of a
// load), is nobody's known call: `Requester::unknown`.

#include <string>
#include <string_view>
#include <vector>

#include "shell/call_report.hpp"
#include "shell/web_decision.hpp"

namespace ventarol::shell {

class CallBrackets {
  public:
    void begin(CallReport call);
    // The innermost open call of `kind` ended; nothing when none is open.
    void end(CallKind kind);
    // The top frame committed another document: no call of the last one's is still made.
    void clear() { open_.clear(); }

    // Who made a request of `kind` that arrives now, in a page whose top document is
    // `top_document`; the bracket that answers it answers no other.
    Requester take(CallKind kind, std::string_view top_document);

  private:
    struct Open {
        CallReport call;
        bool answered = false;
    };
    std::vector<Open> open_;  // innermost last
};

}  // namespace ventarol::shell
