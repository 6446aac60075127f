/*
 * Runs a Python server as a child process for a test and exchanges files with it in a temporary
 * folder. Construction writes the routes, starts the child and blocks until it prints one line of
 * JSON naming its ports and CA file, from which port() and url() answer. After that set_routes()
 * replaces routes.json, while log(), requests() and wait_for() read requests.jsonl afresh on each
 * call. Destruction ends the child before removing the folder.
 */
#include "test_support/test_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ventarol::test_support {

namespace {

constexpr const char* kScript = VENTAROL_SOURCE_DIR "/tests/support/https_server.py";
constexpr int kStartMillis = 60'000;

// mkdtemp() replaces the X's inside pattern, so the returned string is the name of the folder
// really made. An empty TMPDIR counts as unset.
std::string make_temp_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ventarol-test-server-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder for the test server");
    }
    return pattern;
}

void write_file_atomically(const std::string& path, const std::string& text) {
    // The text is built under another name in the same folder and then renamed over path, so a
    // reader opening path finds the old text or the new one, not a mixture.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    std::filesystem::rename(temporary, path);
}

// Reads one line from `fd`, giving up after `millis`.
std::string read_line(int fd, int millis) {
    std::string line;
    // The deadline covers the whole line: each poll gets only the time left, so a slow trickle of
    // bytes cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            return line;
        }
        char c = 0;
        // End of file ends the line just as a newline does, so the caller may get partial or empty
        // text and has to check it.
        if (read(fd, &c, 1) != 1 || c == '\n') {
            return line;
        }
        line += c;
    }
}

}  // namespace

TestServer::TestServer(const nlohmann::json& routes, std::vector<std::string> extra_names)
    : dir_(make_temp_dir()) {
    set_routes(routes);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 makes on its
    // standard output does not carry the flag and survives.
    if (pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for the test server");
    }
    std::vector<std::string> args{"python3", kScript, "--dir", dir_};
    for (auto& name : extra_names) {
        args.push_back("--san");
        args.push_back(std::move(name));
    }
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string errors = dir_ + "/server.err";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own write end, a child that died early would bring no end of file
    // and read_line() would wait out its full limit.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start python3 for the test server");
    }
    const std::string line = read_line(out[0], kStartMillis);
    close(out[0]);

    // Without exceptions, a timeout's empty line parses to a discarded value and ends in the error
    // below, which points to the child's error output.
    const auto ready = nlohmann::json::parse(line, nullptr, false);
    if (ready.is_discarded() || !ready.contains("ports")) {
        throw std::runtime_error("the test server did not start; see " + errors);
    }
    ca_file_ = ready.at("ca_file").get<std::string>();
    for (const auto& [name, number] : ready.at("ports").items()) {
        ports_[name] = number.get<int>();
    }
}

TestServer::~TestServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waiting reaps the child and makes sure it no longer writes into the folder about to be
        // removed.
        waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

int TestServer::port(std::string_view listener) const {
    const auto found = ports_.find(listener);
    if (found == ports_.end()) {
        throw std::runtime_error("no listener " + std::string(listener));
    }
    return found->second;
}

// Only the listener named "http" gets the plain scheme. An unknown listener throws from port().
std::string TestServer::url(std::string_view path, std::string_view listener) const {
    const std::string scheme = listener == "http" ? "http" : "https";
    return scheme + "://127.0.0.1:" + std::to_string(port(listener)) + std::string(path);
}

void TestServer::set_routes(const nlohmann::json& routes) const {
    write_file_atomically(dir_ + "/routes.json", routes.dump());
}

std::vector<nlohmann::json> TestServer::log() const {
    std::vector<nlohmann::json> entries;
    // Until the file exists the stream fails to open, the loop does not run and the result is
    // empty.
    std::ifstream in(dir_ + "/requests.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_discarded()) {  // a line still being written
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::vector<nlohmann::json> TestServer::requests() const {
    auto entries = log();
    std::erase_if(entries, [](const auto& e) { return e.value("event", "") != "request"; });
    return entries;
}

bool TestServer::wait_for(const std::function<bool(const nlohmann::json&)>& match,
                          std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The log is read before the clock is checked, so even a zero limit looks once. Entries of
        // every event kind are offered to match, and one logged before the call counts too.
        const auto entries = log();
        if (std::ranges::any_of(entries, match)) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Compares names without regard to case. When a header is repeated the last value wins, and a
// missing one gives an empty string.
std::string TestServer::header(const nlohmann::json& request, std::string_view name) {
    const auto same = [name](const std::string& other) {
        return std::ranges::equal(other, name, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    };
    std::string value;
    for (const auto& field : request.value("headers", nlohmann::json::array())) {
        if (same(field.at(0).get<std::string>())) {
            value = field.at(1).get<std::string>();
        }
    }
    return value;
}

}  // namespace ventarol::test_support
