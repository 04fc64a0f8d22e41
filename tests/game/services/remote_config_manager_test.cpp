/*
 * Runs the whole read of RemoteConfigManager against two local servers, one with TLS and one
 * without. Serve stores a config document under a name; ReadConfig then points the service
 * settings at it, steps a fresh world until the manager ends in Loaded or Defaults, and returns
 * what it holds. The picture routes answer well or badly in ways the config can choose by address.
 * Handlers run on server threads, so the documents are guarded by a mutex and the request counts
 * are atomic. The rule behind most checks is that picture and link are taken together or the
 * defaults stay.
 */
#include "game/services/remote_config_manager.h"

#include <atomic>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "services/analytics/analytics.h"
#include "services/remote_config/remote_config.h"
#include "tests/game/services/picture_support.h"
#include "tests/game/services/service_test_support.h"
#include "tests/services/http/test_server.h"

using Read = RemoteConfigManager::ReadState;

namespace {

constexpr const char* kDefaultLink = "https://default.example/app";

class RemoteConfigManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sides differ, so a swapped width and height would show in the size check.
        png_ = testing_support::MakePng(8, 4, {20, 200, 60, 255});
        ASSERT_FALSE(png_.empty());
        device_ = testing_support::OpenPictureDevice();
        // Without a device pictures cannot become textures, so the test is skipped before the
        // servers start; TearDown still runs.
        if (!device_) {
            GTEST_SKIP() << "no drawing device for decoding";
        }
        auto& http = server_.Http();
        // The last part of the address picks the document. A name that was not stored gives 404,
        // which the "missing" case relies on.
        http.Get(R"(/config/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            ++configRequests_;
            const std::string name = req.matches[1];
            if (name == "slow") {
                // Far longer than the 500 ms total that ReadConfig allows, so the client gives up
                // first. The nap comes before the lock, so a sleeping handler does not block Serve
                // or other requests.
                server_.Nap(3000);
            }
            std::lock_guard lock(documentsMutex_);
            const auto it = documents_.find(name);
            if (it == documents_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/json");
        });
        http.Get("/img.png", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests_;
            res.set_content(png_, "image/png");
        });
        http.Get("/img-html", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests_;
            // The content type claims a PNG, so only a look at the bytes can reveal that this is
            // not a picture.
            res.set_content("<html><body>not a picture</body></html>", "image/png");
        });
        http.Get("/img-corrupt", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests_;
            // The first 40 bytes cover the 8-byte signature and the 25-byte header chunk, so the
            // format is recognised and the failure comes only in decoding.
            res.set_content(png_.substr(0, 40) + std::string(200, 'x'), "image/png"); // a PNG header, then junk
        });
        http.Get("/img-404", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests_;
            res.status = 404;
        });
        http.Get("/img-truncated", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests_;
            const std::string half = png_.substr(0, png_.size() / 2);
            // Promises the full length but sends half: the first call writes it, and the next one,
            // at a later offset, returns false and breaks the transfer off.
            res.set_content_provider(png_.size(), "image/png", [half](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) {
                    return false;
                }
                sink.write(half.data(), half.size());
                return true;
            });
        });
        http.Get("/img-big", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests_;
            // Starts with the good PNG and exceeds the limit by exactly its length, so size is the
            // one thing wrong with it.
            res.set_content(png_ + std::string(RemoteConfigManager::kMaxImageBytes, '\0'), "image/png");
        });
        http.Get("/img-loop", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests_;
            // Redirects to itself, so the chain ends only when the client stops following.
            res.set_redirect("/img-loop");
        });
        http.Get("/img-to-http", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests_;
            // Leads from TLS to plain http. The address is built when the request comes, by which
            // time plain_ is running.
            res.set_redirect(plain_.Url("/img.png"));
        });
        plain_.Http().Get("/img.png", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests_;
            // A good picture, so when this address is refused the cause is the scheme and not the
            // content.
            res.set_content(png_, "image/png");
        });
        plain_.Http().Get(R"(/config/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(documentsMutex_);
            // Unlike the TLS route, a name that was not stored gives an empty document here, since
            // operator[] creates the entry.
            res.set_content(documents_[req.matches[1]], "application/json");
        });
        // Started after all routes are registered, because requests are answered on other threads
        // from then on.
        plain_.Start();
        server_.Start();
    }

    void TearDown() override {
        // These settings outlive a test, so they are emptied to keep the next one from asking a
        // server that has stopped.
        services::SetRemoteConfigSettings({});
        services::SetAnalyticsSettings({});
    }

    // Both values are pasted into the JSON without escaping, so they must hold no quotes or
    // backslashes. Safe to call while the servers run, as it takes the handlers' lock.
    void Serve(const std::string& name, const std::string& img, const std::string& link) {
        std::lock_guard lock(documentsMutex_);
        documents_[name] =
            R"({"entries": {"cross_promo_img_android": ")" + img + R"(", "cross_promo_url_android": ")" + link + "\"}}";
    }

    std::string Img(const std::string& path) const { return server_.Url(path); }

    // Runs the whole read with the config at /config/<name>; returns the manager's final state.
    struct Run {
        Read state;
        bool loaded;
        // The remote link, which stays empty when the defaults are kept; the default link is a
        // separate field of the manager.
        std::string link;
        CrossPromoSprite sprite;
        engine::Error failure;
    };
    Run ReadConfig(const std::string& name, bool plainHttp = false) {
        // Built before the world and destroyed after it, so each call, also within a loop, starts
        // with fresh singletons and an empty data folder.
        testing_support::ServiceWorld data("remote_" + name);
        services::RemoteConfigSettings s;
        s.url = (plainHttp ? plain_ : server_).Url("/config/" + name);
        // Lets the client accept the test server's certificate.
        s.caFile = testing_support::kTestCaFile;
        s.totalTimeoutMs = 500;
        services::SetRemoteConfigSettings(s);
        engine::World world;
        // The read starts on FirebaseManager's readiness event, so the world must not step between
        // adding the two: a manager that comes after the event just keeps listening.
        engine::CreateObject("Firebase").AddComponent<FirebaseManager>();
        auto& rc = engine::CreateObject("Remote").AddComponent<RemoteConfigManager>();
        rc.m_defaultCrossPromoLink_Android = kDefaultLink;
        const bool ended = testing_support::StepUntil(
            world, [&] { return rc.State() == Read::Loaded || rc.State() == Read::Defaults; });
        EXPECT_TRUE(ended) << name;
        // Gives a late callback three more frames to change the result before it is copied.
        for (int i = 0; i < 3; ++i) {
            world.Step(0.016f);
        }
        // Taken now because the world and its manager end with this function.
        return {rc.State(), rc.m_crossPromoInfoLoaded, rc.m_cross_promo_linkURL, rc.m_crossPromoSprite, rc.Failure()};
    }

    std::mutex documentsMutex_;
    std::map<std::string, std::string> documents_;
    std::string png_;
    std::shared_ptr<void> device_;
    std::atomic<int> configRequests_{0};
    std::atomic<int> imageRequests_{0};
    testing_support::TestServer plain_; // plain http, for what must be refused
    testing_support::TestServer server_{
        testing_support::TestServer::Tls::On}; // last: stopped before the state its handlers read goes away
};

