#pragma once

// #include "test_support/test_server.hpp" (link ventarol::test_support).
// Starts tests/support/https_server.py for a test: a local HTTP(S) server on 127.0.0.1 with a
// throwaway CA, scripted by a table of routes. See the top of https_server.py for the route
// description, the listeners and the request log.
//
//     ventarol::test_support::TestServer server({{"/latest.json", {{"body", "{}"}}}});
//     options.ca_file = server.ca_file();
//     client.get(url(server.url("/latest.json")), ...);
//     server.requests();  // what the server received

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ventarol::test_support {

class TestServer {
  public:
    // Starts the server (making its certificates) and waits until it listens. Throws
    // std::runtime_error when it cannot start.
    explicit TestServer(const nlohmann::json& routes = nlohmann::json::object(),
                        std::vector<std::string> extra_names = {});
    ~TestServer();

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // "https://127.0.0.1:PORT" + path, for a listener: "https", "http", "wrong_host",
    // "self_signed", "expired" or "silent" (http for "http").
    std::string url(std::string_view path, std::string_view listener = "https") const;
    int port(std::string_view listener = "https") const;
    // The CA bundle that signed the "https", "wrong_host" and "expired" certificates.
    const std::string& ca_file() const { return ca_file_; }
    // The server's own folder (certificates, routes, log); removed with the server.
    const std::string& dir() const { return dir_; }

    // Replaces the routes; the next request sees the new table.
    void set_routes(const nlohmann::json& routes) const;

    // Every log entry so far, in order.
    std::vector<nlohmann::json> log() const;
    // The log's "request" entries.
    std::vector<nlohmann::json> requests() const;
    // Waits until the log holds an entry for which `match` is true; false after `limit`.
    bool wait_for(const std::function<bool(const nlohmann::json&)>& match,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // The value of a request header in a "request" entry (names compared without case), or "".
    static std::string header(const nlohmann::json& request, std::string_view name);

  private:
    std::string dir_;
    std::string ca_file_;
    std::map<std::string, int, std::less<>> ports_;
    pid_t pid_ = -1;
};

}  // namespace ventarol::test_support
