// One reset puts every engine-wide store back to what the installed context gives, so a test that dirties them
// leaves nothing for the next; the base fixture relies on exactly this.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/sound_log.h"
#include "engine/core/context.h"
#include "engine/core/input_queue.h"
#include "engine/core/keys.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/random.h"
#include "engine/core/render_log.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/platform/clock.h"
#include "engine/platform/open_url.h"
#include "engine/platform/screen.h"
#include "engine/platform/system_info.h"
#include "engine/render/sorting_layers.h"
#include "engine/setup/setup.h"

namespace {

using namespace engine;

TEST(ResetEngineState, PutsEveryEngineStoreBackToTheInstalledContext) {
    // A reference will do here, as this test installs no other context; the directories are copied
    // because the setters below change them.
    const Context& c = CurrentContext();
    const std::string contentDir = ContentDir(), dataDir = DataDir();
    Screen::SetSize(123, 45);
    InputQueue::Push(InputEvent::Key("Escape"));
    // Escape goes through the frame into Keys, while the 1 pushed afterwards stays queued, so both
    // the current frame and the waiting input are dirty.
    InputQueue::BeginFrame();
    Keys::BeginFrame(InputQueue::FrameEvents());
    InputQueue::Push(InputEvent::Key("1"));
    MainQueue::Post([] {});
    MainQueue::PostAfter(60, [] {});
    Clock::SetFixed(1'000'000);
    Application::OpenURL("mailto:someone@example.com");
    SoundLog::Record(SoundEvent::Kind::Start, "clip.wav", 0, 1, false);
    int sunk = 0;
    // The sink holds a reference to a local, so one that outlived the test would write to a dead
    // variable.
    SetRenderLogSink([&](const std::string&) { ++sunk; });
    Log("a line before the reset");
    SystemInfo::SetApplicationId("com.example.other");
    SystemInfo::SetLanguage("Klingon");
    Layers::SetName(20, "Stray");
    SortingLayer::SetOrder({"Default", "Stray"});
    // Flipped rather than set to a fixed value, so it changes whatever it was before; the frame
    // clock below is treated alike.
    SetThreadsAvailable(!ThreadsAvailable());
    MainQueue::UseFrameClock(!MainQueue::UsesFrameClock());
    SetContentDir("/nowhere/content");
    SetDataDir("/nowhere/data");
    Prefs::SetInt("unsaved", 7);

    ResetEngineState();

    EXPECT_EQ(Screen::State().width, ScreenState{}.width);
    EXPECT_EQ(Screen::State().height, ScreenState{}.height);
    // A key left waiting in the queue would show up only once a new frame takes it in.
    InputQueue::BeginFrame();
    EXPECT_TRUE(InputQueue::FrameEvents().empty());
    EXPECT_FALSE(Keys::WentDown(Key::Escape));
    EXPECT_EQ(MainQueue::Pending(), 0u);
    EXPECT_NE(Clock::UnixSeconds(), 1'000'000);
    EXPECT_TRUE(Application::OpenedUrls().empty());
    EXPECT_TRUE(SoundLog::Recent().empty());
    RenderLog("after the reset");
    EXPECT_EQ(sunk, 0);
    for (const std::string& line : LogHistory::RecentText(10))
        EXPECT_EQ(line.find("before the reset"), std::string::npos) << line;
    EXPECT_EQ(SystemInfo::ApplicationId(), c.names.applicationId);
    EXPECT_EQ(SystemInfo::Language(), c.language.empty() ? "English" : c.language);
    EXPECT_EQ(Layers::LayerToName(20), c.names.physicsLayers[20]);
    EXPECT_EQ(SortingLayer::Count(), static_cast<int>(c.names.sortingLayers.size()));
    // Either flag is enough to turn threads off: a replayable context gives no threads and, on the
    // next line, the frame clock.
    EXPECT_EQ(ThreadsAvailable(), !c.noThreads && !c.replayable);
    EXPECT_EQ(MainQueue::UsesFrameClock(), c.replayable);
    EXPECT_EQ(ContentDir(), contentDir);
    // Where the context names no data directory, the one in force before the test has to come
    // back.
    EXPECT_EQ(DataDir(), c.dataDir.empty() ? dataDir : c.dataDir);
    EXPECT_EQ(Prefs::GetInt("unsaved", -1), -1);
}

// A fixed seed in the context fixes the sequence again on every reset: each test that draws starts the same way.
TEST(ResetEngineState, AFixedSeedRestartsTheSequence) {
    // A copy, since the seeded context is about to become the current one and the old values are
    // needed again at the end.
    const Context before = CurrentContext();
    Context seeded = before;
    seeded.seed = 1234;
    InstallContext(seeded);
    // These draws follow the install with no reset between, so installing alone must already start
    // the seeded sequence.
    std::vector<int> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(Random::Range(0, 1000));
    ResetEngineState();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Random::Range(0, 1000), first[static_cast<size_t>(i)]) << i;
    // Install first, then reset: the reset takes its values from whichever context is installed.
    InstallContext(before);
    ResetEngineState();
}

} // namespace
