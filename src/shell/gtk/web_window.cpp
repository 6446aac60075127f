#include "shell/gtk/web_window.hpp"

#include <string>
#include <utility>

#include "base/url.hpp"
#include "shell/engine_options.hpp"
#include "shell/gtk/bridge_channel.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/navigation_guard.hpp"
#include "shell/local_content.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kNoUserAgentText = "the engine reports no user agent";

GdkRGBA to_gdk(Rgba colour) {
    return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                   colour.alpha / 255.0};
}

// The window's own background, painted by GTK behind the web view.
void paint_background(GtkWidget* window, Rgba colour) {
    const auto css = "window { background-color: rgba(" + std::to_string(colour.red) + ", " +
                     std::to_string(colour.green) + ", " + std::to_string(colour.blue) + ", " +
                     std::to_string(colour.alpha / 255.0) + "); }";
    const GObjectPtr<GtkCssProvider> provider{gtk_css_provider_new()};
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void set_icon(GtkWindow* window, const settings::WindowIcon& icon) {
    GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    const GObjectPtr<GdkPixbuf> pixbuf{
        gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4))};
    g_bytes_unref(pixels);
    gtk_window_set_icon(window, pixbuf.get());
}

WebKitSettings* engine_settings(const WindowSpec& spec) {
    WebKitSettings* settings = webkit_settings_new();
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
    return settings;
}

}  // namespace

base::Result<std::string> WebKitEngine::get() {
    const char* agent = webkit_settings_get_user_agent(settings_);
    if (agent == nullptr) {
        return base::fail(kNoUserAgentText);
    }
    return std::string{agent};
}

base::Result<void> WebKitEngine::set(const std::string& user_agent) {
    webkit_settings_set_user_agent(settings_, user_agent.c_str());
    return {};
}

std::shared_ptr<WebWindow> WebWindow::open(WindowSpec spec, WindowServices services) {
    auto window = std::make_shared<WebWindow>(std::move(spec), std::move(services));
    window->build();
    return window;
}

WebWindow::WebWindow(WindowSpec spec, WindowServices services)
    : spec_(std::move(spec)), services_(std::move(services)) {}

WebWindow::~WebWindow() {
    close();
}

void WebWindow::build(WebKitWebView* related) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, spec_.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(spec_.inner_size.width),
                                static_cast<int>(spec_.inner_size.height));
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
        g_signal_connect_after(window_, "realize", G_CALLBACK(on_realize), this);
    }
    if (services_.icon != nullptr && *services_.icon) {
        set_icon(window, **services_.icon);
    }

    content_manager_ = webkit_user_content_manager_new();
    install_bridge(content_manager_, *services_.page_scripts);
    settings_ = related != nullptr
                    ? WEBKIT_SETTINGS(g_object_ref(webkit_web_view_get_settings(related)))
                    : engine_settings(spec_);
    engine_.emplace(settings_);
    view_ = related != nullptr
                ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                               "user-content-manager", content_manager_, "settings",
                                               settings_, nullptr))
                : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                               services_.web_context->get(), "user-content-manager",
                                               content_manager_, "settings", settings_, nullptr));
    if (spec_.background) {
        const GdkRGBA colour = to_gdk(*spec_.background);
        webkit_web_view_set_background_color(view_, &colour);
    }
    roads_.emplace(
        window, view_, *services_.web_context,
        RoadHooks{
            .on_navigation = spec_.on_navigation,
            .downloads_from = spec_.downloads_from,
            .open_window = [this](WebKitNavigationAction*) { return open_popup()->view_; },
            .open_window_at =
                [this](const std::string& uri) {
                    const auto popup = open_popup();
                    webkit_web_view_load_uri(popup->view_, uri.c_str());
                    gtk_widget_show_all(popup->window_);
                },
            .page_lost = [this] { page_lost(); },
        });
    gtk_container_add(GTK_CONTAINER(window_), roads_->root());

    g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(content_manager_, kMessageSignal, G_CALLBACK(on_message), this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);

    if (related != nullptr) {
        // WebKit loads the page itself and says when the window may be shown.
        g_signal_connect(view_, "ready-to-show", G_CALLBACK(on_ready_to_show), this);
        g_signal_connect(view_, "close", G_CALLBACK(on_close_request), this);
        g_signal_connect(view_, "notify::title", G_CALLBACK(on_title), this);
        return;
    }
    webkit_web_view_load_uri(view_, local_url(spec_.page).c_str());
    gtk_widget_show_all(window_);
}

void WebWindow::with_engine(const std::function<void(Engine&)>& fn) {
    if (engine_) {
        fn(*engine_);
    }
}

void WebWindow::add_event_listener(WindowEventListener listener) {
    if (window_ != nullptr) {
        listeners_.push_back(std::move(listener));
    }
}