// Set up by hand and not through ReadConfig, because the test has to subscribe before the read
// ends and needs the manager alive afterwards.
TEST_F(RemoteConfigManagerTest, NormalPathSetsSpriteThenLinkThenRaisesReady) {
    Serve("normal", Img("/img.png"), "https://play.example/app");
    testing_support::ServiceWorld data("remote_normal");
    services::RemoteConfigSettings s;
    s.url = server_.Url("/config/normal");
    s.caFile = testing_support::kTestCaFile;
    services::SetRemoteConfigSettings(s);
    engine::World world;
    testing_support::LogCapture log;
    engine::CreateObject("Firebase").AddComponent<FirebaseManager>();
    auto& rc = engine::CreateObject("Remote").AddComponent<RemoteConfigManager>();
    int raised = 0;
    bool spriteAndLinkFirst = false;
    // Must come after ServiceWorld is built, since its constructor clears this event's listeners.
    RemoteConfigManager::OnRemoteConfigReady.Subscribe([&] {
        ++raised;
        // Evaluated inside the event: checking after the wait would not show that the fields were
        // set before it was raised.
        spriteAndLinkFirst = rc.m_crossPromoSprite && rc.m_cross_promo_linkURL == "https://play.example/app" &&
                             rc.m_crossPromoInfoLoaded;
    });
    ASSERT_TRUE(testing_support::StepUntil(world, [&] { return rc.State() == Read::Loaded; }));
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(spriteAndLinkFirst);
    EXPECT_TRUE(log.Contains("initRemote"));
    EXPECT_EQ(rc.m_cross_promo_imgURL, Img("/img.png"));
    // The whole texture, pivot at the lower-left corner.
    const auto info = DescribeCrossPromoPicture(rc.m_crossPromoSprite);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->width, 8);
    EXPECT_EQ(info->height, 4);
    EXPECT_EQ(info->pivotX, 0);
    EXPECT_EQ(info->pivotY, 0);
}

