/*
 * Checks the start-up cover that holds the application back until it may start, with or without an
 * app-open ad. A test makes a manager and then a cover, whose first frame counts the launch in the
 * preferences, raises m_StopApp and decides whether to wait. m_InitApp follows once the ad is
 * dismissed or refused, or a wait runs out, and the listeners from AddCover record both events in
 * launch_. The stored count survives NewWorld, which lets one test play several launches.
 */
#include "ads_fixture.h"

#include "game/ads/app_open_ad_loading.h"

#include <limits>

namespace {

// What a test sees of one cover. The listeners added by AddCover fill in the counts and the time,
// and startedAt stays at -1 until the start is released.
struct Launch {
    AppOpenAdLoading* cover = nullptr;
    engine::SceneObject* loading = nullptr;
    int stops = 0;
    int starts = 0;
    double startedAt = -1;
};

} // namespace

class CoverFixture : public AdsFixture {
public:
    // Puts a start-up cover in the scene; its first frame is the next frame.
    Launch& AddCover() {
        auto& root = engine::CreateObject("Loading");
        auto& cover = root.AddComponent<AppOpenAdLoading>();
        auto& art = engine::CreateObject("Art", &root.GetTransform());
        // Starts inactive, so a test that finds it active knows that the cover switched it on.
        art.SetActive(false);
        cover.m_loadingObject = &art;
        launch_ = Launch{};
        launch_.cover = &cover;
        launch_.loading = &art;
        cover.m_StopApp.AddListener([this] { ++launch_.stops; });
        cover.m_InitApp.AddListener([this] {
            ++launch_.starts;
            launch_.startedAt = engine::Time::Now();
        });
        return launch_;
    }

    Ads& Manager(int frequency, bool useAppOpen = true) {
        return MakeManager([=](Ads& a) {
            a.m_useAppOpenAd = useAppOpen;
            a.m_appOpenAdFrequency = frequency;
        });
    }

    // One record for all covers of a test: AddCover resets it and returns a reference to it, so a
    // reference from an earlier call then shows the newer cover.
    Launch launch_;
};

// A count that has run to the top of an int (or was stored negative) starts again at one launch.
TEST_F(CoverFixture, AStoredCountOutOfRangeStartsAgain) {
    // Adding one to the largest int would overflow. Neither frequency is due on a first launch, so
    // the restarted count stays visible as 1; a due launch would have set it back to 0.
    for (int stored : {std::numeric_limits<int>::max(), -7}) {
        for (int frequency : {0, 2}) {
            SCOPED_TRACE("stored " + std::to_string(stored) + " frequency " + std::to_string(frequency));
            engine::Prefs::DeleteAll();
            engine::Prefs::SetInt(AppOpenAdLoading::PP_TIMES_OPENED, stored);
            NewWorld();
            Manager(frequency);
            AddCover();
            Frame();
            EXPECT_EQ(engine::Prefs::GetInt(AppOpenAdLoading::PP_TIMES_OPENED, -1), 1);
        }
    }
}

TEST_F(CoverFixture, LaunchCountsForEachFrequency) {
    struct Case {
        int frequency;
        std::vector<int> stored; // after launches 1..6
        std::vector<bool> due;
    };
    // The count returns to 0 on the launch that is due. With frequency 3 it is stored as 1, 2, 0,
    // so launches 3 and 6 show an ad, while frequency 0 counts on and is not due at any launch.
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6}, {false, false, false, false, false, false}},
        {1, {0, 0, 0, 0, 0, 0}, {true, true, true, true, true, true}},
        {2, {1, 0, 1, 0, 1, 0}, {false, true, false, true, false, true}},
        {3, {1, 2, 0, 1, 2, 0}, {false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        // Emptied once per frequency and not per launch, because the count has to carry over from
        // one NewWorld to the next.
        engine::Prefs::DeleteAll();
        for (size_t launch = 0; launch < c.stored.size(); ++launch) {
            SCOPED_TRACE("frequency " + std::to_string(c.frequency) + " launch " + std::to_string(launch + 1));
            NewWorld();
            Manager(c.frequency);
            AddCover();
            Frame();
            // Stored and saved before any waiting: the file already holds it.
            engine::Prefs::Reload();
            EXPECT_EQ(engine::Prefs::GetInt(AppOpenAdLoading::PP_TIMES_OPENED, -1), c.stored[launch]);
            // Outlasts the wait of about 2 s that a launch without an ad makes, so its start has
            // been released by the check below.
            RunFor(3);
            bool shown = !service_->Calls("show", AdKind::AppOpen).empty();
            EXPECT_EQ(shown, c.due[launch]);
            // A shown ad holds the start back, so it has to be dismissed before starts can be 1.
            if (shown) {
                service_->CloseFullScreen();
                Frames(2);
            }
            EXPECT_EQ(launch_.starts, 1);
        }
    }
}

