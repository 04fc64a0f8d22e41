/*
 * Tests remote config from parsing a document to fetching and activating it over https. The
 * fixture runs two servers: server_ speaks TLS and holds most routes, while plain_ is an http
 * server that a redirect can lead to. Tests build a RemoteConfigService, set defaults, fetch, and
 * read values back with GetString, which shows whether remote values or defaults are in force. The
 * remaining tests need no server: they cover the parser, file URLs, the shipped document and the
 * process-wide settings.
 */
#include "services/remote_config/remote_config.h"

#include <future>

#include <gtest/gtest.h>

#include "tests/bounded_wait.h"
#include "tests/services/http/test_server.h"

using services::FetchStatus;
using services::ParseRemoteConfigDocument;
using services::RemoteConfigService;
using services::RemoteConfigSettings;

namespace {

TEST(RemoteConfigDocument, AcceptsOnlyAnObjectOfStringEntries) {
    // Unrelated top-level members such as "other" are ignored, and an empty string is a valid
    // value that must survive as one.
    const auto ok = ParseRemoteConfigDocument(R"({"entries": {"a": "1", "b": ""}, "other": 5})");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->at("a"), "1");
    EXPECT_EQ(ok->at("b"), "");
    EXPECT_TRUE(ParseRemoteConfigDocument(R"({"entries": {}})").has_value());

    // In turn: input that is not JSON, a root that is not an object, "entries" missing or of the
    // wrong type, values that are not strings, and a document lacking its last brace. One bad
    // value rejects the whole document.
    for (const char* bad : {"", "<html>", "[1]", "\"text\"", "{}", R"({"entries": []})", R"({"entries": "a"})",
                            R"({"entries": {"a": 1}})", R"({"entries": {"a": {"b": "c"}}})",
                            R"({"entries": {"a": null}})", R"({"entries": {"a": "1"})"}) {
        const auto parsed = ParseRemoteConfigDocument(bad);
        EXPECT_FALSE(parsed.has_value()) << bad;
        EXPECT_EQ(parsed.code(), engine::ErrorCode::RemoteConfigBadDocument) << bad;
        EXPECT_FALSE(parsed.error().message.empty()) << bad;
    }
}

TEST(RemoteConfigSettingsTest, FileUrlsAreAbsoluteAndEscaped) {
    // A space becomes %20 and a literal percent sign %25, while the slashes stay as separators.
    EXPECT_EQ(services::FileUrl("/a b/c%.json"), "file:///a%20b/c%25.json");
    // Dot segments are resolved: "." vanishes and ".." takes "y" with it.
    EXPECT_EQ(services::FileUrl("/x/./y/../z.json"), "file:///x/z.json");
    // The full result depends on the working directory, so only the absolute prefix is checked.
    EXPECT_EQ(services::FileUrl("rel.json").rfind("file:///", 0), 0u);
}

