#pragma once

// What a window knows of the document its top frame shows, as one value: its address, whether a
// frame of another origin is (or may be) in it, whether it is a PDF and under which name,
// whether the user has acted on it, and what the web-process extension reported of its frames
// (calls under way, links to data: files activated). The window owns it; the GTK backend updates it
// as the engine's signals come (a document's response, a commit, the user's input) and hands it to
// every decision (web_decision.hpp) whole.
//
// It belongs to the document, not to the commit: a document the engine brings back from its
// back/forward cache commits again, but its frames come back without a response, so nothing
// about them can be learned again. Such a document counts as holding frames of other origins and
// as acted on by the user (the frames keep what activation they had).

#include <string>
#include <string_view>
#include <utility>

#include "shell/call_brackets.hpp"
#include "shell/download_reports.hpp"

namespace ventarol::shell {

struct PageState {
    // The committed address of the top document; empty before the first.
    std::string document;
    // A frame of another origin than the document's has shown a document in it.
    bool foreign_frames = false;
    // The document is a PDF shown by the engine's viewer, named `pdf_name`.
    bool showing_pdf = false;
    std::string pdf_name;
    // The user has acted (a button or key press) on this document.
    bool user_acted = false;
    // The page calls its frames have under way, as the extension reports them.
    CallBrackets calls;
    // The links to data: files its frames activated, which no download has used yet.
    DownloadReports download_reports;

    // The top document's response from `address` is to be shown: a commit of that address is a
    // document that arrived afresh.
    void top_document_arriving(std::string address) { arriving_ = std::move(address); }
    // A subframe's document arrived from `address`.
    void frame_document(std::string_view address);
    // The top frame committed the document at `address`.
    void committed(std::string address, bool pdf, std::string name);
    // The user pressed a button or a key in the view.
    void acted() { user_acted = true; }

  private:
    std::string arriving_;
};

}  // namespace ventarol::shell
