// A cpp-httplib server on 127.0.0.1 for tests: started on a free port, stopped on destruction. With Tls::On it
// serves https with the test certificate next to this file (self-signed for 127.0.0.1; kTestCaFile trusts it).
// Handlers that wait (slow answers) poll Stopping() so that shutdown never hangs on them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <httplib.h>

#include "tests/bounded_wait.h"

namespace testing_support {

inline constexpr const char* kTestCaFile = DOLLHOUSE_SOURCE_DIR "/tests/services/http/test_cert.pem";
inline constexpr const char* kTestKeyFile = DOLLHOUSE_SOURCE_DIR "/tests/services/http/test_key.pem";

class TestServer {
public:
    enum class Tls { Off, On };
    explicit TestServer(Tls tls = Tls::Off)
        : server_(tls == Tls::On ? std::unique_ptr<httplib::Server>(new httplib::SSLServer(kTestCaFile, kTestKeyFile))
                                 : std::make_unique<httplib::Server>()),
          scheme_(tls == Tls::On ? "https" : "http") {}
    ~TestServer() { Stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    httplib::Server& Http() { return *server_; }

    // Call after the routes are set.
    void Start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Bounded: a server that never comes up fails the test that asked for it.
        if (!testwait::WaitUntil([this] { return server_->is_running(); }))
            throw std::runtime_error("test server did not start");
    }

    void Stop() {
        stopping_.store(true);
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    // Sleeps up to `ms`, returning early once the server is stopping.
    void Nap(int ms) const {
        for (int i = 0; i < ms / 5 && !stopping_.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};

} // namespace testing_support