class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& http = server_.Http();
        auto serve = [&http](const char* path, std::string body, int status = 200) {
            // The handler runs long after SetUp has returned, so it holds its own copies of the
            // body and status.
            http.Get(path, [body, status](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(body, "application/json");
            });
        };
        serve("/good", R"({"entries": {"cross_promo_img_android": "http://x/img.png", "extra": "e"}})");
        serve("/missing", "{}", 404);
        serve("/html", "<html>oops</html>");
        serve("/wrong-types", R"({"entries": {"cross_promo_img_android": 7}})");
        // Well-formed JSON with a value of 100000 characters, so its size is the sole reason to
        // refuse it.
        serve("/huge", R"({"entries": {"k": ")" + std::string(100000, 'a') + "\"}}");
        http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Ten times the 500 ms total limit in Settings().
            server_.Nap(5000);
            res.set_content("{}", "application/json");
        });
        // /hop/N redirects N times before the good document; /to-http sends the client to plain http.
        http.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // /hop/3 leads to /hop/2, /hop/1 and then /good, which makes three redirects; /hop/4
            // makes four.
            const int n = std::stoi(req.matches[1]);
            res.set_redirect(n > 1 ? "/hop/" + std::to_string(n - 1) : "/good");
        });
        http.Get("/to-http",
                 [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain_.Url("/good")); });
        // Valid, but with an https image URL where the TLS server's document has an http one, so a
        // value taken from here by mistake would be noticed.
        plain_.Http().Get("/good", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"entries": {"cross_promo_img_android": "https://x/img.png"}})", "application/json");
        });
        // Started first, so its port is known before a client can be redirected to it.
        plain_.Start();
        server_.Start();
    }

    // The test certificate is self-signed, so without caFile the https fetches could not verify
    // it.
    RemoteConfigSettings Settings(const std::string& path) {
        RemoteConfigSettings s;
        s.url = server_.Url(path);
        s.caFile = testing_support::kTestCaFile;
        s.totalTimeoutMs = 500;
        return s;
    }

    // Turns the callback into a blocking call. The promise is a local captured by reference, so
    // the function has to wait for the callback before it returns.
    static std::pair<FetchStatus, engine::Error> Fetch(RemoteConfigService& service) {
        std::promise<std::pair<FetchStatus, engine::Error>> done;
        service.FetchAndActivateAsync([&](FetchStatus s, engine::Error e) { done.set_value({s, e}); });
        return testwait::ValueWithin(done.get_future());
    }

    // "DEFAULT" appears in none of the served documents, so reading it back proves that the
    // default is in force. No route supplies cross_promo_url_android, which shows defaults
    // surviving beside remote values.
    static void SetDefaults(RemoteConfigService& service) {
        service.SetDefaultsAsync({{"cross_promo_img_android", "DEFAULT"}, {"cross_promo_url_android", "DEFAULT"}});
    }

    // Declared before server_ and therefore destroyed after it: the /to-http handler reads plain_
    // and must have stopped by then.
    testing_support::TestServer plain_;
    testing_support::TestServer server_{testing_support::TestServer::Tls::On};
};

TEST_F(RemoteConfigTest, OnlyHttpsWithAtMostThreeRedirectsAndNoChangeOfScheme) {
    struct Case {
        std::string url;
        FetchStatus status;
        engine::ErrorCode code;
    };
    using E = engine::ErrorCode;
    // Three redirects are the most that pass. plain_ would answer with a good document, yet it is
    // refused both as a redirect target and as the first URL.
    const Case cases[] = {
        {server_.Url("/hop/3"), FetchStatus::Completed, E::None},
        {server_.Url("/hop/4"), FetchStatus::Failed, E::HttpTooManyRedirects},
        {server_.Url("/to-http"), FetchStatus::Failed, E::HttpScheme},
        {plain_.Url("/good"), FetchStatus::Failed, E::HttpScheme},
        {"ftp://127.0.0.1/doc.json", FetchStatus::Failed, E::HttpScheme},
    };
    for (const Case& c : cases) {
        RemoteConfigSettings s;
        s.url = c.url;
        s.caFile = testing_support::kTestCaFile;
        // More than the 500 ms of Settings(), as a case here can take several requests in a row.
        s.totalTimeoutMs = 2000;
        RemoteConfigService service(s);
        SetDefaults(service);
        const auto [status, error] = Fetch(service);
        EXPECT_EQ(status, c.status) << c.url << ": " << error;
        EXPECT_EQ(error.code, c.code) << c.url << ": " << error;
        EXPECT_EQ(service.GetString("cross_promo_img_android"),
                  c.status == FetchStatus::Completed ? "http://x/img.png" : "DEFAULT")
            << c.url;
    }
}

TEST_F(RemoteConfigTest, NormalFetchActivatesRemoteValuesOverDefaults) {
    RemoteConfigService service(Settings("/good"));
    SetDefaults(service);
    const auto [status, error] = Fetch(service);
    ASSERT_EQ(status, FetchStatus::Completed) << error;
    // Four lookups, four rules: a remote value beats the default, a default fills a gap in the
    // document, a remote key needs no default, and an unknown key gives an empty string.
    EXPECT_EQ(service.GetString("cross_promo_img_android"), "http://x/img.png");
    EXPECT_EQ(service.GetString("cross_promo_url_android"), "DEFAULT");
    EXPECT_EQ(service.GetString("extra"), "e");
    EXPECT_EQ(service.GetString("unknown"), "");
}

