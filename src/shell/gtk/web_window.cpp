#include "shell/gtk/web_window.hpp"

#include <optional>
#include <string>
#include <utility>

#include "shell/download_rules.hpp"
#include "shell/engine_options.hpp"
#include "shell/gtk/bridge_channel.hpp"
#include "shell/gtk/download_report.hpp"
#include "shell/gtk/shown_document.hpp"
#include "shell/gtk/spell_check.hpp"
#include "shell/gtk/window_background.hpp"
#include "shell/local_content.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kNoUserAgentText = "the engine reports no user agent";

constexpr std::string_view kPdfMimeType = "application/pdf";
constexpr std::string_view kPdfText = "Documento PDF: ";
constexpr std::string_view kPdfBack = "_Voltar";
constexpr std::string_view kPdfSave = "_Salvar";
constexpr std::string_view kNoticeSeen = "_Entendi";

// The response of the view's top document, when it has one.
WebKitURIResponse* top_response(WebKitWebView* view) {
    // Both pointers are borrowed from WebKit, so callers must not free them. A view that has
    // loaded nothing yet may have no main resource, and a resource may have no response yet; both
    // cases give null.
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    return resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
}

// GDK takes each channel as a fraction from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2.
// Dividing by 255.0 rather than 255 keeps the division from being an integer one, which would give
// 0 for 51.
GdkRGBA to_gdk(Rgba colour) {
    return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                   colour.alpha / 255.0};
}

void set_icon(GtkWindow* window, const settings::WindowIcon& icon) {
    // g_bytes_new copies the pixels, so the icon's buffer need not outlive this call.
    const GBytesPtr pixels{g_bytes_new(icon.rgba.data(), icon.rgba.size())};
    // The pixels are RGBA with 8 bits a channel and no padding between rows: an icon 32 pixels
    // wide has rows of 32 * 4 = 128 bytes. The buffer must hold width * 4 * height bytes, as
    // GdkPixbuf reads by these sizes and not by the buffer's length.
    const GObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new_from_bytes(
        pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4))};
    gtk_window_set_icon(window, pixbuf.get());
}

// Options only switch features off here; where an option leaves a feature on, WebKit's default
// stands. Missing engine arguments count as an empty text. A popup does not come through here,
// since it shares the settings of its related view.
GObjectPtr<WebKitSettings> engine_settings(const WindowSpec& spec) {
    GObjectPtr<WebKitSettings> owned{webkit_settings_new()};
    WebKitSettings* settings = owned.get();
    const auto options = engine_options(spec.engine_arguments.value_or(""));
    if (!options.gpu_compositing) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    if (!options.background_networking) {
        // Deprecated since WebKitGTK 2.48, which prefetches nothing on its own; older engines
        // still honour it.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        webkit_settings_set_enable_dns_prefetching(settings, FALSE);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    return owned;
}

}  // namespace

base::Result<std::string> WebKitEngine::get() {
    // The text belongs to the settings object and may change with the next set(), so a copy is
    // returned.
    const char* agent = webkit_settings_get_user_agent(settings_);
    if (agent == nullptr) {
        return base::fail(kNoUserAgentText);
    }
    return std::string{agent};
}

base::Result<void> WebKitEngine::set(const std::string& user_agent) {
    // The settings object is shared with popups related to this view, so a new user agent holds
    // for them too. An empty text makes WebKit go back to its default one, and the call reports no
    // failure.
    webkit_settings_set_user_agent(settings_, user_agent.c_str());
    return {};
}

// The shared_ptr exists before build() runs, because weak_from_this() gives nothing inside a
// constructor. This is also why the constructor only stores its arguments.
std::shared_ptr<WebWindow> WebWindow::open(WindowSpec spec, WindowServices services) {
    auto window = std::make_shared<WebWindow>(std::move(spec), std::move(services));
    window->build();
    return window;
}

WebWindow::WebWindow(WindowSpec spec, WindowServices services)
    : spec_(std::move(spec)), services_(std::move(services)) {}

