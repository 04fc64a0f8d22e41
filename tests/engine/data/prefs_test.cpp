/*
 * Exercises the preferences store against real folders: typed reads with defaults, saving and
 * reloading, damaged or unreadable files, and saves cut short by a kill. Prefs is static state
 * that loads its file on the first read after Reload, so a test puts a file in place and then
 * reads to trigger the load. The fixture gives each test its own folder. Checks that change the
 * user or end in a kill run in forked children, since both affect a whole process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/data/file_io.h"
#include "engine/data/prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DataDir();
        dir_ = fs::path(saved_) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removes what an earlier run of the same test may have left, since the folder name is the
        // test's name and does not change between runs.
        fs::remove_all(dir_);
        SetDataDir(dir_.string());
        // Forgets values held in memory from the previous test; changing the folder alone is not
        // relied on for that.
        Prefs::Reload();
    }
    void TearDown() override {
        SetDataDir(saved_);
        Prefs::Reload();
    }
    std::string saved_;
    fs::path dir_;
};

TEST_F(PrefsTest, AbsentOrOtherTypedKeysReadAsTheDefault) {
    EXPECT_EQ(Prefs::GetInt("Downstairs"), 0);
    EXPECT_EQ(Prefs::GetInt("Downstairs", 4), 4);
    EXPECT_FALSE(Prefs::HasKey("Downstairs"));
    Prefs::SetString("idioma", "Spanish");
    // The key exists but holds a string, so an integer read gives the caller's default instead of
    // a conversion.
    EXPECT_EQ(Prefs::GetInt("idioma", 9), 9);
    EXPECT_EQ(Prefs::GetString("idioma"), "Spanish");
    Prefs::DeleteKey("idioma");
    EXPECT_EQ(Prefs::GetString("idioma", "English"), "English");
}

TEST_F(PrefsTest, SavedValuesComeBackWithTheirTypes) {
    Prefs::SetInt("currentRoom", 3);
    Prefs::SetFloat("volume", 2.0f);
    // The quote inside the value has to survive being escaped in the JSON file and read back.
    Prefs::SetString("WgFZ^su8waxV8aDD4yU$g$Y", "x\"y");
    ASSERT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("currentRoom"), 3);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 2.0f); // a whole float stays a float
    // The stored 2.0 is not offered as the integer 2: the type is kept through the file, so the
    // default comes back.
    EXPECT_EQ(Prefs::GetInt("volume", -1), -1);
    EXPECT_EQ(Prefs::GetString("WgFZ^su8waxV8aDD4yU$g$Y"), "x\"y");
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json"));
    for (auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename(), "prefs.json"); // no temp left
}

TEST_F(PrefsTest, UnreadableFileIsMovedAsideAndDefaultsAreUsed) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "prefs.json") << "{\"rated\": 1, broken";
    LogCapture log;
    // This read triggers the load, so the capture above must already exist to see the error line.
    EXPECT_EQ(Prefs::GetInt("rated", 0), 0);
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json.unreadable"));
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    // Once the bad file is out of the way, saving has to work again and write a fresh file under
    // the usual name.
    Prefs::SetInt("rated", 1);
    EXPECT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("rated"), 1);
}

// What a bad prefs file leads to. Corrupt (read but not a JSON object, or too large): moved aside to the first
// free numbered name, never over an earlier copy, and saving works. Unreadable (a folder, a FIFO, a device): left
// as it is, read without blocking or filling memory, and never written over.
TEST_F(PrefsTest, EveryKindOfBadFileIsHandledAsWhatItIs) {
    // One row per kind of bad file. The oversized one is spaces followed by {}, which would parse
    // if read whole, so only its size can make it fail.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        ErrorCode code;     // what the read found (and one error line says)
        const char* keptAs; // the bad file afterwards (its own name when left in place)
        bool saves;         // a save goes through
    } cases[] = {
        {"corrupt", [](const fs::path& f) { std::ofstream(f) << "{\"rated\": 1, broken"; }, ErrorCode::PrefsCorrupt,
         "prefs.json.unreadable", true},
        {"second corrupt",
         [](const fs::path& f) {
             // An earlier kept copy already holds the first name, which forces the new one to .1.
             // The file itself is valid JSON but an array, and that counts as corrupt too.
             std::ofstream(f.string() + ".unreadable") << "first";
             std::ofstream(f) << "[1, 2]";
         },
         ErrorCode::PrefsCorrupt, "prefs.json.unreadable.1", true},
        {"too large", [](const fs::path& f) { std::ofstream(f) << std::string(kMaxDataFileBytes + 1, ' ') << "{}"; },
         ErrorCode::PrefsCorrupt, "prefs.json.unreadable", true},
        {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, ErrorCode::PrefsUnreadable,
         "prefs.json", false},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, ErrorCode::PrefsUnreadable,
         "prefs.json", false},
        {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         ErrorCode::PrefsUnreadable, "prefs.json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path file = dir_ / "prefs.json";
        c.make(file);
        // symlink_status looks at the link itself rather than its target, so the /dev/zero row
        // records a link and would notice it being replaced by a regular file.
        const auto type = fs::symlink_status(file).type();
        Prefs::Reload();
        // Opened after Reload and before the first read, because the load and its single error
        // line happen in that read.
        LogCapture log;
        EXPECT_EQ(Prefs::GetInt("rated", 7), 7);
        EXPECT_EQ(Prefs::FileError().code, c.code) << Prefs::FileError();
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / c.keptAs))) << c.keptAs;
        // Made into a string so that the text is compared, not two pointers.
        if (std::string(c.keptAs) == "prefs.json") {
            EXPECT_EQ(fs::symlink_status(file).type(), type) << "left as it was";
        }
        // Only the row with an earlier copy produces this name; its older file must still hold
        // "first".
        if (fs::exists(dir_ / "prefs.json.unreadable.1")) {
            std::ifstream first(dir_ / "prefs.json.unreadable");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "first") << "an earlier copy was lost";
        }
        // A change in memory is accepted in all rows; what differs is whether Save may write it
        // out.
        Prefs::SetInt("rated", 1);
        Result<void> saved = Prefs::Save();
        EXPECT_EQ(saved.ok(), c.saves) << saved.error();
        if (!c.saves) {
            EXPECT_EQ(saved.code(), ErrorCode::PrefsNotSaved);
        }
        if (!c.saves) {
            EXPECT_EQ(fs::symlink_status(file).type(), type) << "saved over a file it could not read";
        }
    }
}

// Checks that need a user the files are closed to: run in a child as "nobody" when the tests run as root.
int AsAnotherUser(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it. A run that is not root keeps its own user.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(100);
        // _exit skips exit handlers and static destructors, so the child does not run the test
        // program's own shutdown.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(PrefsTest, AFileItCannotReadOrMoveIsLeftAsItIsAndSaidSo) {
    // Under /tmp itself: the test's own temporary folder is closed to other users.
    const fs::path base = fs::path("/tmp") / ("dollhouse-prefs-perm-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "closed");
    fs::create_directories(base / "readonly");
    // Other users need read and search rights on the base folder, or the child would fail here
    // instead of at the file under test.
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(base / "closed" / "prefs.json") << "{\"rated\": 1}";
    // The content is valid, so only the missing permission can make the read fail; the file must
    // not be treated as corrupt.
    fs::permissions(base / "closed" / "prefs.json", fs::perms::none);
    std::ofstream(base / "readonly" / "prefs.json") << "not json";
    // The file can be read, but its folder cannot be written, so the corrupt file is found and
    // then cannot be renamed.
    fs::permissions(base / "readonly", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Runs the checks in the child and returns 0, or the number of the first failure: 1 for a
    // wrong default, 2 for a wrong error or error count, 3 for a save that went through. The
    // changed data folder and Prefs state end with the child.
    auto check = [](const fs::path& dir, ErrorCode found) {
        return AsAnotherUser([&] {
            SetDataDir(dir.string());
            Prefs::Reload();
            LogCapture log;
            if (Prefs::GetInt("rated", 7) != 7)
                return 1;
            if (Prefs::FileError().code != found || log.Count(LogLevel::Error) != 1) {
                // The parent sees only an exit code, so the captured lines are printed for whoever
                // has to read the failure.
                for (const std::string& line : log.Texts())
                    std::fprintf(stderr, "%s\n", line.c_str());
                return 2;
            }
            if (Prefs::Save())
                return 3;
            return 0;
        });
    };
    EXPECT_EQ(check(base / "closed", ErrorCode::PrefsUnreadable), 0) << "permission denied is not corruption";
    EXPECT_TRUE(fs::exists(base / "closed" / "prefs.json"));
    EXPECT_EQ(check(base / "readonly", ErrorCode::PrefsKeptAside), 0);
    EXPECT_TRUE(fs::exists(base / "readonly" / "prefs.json"));
    // Deleting a file needs write permission on its folder, so this comes before the removal.
    fs::permissions(base / "readonly", fs::perms::owner_all);
    fs::remove_all(base);
}

// A save killed mid-way leaves its temporary file; the next start removes it unless its writer is still running.
TEST_F(PrefsTest, TemporariesOfKilledSavesAreRemovedAtStart) {
    fs::create_directories(dir_);
    // The parent process is certainly running, so its id stands for a writer that is still alive.
    // The number 99999999 in the list is above the largest process id Linux hands out, so it
    // stands for a dead one.
    const std::string alive = "prefs.json.tmp" + std::to_string(::getppid());
    for (const std::string& name : {std::string("prefs.json.tmp99999999"), alive, std::string("prefs.json.tmpx")})
        std::ofstream(dir_ / name) << "{";
    Prefs::Reload();
    // The clean-up happens with the load, so this read is needed before the files are checked.
    EXPECT_EQ(Prefs::GetInt("rated", 7), 7);
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp99999999"));
    EXPECT_TRUE(fs::exists(dir_ / alive)) << "another running game's save";
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json.tmpx")) << "not a temporary of ours";
}

TEST_F(PrefsTest, AKillDuringSavingLeavesTheOldOrTheNewFileNeverATornOne) {
    // Each generation writes one big value made of a single repeated letter; a torn file would mix or cut them.
    Prefs::SetString("big", std::string(300000, 'a'));
    ASSERT_TRUE(Prefs::Save());
    for (int round = 0; round < 8; ++round) {
        const pid_t pid = fork();
        // Must stop here if fork failed: pid would be -1, and kill with -1 signals every process
        // this user may signal.
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child saves without end until it is killed, so it never returns into the test.
            // The letters run from b to u and then repeat.
            for (int i = 0;; ++i) {
                Prefs::SetString("big", std::string(300000, static_cast<char>('b' + i % 20)));
                Prefs::Save();
            }
        }
        // The delay grows from 2000 to 12500 microseconds over the eight rounds, so the kills land
        // at different points of a save.
        usleep(static_cast<useconds_t>(2000 + round * 1500));
        kill(pid, SIGKILL);
        int status = 0;
        // Waiting confirms that the child is gone before the file is read, and leaves no zombie
        // behind.
        waitpid(pid, &status, 0);
        std::ifstream in(dir_ / "prefs.json");
        // With exceptions turned off, a cut file gives a discarded value, which lets the check
        // below name the round.
        nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "round " << round;
        const std::string big = doc.value("big", std::string());
        ASSERT_EQ(big.size(), 300000u);
        // No character differs from the first, so the value comes from a single save; with the
        // size check this rules out a mixed or shortened one.
        EXPECT_EQ(big.find_first_not_of(big[0]), std::string::npos);
    }
}

} // namespace
