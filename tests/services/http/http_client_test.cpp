/*
 * Sends real requests through HttpGet and HttpClient to a loopback server and checks how each
 * outcome is reported. The fixture gives the server one route per outcome and starts it, and Req()
 * builds a request whose limits sit between the small answers and the oversized ones. Tests then
 * compare status, error code and body. The plain TEST cases use no server: they cover scheme
 * checks, file URLs and a refused port. The asynchronous tests also depend on the client's
 * lifetime, since its destructor cancels and joins.
 */
#include "services/http/http_client.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/bounded_wait.h"
#include "tests/services/http/test_server.h"

using services::HttpGet;
using services::HttpRequest;
using services::HttpStatus;

namespace {

// Each test gets its own instance, and so a fresh server on its own port.
class HttpClientTest : public ::testing::Test {
protected:
    // Routes go in before Start(), because from then on another thread serves them.
    void SetUp() override {
        auto& http = server_.Http();
        http.Get("/ok",
                 [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Outlasts the 2000 ms total limit of Req(), yet ends early once the server is
            // stopping, so teardown does not wait out the nap.
            server_.Nap(3000);
            res.set_content("late", "text/plain");
        });
        http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        http.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            // Promises 1000 bytes, sends 100, then drops the connection.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call has offset 0 and writes 100 bytes. The
                                         // next has offset 100, and returning false makes the
                                         // server give up the response with 900 bytes still owed.
                                         if (offset > 0) {
                                             return false;
                                         }
                                         const std::string part(100, 'x');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        // set_content announces the length of 10000, so here the client can learn the size before
        // the body arrives.
        http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(10000, 'b'), "text/plain");
        });
        http.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // No length up front: the limit must hold while the body streams in.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // The offset counts the bytes already sent, so ten parts of 1000 go out before
                // done() ends the body. The 4096 limit of Req() is crossed in the fifth part, at
                // 5000.
                if (offset >= 10000) {
                    sink.done();
                    return true;
                }
                const std::string part(1000, 'c');
                sink.write(part.data(), part.size());
                return true;
            });
        });
        // Redirects to itself, so it exceeds a redirect limit of any size.
        http.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        http.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
        // Starts as http and leads to a file URL: the scheme has to be checked on redirect targets
        // too, not just on the first URL.
        http.Get("/to-file",
                 [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        server_.Start();
    }

    // The 4096 byte limit lets "hello" through and stops both 10000 byte bodies; three redirects
    // are enough for /hop and not for /loop.
    HttpRequest Req(const std::string& path) {
        HttpRequest r;
        r.url = server_.Url(path);
        r.connectTimeoutMs = 1000;
        r.totalTimeoutMs = 2000;
        r.maxBytes = 4096;
        r.maxRedirects = 3;
        return r;
    }

    testing_support::TestServer server_;
};

TEST_F(HttpClientTest, NormalFetchReturnsBodyAndType) {
    const auto r = HttpGet(Req("/ok"));
    ASSERT_EQ(r.status, HttpStatus::Ok) << r.error;
    EXPECT_EQ(r.httpCode, 200);
    EXPECT_EQ(r.body, "hello");
    // rfind with position 0 matches at the start only, so a charset after the type is accepted.
    EXPECT_EQ(r.contentType.rfind("text/plain", 0), 0u);
}

TEST_F(HttpClientTest, FailuresAreReportedApartAndCarryNoBody) {
    struct Case {
        const char* path;
        HttpStatus expected;
        engine::ErrorCode code;
    };
    using E = engine::ErrorCode;
    const Case cases[] = {
        {"/missing", HttpStatus::ProtocolError, E::HttpProtocol},
        {"/truncated", HttpStatus::ConnectionError, E::HttpConnection},
        {"/big", HttpStatus::TooLarge, E::HttpTooLarge},
        {"/big-chunked", HttpStatus::TooLarge, E::HttpTooLarge},
        {"/loop", HttpStatus::TooManyRedirects, E::HttpTooManyRedirects},
        {"/to-file", HttpStatus::RefusedScheme, E::HttpScheme},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after one has failed; the path in
    // each message tells which it was.
    for (const auto& c : cases) {
        const auto r = HttpGet(Req(c.path));
        EXPECT_EQ(r.status, c.expected) << c.path << ": " << services::HttpStatusName(r.status) << " " << r.error;
        EXPECT_EQ(r.error.code, c.code) << c.path << ": " << r.error;
        EXPECT_FALSE(r.error.message.empty()) << c.path << ": a reason for the log";
        // /truncated and /big-chunked fail after some bytes may have come in, and that partial
        // body must not reach the caller.
        EXPECT_TRUE(r.body.empty()) << c.path;
    }
    EXPECT_EQ(HttpGet(Req("/ok")).error.code, E::None);
    // The server's own code stays readable in a failed result.
    EXPECT_EQ(HttpGet(Req("/missing")).httpCode, 404);
}

TEST_F(HttpClientTest, SlowServerEndsAtTheTotalTimeOut) {
    auto req = Req("/slow");
    // Below both the 1000 ms connect limit and the 3000 ms nap, so the total limit is the first to
    // run out.
    req.totalTimeoutMs = 300;
    const auto r = HttpGet(req);
    EXPECT_EQ(r.status, HttpStatus::TimedOut);
    EXPECT_EQ(r.error.code, engine::ErrorCode::HttpTimedOut);
}

TEST_F(HttpClientTest, RedirectWithinLimitIsFollowed) {
    const auto r = HttpGet(Req("/hop"));
    ASSERT_EQ(r.status, HttpStatus::Ok) << r.error;
    EXPECT_EQ(r.body, "hello");
    auto noRedirects = Req("/hop");
    // With no redirects allowed the redirect answer itself is the result, and it counts as a
    // ProtocolError, not as TooManyRedirects.
    noRedirects.maxRedirects = 0;
    EXPECT_EQ(HttpGet(noRedirects).status, HttpStatus::ProtocolError);
}

TEST(HttpClient, SchemesAreCheckedBeforeAnyTransfer) {
    // The request keeps its default schemes, which do not include file. The last two URLs have no
    // scheme at all and are refused in the same way.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "javascript:alert(1)", "no-scheme", ""}) {
        HttpRequest r;
        r.url = url;
        const auto result = HttpGet(r);
        EXPECT_EQ(result.status, HttpStatus::RefusedScheme) << url;
        EXPECT_EQ(result.error.code, engine::ErrorCode::HttpScheme) << url;
    }
    // The scheme comes back in lower case, so "HTTPS" and "https" compare equal; a plain path
    // yields an empty string.
    EXPECT_EQ(services::UrlScheme("HTTPS://x"), "https");
    EXPECT_EQ(services::UrlScheme("market://details?id=a"), "market");
    EXPECT_EQ(services::UrlScheme("/abs/path"), "");
}