// Closing here still runs destroyed(), with its closed event and the on_destroyed callback, unless
// the window went earlier. By now no weak pointer to this object can be locked.
WebWindow::~WebWindow() {
    close();
}

// The order matters: the parts need both the window and the view, and the signals need the content
// manager that make_view creates. With a related view nothing is loaded or shown here.
void WebWindow::build(WebKitWebView* related) {
    make_toplevel();
    make_view(related);
    make_parts();
    connect_signals(related != nullptr);
    if (related == nullptr) {
        webkit_web_view_load_uri(view_, local_url(spec_.page).c_str());
        gtk_widget_show_all(window_);
    }
    // Otherwise WebKit loads the page itself and says when the window may be shown.
}

void WebWindow::make_toplevel() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, spec_.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(spec_.inner_size.width),
                                static_cast<int>(spec_.inner_size.height));
    // Only the minimum size is set in the hints, and the flag tells GTK to ignore the other
    // fields, which are zero.
    if (spec_.min_inner_size) {
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(spec_.min_inner_size->width);
        hints.min_height = static_cast<int>(spec_.min_inner_size->height);
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (spec_.centered) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    if (spec_.background) {
        paint_background(window_, *spec_.background);
    }
    // Two separate absences are tested: there may be no pointer to an icon, and the icon it points
    // to may be empty.
    if (services_.icon != nullptr && *services_.icon) {
        set_icon(window, **services_.icon);
    }
}

void WebWindow::make_view(WebKitWebView* related) {
    // The content manager can be given to a web view only at its construction, so it is made
    // first. The bridge is installed before any load begins, so that the first document can
    // already have it.
    content_manager_.reset(webkit_user_content_manager_new());
    install_bridge(content_manager_.get(), *services_.page_scripts);
    enable_spell_checking_on_first_writing(
        content_manager_.get(),
        related != nullptr ? webkit_web_view_get_context(related) : services_.web_context->get());
    // A popup takes a further reference to the very same settings object, not a copy. WebKit
    // expects the view it gets for a new-window request to be related to the view that asked, and
    // takes the web context from that view.
    settings_ =
        related != nullptr ? g_ref(webkit_web_view_get_settings(related)) : engine_settings(spec_);
    engine_.emplace(settings_.get());
    view_ = related != nullptr
                ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                               "user-content-manager", content_manager_.get(),
                                               "settings", settings_.get(), nullptr))
                : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                               services_.web_context->get(), "user-content-manager",
                                               content_manager_.get(), "settings", settings_.get(),
                                               nullptr));
    // Without this the view would paint its own white over the window's colour until the page
    // draws.
    if (spec_.background) {
        const GdkRGBA colour = to_gdk(*spec_.background);
        webkit_web_view_set_background_color(view_, &colour);
    }
}