void WebWindow::close() {
    if (window_ != nullptr) {
        gtk_widget_destroy(window_);
    }
}

void WebWindow::stop_loading() {
    if (view_ != nullptr) {
        webkit_web_view_stop_loading(view_);
    }
}

void WebWindow::emit(WindowEvent event) {
    // A listener may add listeners; it sees this event's list only.
    const auto listeners = listeners_;
    for (const auto& listener : listeners) {
        listener(event);
    }
}

void WebWindow::destroyed() {
    emit(WindowEvent::closed);
    // Listeners may hold this window's handle; dropping them breaks that cycle.
    listeners_.clear();
    for (const auto& popup : std::vector{popups_}) {
        popup->close();
    }
    roads_.reset();
    g_signal_handlers_disconnect_by_data(content_manager_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    engine_.reset();
    g_object_unref(settings_);
    g_object_unref(content_manager_);
    settings_ = nullptr;
    content_manager_ = nullptr;
    view_ = nullptr;
    window_ = nullptr;
    if (services_.on_destroyed) {
        services_.on_destroyed(spec_.label);
    }
}

void WebWindow::on_realize(GtkWidget* widget, gpointer self) {
    // X paints a new window with its own background before GTK's first frame; without this
    // that first frame is black.
    const GdkRGBA colour = to_gdk(*static_cast<WebWindow*>(self)->spec_.background);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(widget), &colour);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<WebWindow*>(self)->emit(WindowEvent::focus_gained);
    return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<WebWindow*>(self)->emit(WindowEvent::focus_lost);
    return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
    static_cast<WebWindow*>(self)->destroyed();
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    return window.decide_navigation(decision, type) || window.roads_->decide(decision, type)
               ? TRUE
               : FALSE;
}

// Every navigation of every frame comes here before its request; which frame it is for is known
// only in the web process, so a refused address goes to the page's extension, which stops the
// request if it is the top frame's (navigation_guard.hpp). A main-frame answer for a refused
// address (which the extension would have stopped) is dropped as well.
bool WebWindow::decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (!spec_.on_navigation) {
        return false;  // the engine's default
    }
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            guard_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            return false;  // followed, unless the extension stops it for the top frame
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            return decide_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        default:
            return false;
    }
}

void WebWindow::guard_navigation(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || allowed(uri)) {
        return;
    }
    refused_.add(uri);
    webkit_web_view_send_message_to_page(
        view_, webkit_user_message_new(kRefusedAddress, g_variant_new_string(uri)), nullptr,
        nullptr, nullptr);
}

bool WebWindow::decide_main_resource(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
        return false;
    }
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    if (uri == nullptr || allowed(uri)) {
        return false;
    }
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    refused_.take(uri);
    hand_out(uri);
    return true;
}

// An address that does not parse is followed without asking.
bool WebWindow::allowed(const char* uri) const {
    const auto target = base::Url::parse(uri);
    return !target || spec_.on_navigation.allows(*target);
}

void WebWindow::hand_out(const std::string& uri) {
    if (spec_.on_navigation.refused) {
        spec_.on_navigation.refused(*base::Url::parse(uri));
    }
}

// The extension stopped the top frame's request for an address refused here: handed out once.
// Only an address this window refused is taken from the web process.
gboolean WebWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    if (std::string_view{webkit_user_message_get_name(message)} != kStoppedAddress) {
        return FALSE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
        const std::string uri = g_variant_get_string(parameters, nullptr);
        if (window.refused_.take(uri)) {
            window.hand_out(uri);
        }
    }
    return TRUE;
}

gboolean WebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                   gpointer) {
    // A refused navigation keeps the current page in place of an error page.
    const bool stopped = uri != nullptr && std::string_view{uri}.starts_with(kStoppedUri);
    return stopped || g_error_matches(error, WEBKIT_POLICY_ERROR,
                                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
               ? TRUE
               : FALSE;
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<WebWindow*>(self)->receive_message(message, reply);
    return TRUE;
}

void WebWindow::receive_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    const GCharPtr text{jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr};
    const char* uri = webkit_web_view_get_uri(view_);
    const CallSite site{spec_.label, spec_.label, uri != nullptr ? uri : ""};
    auto responder =
        std::make_shared<Responder>(reply_responder(reply, message, services_.main_thread));
    services_.on_call(text ? std::string_view{text.get()} : std::string_view{}, site,
                      Responder{[alive = page_alive_, responder](CommandResult result) {
                          if (alive->load()) {
                              responder->respond(std::move(result));
                          }
                      }});
}

void WebWindow::page_lost() {
    page_alive_->store(false);
    page_alive_ = std::make_shared<std::atomic<bool>>(true);
}

}  // namespace ventarol::shell::gtk