TEST(HttpClient, FileUrlsReadLocalDocumentsWhenAllowed) {
    // The process id keeps test processes running side by side from sharing the file.
    const auto path = std::filesystem::temp_directory_path() / ("dollhouse_http_" + std::to_string(::getpid()));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is fetched.
    std::ofstream(path) << "{\"a\":1}";
    HttpRequest r;
    r.url = "file://" + path.string();
    r.schemes = {"file"};
    const auto ok = HttpGet(r);
    EXPECT_EQ(ok.status, HttpStatus::Ok) << ok.error;
    EXPECT_EQ(ok.body, "{\"a\":1}");
    // The document is 7 bytes long, so a limit of 3 must refuse it: size limits hold for local
    // files as well.
    r.maxBytes = 3;
    EXPECT_EQ(HttpGet(r).status, HttpStatus::TooLarge);
    std::filesystem::remove(path);
    // Raised above the 7 bytes again, so that the missing file is the one reason left to fail.
    r.maxBytes = 100;
    EXPECT_EQ(HttpGet(r).status, HttpStatus::ConnectionError);
}

TEST(HttpClient, ConnectionRefusedIsAConnectionError) {
    // A port bound but not listening refuses connections, and no other process can take it meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // Zeroed, so the port is 0 and bind picks a free one; getsockname below reads back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int port = ntohs(addr.sin_port);
    HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(HttpGet(r).status, HttpStatus::ConnectionError);
    ::close(fd);
}

TEST_F(HttpClientTest, AsyncCompletesOffTheCallerAndDestructionCancels) {
    // These are declared outside the client's scope because the completion writes to them through
    // references from another thread.
    std::mutex m;
    std::condition_variable cv;
    std::optional<services::HttpResult> got;
    std::thread::id where;
    {
        services::HttpClient client;
        client.GetAsync(Req("/ok"), [&](services::HttpResult r) {
            std::lock_guard lock(m);
            got = std::move(r);
            where = std::this_thread::get_id();
            cv.notify_all();
        });
        // Declared after the client, so it is released first on leaving the scope, even when the
        // ASSERT returns early. Held any longer, it would block a completion that the client's
        // destructor is waiting for.
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, testwait::kLimit, [&] { return got.has_value(); })) << "no completion";
    }
    EXPECT_EQ(got->body, "hello");
    EXPECT_NE(where, std::this_thread::get_id());

    // Starts as Ok, so a completion that never ran would fail the check below.
    HttpStatus slow = HttpStatus::Ok;
    {
        services::HttpClient client;
        auto req = Req("/slow");
        // Too long to matter: the nap of /slow would end first and give Ok, so Cancelled can come
        // from the destructor alone.
        req.totalTimeoutMs = 60000;
        client.GetAsync(req, [&](services::HttpResult r) { slow = r.status; });
        // Gives the transfer time to get under way before it is cancelled.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } // joins: the completion has run by now
    EXPECT_EQ(slow, HttpStatus::Cancelled);
}

} // namespace

namespace {

TEST_F(HttpClientTest, ManySequentialAsyncGetsAllComplete) {
    services::HttpClient client;
    for (int i = 0; i < 20; ++i) {
        // The callback refers to this promise, which lives for one turn of the loop, so each turn
        // waits for its value before the next request starts.
        std::promise<std::string> body;
        client.GetAsync(Req("/ok"), [&](services::HttpResult r) { body.set_value(r.body); });
        EXPECT_EQ(testwait::ValueWithin(body.get_future()), "hello");
    }
}

} // namespace