// The layout around the view, and the parts that act on the view's signals.
void WebWindow::make_parts() {
    layout_ = std::make_unique<WindowLayout>(view_);
    gtk_container_add(GTK_CONTAINER(window_), layout_->root());
    permission_questions_ = std::make_unique<PermissionQuestions>(
        *layout_, run_,
        [this](WebKitPermissionRequest* request) { decisions_->permission(request); });
    decisions_ = std::make_unique<NavigationDecisions>(
        GTK_WINDOW(window_), view_,
        WebRules{.top_frame = services_.web_context->top_frame_rule(),
                 .downloads_from = spec_.downloads_from},
        spec_.on_refused_navigation, page_, run_,
        DecisionHooks{
            .open_window = [this](WebKitNavigationAction*) { return open_popup()->view_; },
            .open_window_at =
                [this](const std::string& uri) {
                    const auto popup = open_popup();
                    webkit_web_view_load_uri(popup->view_, uri.c_str());
                    gtk_widget_show_all(popup->window_);
                },
            .expect_top_frame_download = [this] { downloads_->expect_top_frame_download(); },
            .ask_permission =
                [this](WebKitPermissionRequest* request, std::vector<PermissionKind> kinds,
                       std::string host) {
                    permission_questions_->ask(request, std::move(kinds), std::move(host));
                },
        });
    crash_recovery_ =
        std::make_unique<CrashRecovery>(view_, *layout_,
                                        CrashHooks{.page = [this] { return page_.document; },
                                                   .page_lost = [this] { page_lost(); }});
    certificates_ = std::make_unique<ClientCertificates>(
        GTK_WINDOW(window_), view_, services_.web_context->top_frame_rule().site_host,
        local_url(spec_.page), services_.certificate_choices);
    actions_ = std::make_unique<BrowserActions>(GTK_WINDOW(window_), view_, *layout_,
                                                [this] { return page_.showing_pdf; });
    notifications_ = std::make_unique<DesktopNotifications>();
    focus_chain_ = std::make_unique<FocusChain>(GTK_WINDOW(window_), view_);
    downloads_.emplace(
        *services_.web_context, view_, *layout_,
        [this](const char* uri, bool top_frame_response) {
            return accepts_download(uri, top_frame_response);
        },
        [this] { return downloads_adopter(); });
    file_chooser_ = std::make_unique<FileChooser>(GTK_WINDOW(window_), view_);
    const auto& rule = services_.web_context->top_frame_rule();
    file_drops_ = std::make_unique<FileDrops>(view_, *layout_, rule);
    image_paste_ = std::make_unique<ImagePaste>(view_, content_manager_.get(), rule);
}

void WebWindow::connect_signals(bool popup) {
    // The handler runs after GTK's own, since the GdkWindow it paints does not exist before that.
    // It is connected only when a background is set, because on_realize reads the colour without
    // testing for one.
    if (spec_.background) {
        signals_.connect(window_, "realize", G_CALLBACK(on_realize), this, G_CONNECT_AFTER);
    }
    signals_.connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
    signals_.connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
    signals_.connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    signals_.connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    // The page agreed to close (webkit_web_view_try_close), or closes itself (a popup's
    // window.close()).
    signals_.connect(view_, "close", G_CALLBACK(on_close_request), this);
    signals_.connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
    signals_.connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    signals_.connect(content_manager_.get(), kMessageSignal, G_CALLBACK(on_message), this);
    signals_.connect(view_, "show-notification", G_CALLBACK(on_show_notification), this);
    if (popup) {
        signals_.connect(view_, "ready-to-show", G_CALLBACK(on_ready_to_show), this);
        signals_.connect(view_, "notify::title", G_CALLBACK(on_title), this);
    }
}

// Once the window is destroyed there is no engine, and fn is then not called at all; the caller
// gets no sign of it.
void WebWindow::with_engine(const std::function<void(Engine&)>& fn) {
    if (engine_) {
        fn(*engine_);
    }
}

// A listener that comes after the window's end is dropped: no event would reach it, and if it held
// this window's handle it would bring back the cycle that destroyed() breaks.
void WebWindow::add_event_listener(WindowEventListener listener) {
    if (window_ != nullptr) {
        listeners_.push_back(std::move(listener));
    }
}

// Closes at once, asking neither the user nor the page. GTK emits destroy within this call, so
// destroyed() has run and window_ is null on return, and a second call does nothing.
void WebWindow::close() {
    if (window_ != nullptr) {
        gtk_widget_destroy(window_);
    }
}

void WebWindow::show_notice(const std::string& text) {
    if (layout_) {
        layout_->notice(text, std::string{kNoticeSeen}, [] {});
    }
}

gboolean WebWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    if (webkit_script_dialog_get_dialog_type(dialog) !=
        WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        return FALSE;  // the engine's own dialogs for alert, confirm and prompt
    }
    static_cast<WebWindow*>(self)->ask_before_leaving(dialog);
    // TRUE keeps WebKit from showing its own dialog as well.
    return TRUE;
}

void WebWindow::stop_loading() {
    if (view_ != nullptr) {
        webkit_web_view_stop_loading(view_);
    }
    for (const auto& popup : popups_) {
        popup->stop_loading();
    }
}