TEST_F(RemoteConfigTest, BadAnswersFailAndKeepTheDefaults) {
    using E = engine::ErrorCode;
    // /html and /wrong-types arrive with status 200 and fail in the parser, while /missing fails
    // on its 404 before its body matters. /nowhere has no route, so the server itself answers 404.
    const std::pair<const char*, E> cases[] = {
        {"/missing", E::HttpProtocol},
        {"/html", E::RemoteConfigBadDocument},
        {"/wrong-types", E::RemoteConfigBadDocument},
        {"/huge", E::HttpTooLarge},
        {"/slow", E::HttpTimedOut},
        {"/nowhere", E::HttpProtocol},
    };
    for (const auto& [path, code] : cases) {
        // A new service for each case, so nothing activated earlier can hide a failure.
        RemoteConfigService service(Settings(path));
        SetDefaults(service);
        const auto [status, error] = Fetch(service);
        EXPECT_EQ(status, FetchStatus::Failed) << path;
        EXPECT_EQ(error.code, code) << path << ": " << error;
        EXPECT_FALSE(error.message.empty()) << path;
        EXPECT_EQ(service.GetString("cross_promo_img_android"), "DEFAULT") << path;
    }
}

TEST_F(RemoteConfigTest, CancelledFetchEndsCancelled) {
    auto settings = Settings("/slow");
    // Long enough that the time limit cannot end the fetch. If the nap ran out instead, the answer
    // "{}" would be a bad document and give Failed, so Cancelled must come from CancelFetch.
    settings.totalTimeoutMs = 60000;
    RemoteConfigService service(settings);
    std::promise<FetchStatus> done;
    service.FetchAndActivateAsync([&](FetchStatus s, engine::Error) { done.set_value(s); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service.CancelFetch();
    EXPECT_EQ(testwait::ValueWithin(done.get_future()), FetchStatus::Cancelled);
}

// Unlike HttpClient, which still runs its completion with Cancelled when destroyed, the service
// drops the callback.
TEST_F(RemoteConfigTest, DestroyingDuringAFetchNeitherHangsNorCallsBack) {
    auto settings = Settings("/slow");
    settings.totalTimeoutMs = 60000;
    // Outlives the service, so a callback made during its destruction would be seen too.
    bool called = false;
    {
        RemoteConfigService service(settings);
        service.FetchAndActivateAsync([&](FetchStatus, engine::Error) { called = true; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(called);
}

TEST(RemoteConfigDefaultDocument, ShippedDocumentHoldsDefaultForEveryKey) {
    // No defaults are set here, so a "DEFAULT" read below can only come from the shipped document.
    RemoteConfigSettings s;
    s.url = services::FileUrl(std::string(DOLLHOUSE_SOURCE_DIR) + "/content/remote_config.json");
    RemoteConfigService service(s);
    std::promise<FetchStatus> done;
    service.FetchAndActivateAsync([&](FetchStatus st, engine::Error) { done.set_value(st); });
    ASSERT_EQ(testwait::ValueWithin(done.get_future()), FetchStatus::Completed);
    for (const char* key :
         {"cross_promo_img_android", "cross_promo_url_android", "cross_promo_img_ios", "cross_promo_url_ios"}) {
        EXPECT_EQ(service.GetString(key), "DEFAULT") << key;
    }
}

TEST(RemoteConfigSettingsTest, ExplicitUrlWinsAndDefaultPointsIntoContent) {
    EXPECT_NE(services::DefaultRemoteConfigUrl().find("/remote_config.json"), std::string::npos);
    // The settings are shared by the whole process, so they are saved here and put back at the end
    // for the tests that follow. The URL in between is never fetched.
    const auto before = services::GetRemoteConfigSettings();
    services::SetRemoteConfigUrl("http://127.0.0.1:1/doc.json");
    EXPECT_EQ(services::GetRemoteConfigSettings().url, "http://127.0.0.1:1/doc.json");
    services::SetRemoteConfigSettings(before);
}

} // namespace