TEST_F(RemoteConfigManagerTest, DefaultImageValueDownloadsNothing) {
    Serve("default", "DEFAULT", "https://play.example/app");
    const Run r = ReadConfig("default");
    EXPECT_EQ(r.state, Read::Defaults);
    EXPECT_FALSE(r.loaded);
    // No picture request, while the single config request below shows that the document really was
    // fetched.
    EXPECT_EQ(imageRequests_.load(), 0);
    EXPECT_EQ(configRequests_.load(), 1);
}

TEST_F(RemoteConfigManagerTest, EveryBadAnswerLeavesTheDefaultsWithOneLineSayingWhy) {
    {
        // The servers are already running, so direct writes need the lock. These documents have
        // shapes that Serve cannot produce.
        std::lock_guard lock(documentsMutex_);
        documents_["html"] = "<html>maintenance</html>";
        // Valid JSON, but with a number where the picture address should be text.
        documents_["wrongtypes"] = R"({"entries": {"cross_promo_img_android": 12}})";
        documents_["slow"] = "{}";
        documents_["huge"] = R"({"entries": {"k": ")" + std::string(100000, 'a') + "\"}}";
    }
    // The document itself is good; its case reads it from the plain server, so only the scheme can
    // be at fault.
    Serve("plainconfig", Img("/img.png"), "https://a.example");
    Serve("imghtml", Img("/img-html"), "https://a.example");
    Serve("img404", Img("/img-404"), "https://a.example");
    Serve("imgcorrupt", Img("/img-corrupt"), "https://a.example");
    Serve("imgtruncated", Img("/img-truncated"), "https://a.example");
    Serve("imgbig", Img("/img-big"), "https://a.example");
    Serve("imgloop", Img("/img-loop"), "https://a.example");
    Serve("imgfile", "file:///etc/hostname", "https://a.example");
    Serve("imgftp", "ftp://127.0.0.1/x.png", "https://a.example");
    // This address is plain http from the start, while the next one becomes so only after a
    // redirect; both must end as a scheme error.
    Serve("imghttp", plain_.Url("/img.png"), "https://a.example");
    Serve("imgtohttp", Img("/img-to-http"), "https://a.example");
    struct Case {
        const char* name;
        engine::ErrorCode why; // what went wrong, which one line says
        bool plainHttp = false;
    };
    using E = engine::ErrorCode;
    // The code tells at which stage the read stopped. For example, "imgtruncated" is a connection
    // error and not a decoding one, because the short body is noticed before any decoding, while
    // "imgcorrupt" arrives whole and fails in the decoder.
    const Case cases[] = {
        {"missing", E::HttpProtocol},
        {"html", E::RemoteConfigBadDocument},
        {"wrongtypes", E::RemoteConfigBadDocument},
        {"slow", E::HttpTimedOut},
        {"huge", E::HttpTooLarge},
        {"plainconfig", E::HttpScheme, true},
        {"imghtml", E::PictureUnknownFormat},
        {"img404", E::HttpProtocol},
        {"imgcorrupt", E::PictureUndecodable},
        {"imgtruncated", E::HttpConnection},
        {"imgbig", E::HttpTooLarge},
        {"imgloop", E::HttpTooManyRedirects},
        {"imgfile", E::HttpScheme},
        {"imgftp", E::HttpScheme},
        {"imghttp", E::HttpScheme},
        {"imgtohttp", E::HttpScheme},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count below covers one read only.
        testing_support::LogCapture log;
        const Run r = ReadConfig(c.name, c.plainHttp);
        EXPECT_EQ(r.state, Read::Defaults) << c.name;
        EXPECT_FALSE(r.loaded) << c.name;
        EXPECT_FALSE(r.sprite) << c.name;
        EXPECT_TRUE(r.link.empty()) << c.name << ": the remote link is never used without the picture";
        EXPECT_EQ(r.failure.code, c.why) << c.name << ": " << r.failure;
        int lines = 0;
        bool why = false;
        // Only lines with "not loaded" count as reports. There must be exactly one, and it must
        // carry the failure's own message.
        for (const std::string& l : log.Texts()) {
            if (l.find("not loaded") == std::string::npos)
                continue;
            ++lines;
            why |= l.find(r.failure.message) != std::string::npos;
        }
        EXPECT_EQ(lines, 1) << c.name;
        EXPECT_TRUE(why) << c.name << ": the line does not say " << r.failure.message;
    }
}