TEST_F(CoverFixture, TheStartIsReleasedExactlyOnceInEveryOutcome) {
    struct Case {
        const char* name;
        std::function<void(CoverFixture&)> arrange; // before the cover's first frame
        std::function<void(CoverFixture&)> act;     // at 5 s
        double releasedFrom, releasedTo;            // game seconds after the cover's first frame
    };
    // Frequency 1 makes the first launch due. The ad is still up when act closes it at 5 s, hence
    // a release expected from 5 s on.
    auto dueWithFill = [](CoverFixture& f) { f.Manager(1); };
    const Case cases[] = {
        {"format off", [](CoverFixture& f) { f.Manager(1, false); }, nullptr, 0, 0.01},
        {"check already made", [](CoverFixture& f) { f.Manager(1).m_checkForAppOpenAdAtStartup = false; }, nullptr, 0,
         0.01},
        {"not due", [](CoverFixture& f) { f.Manager(2); }, nullptr, 2, 2.2},
        {"due, no ad in time",
         [](CoverFixture& f) {
             // Scripted before the manager exists, so that its first load already fails; the long
             // list makes repeated loads fail as well.
             f.service_->ScriptLoads(AdKind::AppOpen, std::vector<bool>(100, false));
             f.Manager(1);
         },
         nullptr, 2, 2.2},
        {"due, ad loads and is dismissed", dueWithFill, [](CoverFixture& f) { f.service_->CloseFullScreen(); }, 5, 5.2},
        {"due, ad already loaded",
         [](CoverFixture& f) {
             f.Manager(1);
             f.Frames(3); // the ad loads before the cover exists
         },
         [](CoverFixture& f) { f.service_->CloseFullScreen(); }, 5, 5.2},
        {"due, show refused", [](CoverFixture& f) { f.Manager(1).m_appPausedInternally = true; }, nullptr, 0, 0.5},
        {"due, failed to present",
         [](CoverFixture& f) {
             f.service_->ScriptShows(AdKind::AppOpen, {false});
             f.Manager(1);
         },
         nullptr, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Prefs::DeleteAll();
        NewWorld();
        c.arrange(*this);
        Launch& l = AddCover();
        Frame(); // the cover's first frame
        double first = engine::Time::Now();
        EXPECT_EQ(l.stops, 1);
        // Half a frame short of 5 s, so that rounding in the summed clock cannot add a frame: 49
        // frames give 4.9 s, which is below 4.95, and the 50th ends the loop at 5 s.
        RunFor(5 - 0.05);
        if (c.act)
            c.act(*this);
        // Runs on well past the release, so that a second one would show up in starts.
        RunFor(10);
        EXPECT_EQ(l.starts, 1);
        // The lower bound allows one frame of 0.1 s and a little rounding: a start expected from 2
        // s may be recorded at 1.89 s.
        EXPECT_GE(l.startedAt - first, c.releasedFrom - 0.11);
        EXPECT_LE(l.startedAt - first, c.releasedTo);
        EXPECT_FALSE(l.loading->ActiveSelf());
    }
}

TEST_F(CoverFixture, TheTimeLimitNeverTurnsTheInterfaceOnUnderAShownAd) {
    Manager(1);
    Launch& l = AddCover();
    Frame();
    RunFor(12); // past the 10 s limit, the app-open ad still up
    // Without an ad on the screen the next check would prove nothing, so the test ends here if
    // there is none.
    ASSERT_TRUE(service_->ShownFullScreen().has_value());
    EXPECT_EQ(l.starts, 0);
    service_->CloseFullScreen();
    RunFor(0.2);
    EXPECT_EQ(l.starts, 1);
    EXPECT_FALSE(l.loading->ActiveSelf());
}

TEST_F(CoverFixture, TheCoverIsUpWhileItWaits) {
    // The first of two launches is not due, so the cover only waits out its 2 s: it is still up at
    // 1.5 s and gone by 2.5 s.
    Manager(2);
    Launch& l = AddCover();
    Frame();
    EXPECT_TRUE(l.loading->ActiveSelf());
    RunFor(1.5);
    EXPECT_TRUE(l.loading->ActiveSelf());
    EXPECT_EQ(l.starts, 0);
    RunFor(1);
    EXPECT_FALSE(l.loading->ActiveSelf());
    EXPECT_EQ(l.starts, 1);
}

TEST_F(CoverFixture, ACoverInALaterSceneReleasesAtOnce) {
    Manager(1);
    AddCover();
    RunFor(3);
    service_->CloseFullScreen();
    Frames(2);
    // There is no NewWorld in between, so this cover belongs to the same run, under the same
    // manager, and does not wait again.
    Launch& second = AddCover();
    Frame();
    EXPECT_EQ(second.starts, 1);
    EXPECT_EQ(engine::Prefs::GetInt(AppOpenAdLoading::PP_TIMES_OPENED, -1), 0); // counted once per run
}

TEST_F(CoverFixture, TheCoverLeavingTheLoadedEventDuringItsRaiseSparesTheOtherListeners) {
    Manager(1);
    Launch& l = AddCover();
    Frame(); // the cover listens from its first frame
    int others = 0;
    // Subscribed after the cover, so this is the listener that could be skipped when the cover
    // removes itself in the middle of the raise.
    engine::Subscription<> other(Ads::OnAppOpenAdLoaded, [&] { ++others; });
    RunFor(1);
    EXPECT_EQ(service_->Calls("show", AdKind::AppOpen).size(), 1u); // the cover got it and left
    EXPECT_EQ(others, 1);
    service_->CloseFullScreen();
    Frames(3); // a new ad loads after the dismissal: only the other listener hears it
    EXPECT_EQ(others, 2);
    EXPECT_EQ(service_->Calls("show", AdKind::AppOpen).size(), 1u);
    EXPECT_EQ(l.starts, 1);
}