void WebWindow::emit(WindowEvent event) {
    // A listener may add listeners; it sees this event's list only.
    const auto listeners = listeners_;
    for (const auto& listener : listeners) {
        listener(event);
    }
}

// Runs inside the toplevel's destroy signal, before GTK destroys the widgets in it: the parts
// and their handlers go first.
void WebWindow::destroyed() {
    leaving_ = true;
    emit(WindowEvent::closed);
    // Listeners may hold this window's handle; dropping them breaks that cycle.
    listeners_.clear();
    for (const auto& popup : std::vector{popups_}) {
        popup->close();
    }
    popup_gone();
    question_.reset();
    file_chooser_.reset();
    file_drops_.reset();
    image_paste_.reset();
    permission_questions_.reset();
    downloads_.reset();
    notifications_.reset();
    focus_chain_.reset();
    actions_.reset();
    certificates_.reset();
    crash_recovery_.reset();
    decisions_.reset();
    layout_.reset();
    signals_.disconnect_all();
    engine_.reset();
    settings_.reset();
    content_manager_.reset();
    view_ = nullptr;
    window_ = nullptr;
    if (services_.on_destroyed) {
        services_.on_destroyed(spec_.label);
    }
}

// The engine does not say which frame started a download: it is the top frame's when its
// response became one (top_frame_response), else the page's own when its address has the top
// page's origin, which a frame from another host cannot give it, or, for a data: address, when
// the extension reported a frame of that origin activating a link to it.
WindowDownloads::Verdict WebWindow::accepts_download(const char* uri, bool top_frame_response) {
    const std::string_view address = uri;
    // A data: file is saved under the name of the reported link: a frame that saves the same
    // bytes through a link of its own does not name them.
    std::optional<DownloadReport> report;
    if (!top_frame_response && address.starts_with("data:")) {
        report = page_.download_reports.take(address_digest(address), address.size());
    }
    const WebRequest request{
        .address = address,
        .signal = WebSignal::download_started,
        .top_frame = top_frame_response,
        .page = page_.document,
        .showing_pdf = page_.showing_pdf,
        .requester = report ? report->requester : Requester::unknown,
    };
    if (decide(request, decisions_->rules()).answer != WebAnswer::keep_download) {
        return {};
    }
    // The viewer's own save names its copy "document.pdf": it is the PDF the window shows.
    if (is_pdf_viewer_blob(address)) {
        return {.keep = true, .name = page_.pdf_name};
    }
    return {.keep = true, .name = report ? std::move(report->name) : std::string{}};
}

WindowDownloads* WebWindow::downloads_adopter() {
    auto opener = opener_.lock();
    if (!opener) {
        opener = main_.lock();
    }
    if (shown_a_page() || !opener || !opener->downloads_) {
        return nullptr;
    }
    services_.main_thread->post([weak = weak_from_this()] {
        if (auto empty = weak.lock(); empty && !empty->shown_a_page()) {
            empty->close();
        }
    });
    return &*opener->downloads_;
}

void WebWindow::on_realize(GtkWidget* widget, gpointer self) {
    // X paints a fresh window with its own background before GTK's first frame; without this
    // that first frame is black.
    const GdkRGBA colour = to_gdk(*static_cast<WebWindow*>(self)->spec_.background);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(widget), &colour);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<WebWindow*>(self)->emit(WindowEvent::focus_gained);
    // FALSE lets GTK go on with its own focus handling.
    return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<WebWindow*>(self)->emit(WindowEvent::focus_lost);
    return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
    static_cast<WebWindow*>(self)->destroyed();
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Before this event the view still shows the old document, even though a new load has started.
    if (event == WEBKIT_LOAD_COMMITTED) {
        static_cast<WebWindow*>(self)->committed();
    }
}

// The window posts the notification to the desktop's notification service itself, as plain
// text; when the user activates it there, the page is told (its onclick) and the window comes to
// the front.
gboolean WebWindow::on_show_notification(WebKitWebView*, WebKitNotification* notification,
                                         gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    window.signals_.connect(notification, "clicked", G_CALLBACK(on_notification_clicked), self);
    window.notifications_->show(notification);
    return TRUE;
}

