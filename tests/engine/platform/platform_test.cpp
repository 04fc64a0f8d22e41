/*
 * Checks the engine's platform services through their static interfaces: key state, clock, system
 * info, screen, URL opening, logging and text resources. Much of that state is shared by the whole
 * process, so a test that fixes the clock, the language, the screen or the URL opener puts it back
 * before it ends, or later tests would see it. The usual pattern is to set a known state, make the
 * call, then compare with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/input_queue.h"
#include "engine/core/keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/text_resources.h"
#include "engine/platform/clock.h"
#include "engine/platform/open_url.h"
#include "engine/platform/screen.h"
#include "engine/platform/system_info.h"

using namespace engine;

namespace {

TEST(KeysTest, OnlyThisFramesDigitsAndEscapeCount) {
    World world;
    InputQueue::Push(InputEvent::Key("3"));
    InputQueue::Push(InputEvent::Key("Escape"));
    InputQueue::Push(InputEvent::Key("KP_3"));
    world.Step(0.1f);
    EXPECT_TRUE(Keys::WentDown(Key::Alpha3));
    EXPECT_TRUE(Keys::WentDown(Key::Escape));
    EXPECT_FALSE(Keys::WentDown(Key::Alpha4));
    // Nothing was pushed before this step, so the key press from the previous frame must be gone:
    // WentDown holds for one frame.
    world.Step(0.1f);
    EXPECT_FALSE(Keys::WentDown(Key::Alpha3));
}

TEST(ClockTest, UtcAndLocalCalendarDates) {
    // 951782400 is midnight at the start of that day. Adding 23 h 30 min and then the 60 minutes
    // of offset gives 00:30 on 1 March, so one instant checks both the leap day and the change of
    // month.
    Clock::SetFixed(951782400 + 23 * 3600 + 30 * 60, 60); // 2000-02-29 23:30 UTC, local one hour ahead
    const DateTime utc = Clock::UtcNow(), local = Clock::LocalNow();
    EXPECT_EQ(utc.year, 2000);
    EXPECT_EQ(utc.month, 2);
    EXPECT_EQ(utc.day, 29);
    EXPECT_EQ(utc.hour, 23);
    EXPECT_EQ(utc.dayOfWeek, 2); // a Tuesday
    // Counted from one: 31 days of January plus 29 of February.
    EXPECT_EQ(utc.dayOfYear, 60);
    EXPECT_EQ(local.month, 3);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, 0);
    Clock::ClearFixed();
    EXPECT_GT(Clock::UtcNow().year, 2020);
}

TEST(SystemInfoTest, LanguageNamesFromCodesAndLocales) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"es", "Spanish"},      {"pt_BR.UTF-8", "Portuguese"}, {"fr-FR", "French"},
                 {"Italian", "Italian"}, {"english", "English"},        {"xx", "Unknown"}};
    // The table covers a bare code, locales with an underscore and an encoding or with a hyphen, a
    // full name, a name in lower case and an unknown code.
    for (auto& c : cases)
        EXPECT_EQ(SystemInfo::LanguageName(c.in), c.out) << c.in;
    SystemInfo::SetLanguage("Spanish");
    EXPECT_EQ(SystemInfo::Language(), "Spanish");
    EXPECT_FALSE(SystemInfo::IsEditor());
    EXPECT_FALSE(SystemInfo::ApplicationId().empty());
    SystemInfo::Reset();
}

TEST(SystemInfoTest, VersionIsTheProjectsVersion) {
    // One place for the version: the project line of the build file.
    std::ifstream in(DOLLHOUSE_SOURCE_DIR "/CMakeLists.txt");
    std::string line, version;
    // The line is read before the version is tested, so one more line is consumed after the match,
    // but the loop ends without parsing it.
    while (std::getline(in, line) && version.empty()) {
        const auto at = line.find("project(dollhouse VERSION ");
        if (at != std::string::npos) {
            // 26 is the length of the searched text, trailing space included; it must change
            // together with that text. Extraction stops at the next blank.
            std::istringstream words(line.substr(at + 26));
            words >> version;
        }
    }
    ASSERT_FALSE(version.empty()) << "no project version in CMakeLists.txt";
    SystemInfo::Reset();
    EXPECT_EQ(SystemInfo::Version(), version);
}

TEST(ScreenTest, SafeAreaFollowsAFullScreenResize) {
    // Screen state is static, so it is saved here and restored at the end.
    const ScreenState saved = Screen::State();
    Screen::SetSize(1920, 1080);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 1920, 1080));
    // This differs from the full 1920x1080 area, which makes it custom. It stays as it is even
    // though 80 + 1760 = 1840 is wider than the new 1280.
    Screen::SetSafeArea({80, 0, 1760, 1080});
    Screen::SetSize(1280, 720);
    EXPECT_EQ(Screen::SafeArea(), Rect(80, 0, 1760, 1080)); // a custom safe area is left alone
    EXPECT_FLOAT_EQ(Screen::Dpi(), 0);
    Screen::Set(saved);
}

struct Recording : UrlOpener {
    // Not owned: the vector must outlive the opener, which is handed to Application.
    std::vector<std::string>* seen;
    explicit Recording(std::vector<std::string>* s) : seen(s) {}
    void Open(const std::string& url) override { seen->push_back(url); }
};

TEST(OpenUrlTest, EveryCallIsRecordedAndOnlyWebLinksCountAsWeb) {
    std::vector<std::string> opened;
    Application::SetUrlOpener(std::make_unique<Recording>(&opened));
    Application::ClearOpenedUrls();
    Application::OpenURL("market://details?id=com.example");
    Application::OpenURL("https://example.com/privacy");
    EXPECT_EQ(Application::OpenedUrls().size(), 2u);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(Application::IsWebLink("https://example.com/a?b=c"));
    EXPECT_FALSE(Application::IsWebLink("market://details?id=x"));
    EXPECT_FALSE(Application::IsWebLink("https://example.com/ a"));
    EXPECT_FALSE(Application::IsWebLink("javascript:alert(1)"));
    EXPECT_FALSE(Application::IsWebLink("-https://x"));
    // Replaces the opener that points into the local vector before that vector is destroyed.
    Application::SetUrlOpener(std::make_unique<RecordingUrlOpener>());
}

TEST(OpenUrlTest, TheDesktopOpenerRefusesWhatTheLinkRuleRefuses) {
    LogCapture log;
    DesktopUrlOpener desktop;
    // In a URL, what stands before the @ is user information, so the host here is evil.example.
    desktop.Open("https://play.google.com@evil.example/");
    desktop.Open("market://details?id=com.example");
    EXPECT_TRUE(log.Contains("OpenURL refused: https://play.google.com@evil.example/"));
    EXPECT_TRUE(log.Contains("OpenURL (not opened on the desktop): market://details?id=com.example"));
}

TEST(LogTest, ControlCharactersAreEscapedSoALineStaysOneLine) {
    LogCapture log;
    // The explicit length of 36 is needed because the text holds a zero byte: built from the
    // pointer alone, the string would end after "a". Recount it when the text changes.
    Log(std::string("refused: a\0b\nforged: yes\r\t\x1b[31m\x7f end", 36));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "refused: a\\x00b\\nforged: yes\\r\\t\\x1b[31m\\x7f end");
}

TEST(TextResourcesTest, RefusesPathsInNames) {
    // Names with a path separator get their own error code, distinct from the one for a
    // well-formed name that has no file.
    EXPECT_EQ(TextResources::Load("../secret").code(), ErrorCode::ContentBadName);
    EXPECT_EQ(TextResources::Load("a/b").code(), ErrorCode::ContentBadName);
    EXPECT_EQ(TextResources::Load("DoesNotExist").code(), ErrorCode::FileMissing);
}

} // namespace