TEST_F(RemoteConfigManagerTest, PictureAndLinkComeTogetherOrNotAtAll) {
    // A refused link must not leave the remote picture on a button that opens the default app.
    struct Case {
        const char* name;
        const char* link;
        bool taken;
    };
    // Only https and market links are taken. In "luser" the text before the @ is user information,
    // so the real host is evil.example. "DEFAULT" and an empty link are refused like the rest,
    // even though the picture is fine.
    const Case cases[] = {
        {"lhttps", "https://play.example/app", true},
        {"lmarket", "market://details?id=com.example.game", true},
        {"ldefault", "DEFAULT", false},
        {"lintent", "intent://scan/#Intent;scheme=zxing;end", false},
        {"ljs", "javascript:alert(1)", false},
        {"lhttp", "http://insecure.example/app", false},
        {"lfile", "file:///etc/passwd", false},
        {"luser", "https://play.google.com@evil.example/", false},
        {"lempty", "", false},
    };
    for (const auto& c : cases) {
        // The picture is good in each case, so the link alone decides the outcome.
        Serve(c.name, Img("/img.png"), c.link);
        testing_support::LogCapture log;
        const Run r = ReadConfig(c.name);
        EXPECT_EQ(r.state, c.taken ? Read::Loaded : Read::Defaults) << c.name;
        EXPECT_EQ(r.loaded, c.taken) << c.name;
        EXPECT_EQ(r.link, c.taken ? std::string(c.link) : std::string()) << c.name;
        EXPECT_EQ(r.sprite != nullptr, c.taken) << c.name;
        EXPECT_EQ(r.failure.code, c.taken ? engine::ErrorCode::None : engine::ErrorCode::RemoteConfigLinkRefused)
            << c.name << ": " << r.failure;
    }
}

TEST_F(RemoteConfigManagerTest, SecondManagerAndLateManagerStayIdle) {
    Serve("once", Img("/img.png"), "https://play.example/app");
    testing_support::ServiceWorld data("remote_idle");
    services::RemoteConfigSettings s;
    s.url = server_.Url("/config/once");
    s.caFile = testing_support::kTestCaFile;
    services::SetRemoteConfigSettings(s);
    engine::World world;
    auto& fm = engine::CreateObject("Firebase").AddComponent<FirebaseManager>();
    auto& first = engine::CreateObject("Remote").AddComponent<RemoteConfigManager>();
    auto& second = engine::CreateObject("Remote2").AddComponent<RemoteConfigManager>();
    ASSERT_TRUE(testing_support::StepUntil(world, [&] { return first.State() == Read::Loaded; }));
    // The first manager holds the singleton; the second never starts a read, hence the single
    // config request.
    EXPECT_EQ(RemoteConfigManager::Instance.Get(), &first);
    EXPECT_EQ(second.State(), Read::Idle);
    EXPECT_EQ(configRequests_.load(), 1);
    ASSERT_TRUE(fm.IsFireBaseReady());

    // Enabled only after readiness: listens, but the readiness event has passed.
    RemoteConfigManager::Instance.Reset();
    // The singleton was emptied just above, so this manager is not turned away as a second one,
    // which would leave it Idle and not Listening.
    auto& late = engine::CreateObject("Late").AddComponent<RemoteConfigManager>();
    for (int i = 0; i < 10; ++i) {
        world.Step(0.016f);
    }
    EXPECT_EQ(late.State(), Read::Listening);
    EXPECT_EQ(configRequests_.load(), 1);
}

} // namespace

namespace {

// Needs neither servers nor a drawing device, because the document in the content folder asks for
// no picture.
TEST(RemoteConfigManagerPlay, ShippedDocumentKeepsTheDefaultsAndDownloadsNothing) {
    testing_support::ServiceWorld data("remote_play");
    engine::SetContentDir(std::string(DOLLHOUSE_SOURCE_DIR) + "/content");
    services::SetRemoteConfigSettings({}); // no URL given: the file:// document in the content folder
    engine::World world;
    testing_support::LogCapture log;
    engine::CreateObject("Firebase").AddComponent<FirebaseManager>();
    auto& rc = engine::CreateObject("Remote").AddComponent<RemoteConfigManager>();
    rc.m_defaultCrossPromoLink_Android = kDefaultLink;
    // Does not abort on failure, so the content folder is still put back at the end.
    EXPECT_TRUE(testing_support::StepUntil(world, [&] { return rc.State() == Read::Defaults; }));
    EXPECT_EQ(rc.m_cross_promo_imgURL, "DEFAULT");
    EXPECT_FALSE(rc.m_crossPromoInfoLoaded);
    EXPECT_FALSE(log.Contains("cross-promotion picture")) << "nothing was downloaded";
    engine::SetContentDir("");
}

} // namespace