void WebWindow::on_notification_clicked(WebKitNotification*, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    if (window.window_ != nullptr) {
        gtk_window_present(GTK_WINDOW(window.window_));
    }
}

// The one place where the page's state follows a commit of the top frame.
void WebWindow::committed() {
    const char* uri = webkit_web_view_get_uri(view_);
    if (services_.on_page_shown) {
        services_.on_page_shown(*this);
    }
    const bool was_pdf = page_.showing_pdf;
    WebKitURIResponse* response = top_response(view_);
    const char* type = response != nullptr ? webkit_uri_response_get_mime_type(response) : nullptr;
    const bool pdf = type != nullptr && std::string_view{type} == kPdfMimeType;
    const char* suggested =
        response != nullptr ? webkit_uri_response_get_suggested_filename(response) : nullptr;
    std::string address = uri != nullptr ? uri : "";
    std::string name = pdf ? document_name(suggested != nullptr ? suggested : "", address) : "";
    page_.committed(std::move(address), pdf, std::move(name));
    // A question the previous document asked is not this one's.
    permission_questions_->drop_all();
    downloads_->page_changed();
    if (page_.showing_pdf) {
        offer_pdf_actions();
    } else if (was_pdf) {
        layout_->hide_notice();
    }
}

// A PDF fills the window with the engine's viewer, which has no way back of its own: the notice
// bar offers it, and saving the document.
void WebWindow::offer_pdf_actions() {
    std::vector<WindowLayout::NoticeButton> buttons;
    if (webkit_web_view_can_go_back(view_)) {
        buttons.push_back({std::string{kPdfBack}, [this] { webkit_web_view_go_back(view_); }});
    }
    buttons.push_back({std::string{kPdfSave}, [this] { save_pdf(); }});
    layout_->notice(std::string{kPdfText} + page_.pdf_name, std::move(buttons));
}

// "Salvar" writes the engine's copy of the PDF, the one its viewer shows, under the name the
// notice bar shows.
void WebWindow::save_pdf() {
    read_shown_document(view_, [window = weak_from_this(), name = page_.pdf_name](auto bytes) {
        if (const auto shown = window.lock(); shown && shown->downloads_) {
            shown->downloads_->save_copy(name, bytes);
        }
    });
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<WebWindow*>(self)->receive_message(message, reply);
    // TRUE tells WebKit that the reply is taken care of, which may happen after this handler has
    // returned.
    return TRUE;
}

// A relayed bridge call of this window's top page: handed to the application with the address
// the relay read from the calling document.
void WebWindow::receive_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    // A message that is not a string is not converted; it reaches on_call as an empty text. The
    // text is freed when this method returns, so on_call must copy what it wants to keep.
    const GCharPtr text{jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr};
    const char* uri = webkit_web_view_get_uri(view_);
    const CallSite site{spec_.label, spec_.label, uri != nullptr ? uri : ""};
    auto responder =
        std::make_shared<Responder>(reply_responder(reply, message, services_.main_thread));
    services_.on_call(text ? std::string_view{text.get()} : std::string_view{}, site,
                      Responder{[alive = page_alive_, responder](CommandResult result) {
                          // The callback holds the flag that was current when the call came in.
                          // After a crash that flag is false for good, and a late answer is
                          // dropped instead of reaching the page loaded next.
                          if (alive->load()) {
                              responder->respond(std::move(result));
                          }
                      }});
}

// The old flag is lowered and then replaced, not reused. A call made before the crash reads the
// old flag, now false; a call from the reloaded page gets the new one, which is true. Raising the
// old flag again would let the stale answers through. It is atomic because an answer may be given
// on another thread.
void WebWindow::page_lost() {
    page_alive_->store(false);
    page_alive_ = std::make_shared<std::atomic<bool>>(true);
}

}  // namespace ventarol::shell::gtk
