#include "ads_fixture.h"

#include <atomic>
#include <thread>

// Thousands of service callbacks from several threads while the frame loop runs: every handler only posts, so
// each call becomes exactly one step on the main thread and nothing else is touched off it (run under --tsan).
TEST_F(AdsFixture, CallbacksFromManyThreadsWhileFramesRun) {
    services::ads::AdServiceSettings settings;
    settings.workerThreads = 4;
    settings.fillRate = 0.6;
    settings.maxLatency = 0.002;
    settings.closeAfter = 0;
    settings.bannerRefresh = 0.001;
    settings.seed = 5;
    NewWorld(settings);
    Ads& m = MakeManager([](Ads& a) {
        a.m_useBanner = a.m_useInterstitial = true;
        a.m_timeBetweenInterAdRequests = 0;
        a.m_timeBetweenFullScreenAdShow = 0;
    });
    m.ShowBanner();

    constexpr int kThreads = 4, kCalls = 1500;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&m, &ready, &go, t] {
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kCalls; ++i) {
                switch ((i + t) % 3) {
                case 0:
                    m.RewardedHandleOnPaidEvent({});
                    break;
                case 1:
                    m.RewardedInterstitialHandleOnDidRecordImpression();
                    break;
                default:
                    m.AppOpenAdHandleOnPaidEvent({});
                    break;
                }
            }
        });
    while (ready.load() < kThreads)
        std::this_thread::yield();
    go.store(true);

    // Frames run alongside the service's threads and the callers; each yields a little so loads, shows and
    // refreshes come and go meanwhile.
    for (int frame = 0; frame < 400; ++frame) {
        world_->Step(0.016f);
        m.ShowInterstitialAd();
        m.ShowBanner();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    for (auto& th : threads)
        th.join();
    EXPECT_TRUE(service_->WaitIdle()) << "the ad service never went idle";
    Frames(3);
    int handled = 0;
    for (const auto& line : logs_)
        if (line == "[Rewarded.OnPaidEvent]" || line == "[RewardedInterstitial.OnDidRecordImpressionEvent]" ||
            line == "[AppOpenAd.OnPaidEvent]")
            ++handled;
    EXPECT_EQ(handled, kThreads * kCalls);
    const auto& inter = m.m_metrics[static_cast<int>(Ads::AdFormat::INTERSTITIAL)];
    EXPECT_GE(inter.GetValue(Ads::AdMetric::REQUEST),
              inter.GetValue(Ads::AdMetric::FILL) + inter.GetValue(Ads::AdMetric::NOFILL));
    EXPECT_GT(inter.GetValue(Ads::AdMetric::FILL), 5);
    EXPECT_GT(m.m_metrics[0].GetValue(Ads::AdMetric::FILL), 5); // banner refreshes
}
