/*
 * Checks how files on disk are read and how failures are reported. ReadRegularFile accepts only
 * regular files up to a size limit and returns a status, while ReadFile gives the same outcome as
 * an error code and message. The content loaders are then run against a FIFO and an endless
 * device, where a careless read would block or never finish. The data folder and controller syntax
 * tests check that messages name the path or the place. Tests that change the content or data
 * folder put the old one back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/anim/controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/file_io.h"
#include "engine/data/scenes.h"
#include "engine/render/skeleton.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The process id keeps parallel test processes apart. Tests in the same process share this folder,
// so each removes it when done.
fs::path Scratch() {
    const fs::path dir = fs::temp_directory_path() / ("dollhouse-files-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

TEST(FileIoTest, OnlyRegularFilesWithinTheLimitAreRead) {
    const fs::path dir = Scratch();
    std::ofstream(dir / "small") << "12345";
    // 2000 bytes against the limit of 1000 used below.
    std::ofstream(dir / "big") << std::string(2000, 'x');
    ::mkfifo((dir / "fifo").c_str(), 0600);
    // Reading /dev/zero never reaches an end, so it has to be turned away by its type rather than
    // by its size. The other link points to a regular file and is followed.
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink(dir / "small", dir / "link");
    using S = FileRead::Status;
    using E = ErrorCode;
    // One row per kind of path, with the outcome expected from both readers. The last row is the
    // folder itself.
    const struct {
        const char* name;
        S status;
        E code;
    } cases[] = {
        {"small", S::Ok, E::None},
        {"link", S::Ok, E::None},
        {"missing", S::Missing, E::FileMissing},
        {"big", S::TooLarge, E::ContentTooLarge},
        {"fifo", S::NotRegular, E::FileNotRegular},
        {"zero", S::NotRegular, E::FileNotRegular},
        {".", S::NotRegular, E::FileNotRegular},
    };
    for (const auto& [name, status, code] : cases) {
        const FileRead r = ReadRegularFile((dir / name).string(), 1000);
        EXPECT_EQ(r.status, status) << name << ": " << r.reason;
        // A reason is present exactly when the read did not succeed.
        EXPECT_EQ(r.ok(), r.reason.empty()) << name;
        const Result<std::string> read = ReadFile((dir / name).string(), 1000);
        EXPECT_EQ(read.code(), code) << name << ": " << read.error();
        if (!read) {
            // rfind with position 0 can match only at the start, so a result of 0 means that the
            // message begins with the path.
            EXPECT_EQ(read.error().message.rfind((dir / name).string(), 0), 0u) << "names the file";
        }
    }
    EXPECT_EQ(ReadRegularFile((dir / "small").string(), 1000).text, "12345");
    // The limit is inclusive: five bytes pass a limit of 5.
    EXPECT_EQ(ReadRegularFile((dir / "small").string(), 5).text, "12345") << "exactly at the limit";
    fs::remove_all(dir);
}

// Every loader of the game's files goes through the same read: a FIFO or a link to /dev/zero in place of a scene,
// a text table, a controller, a skeleton or a sound neither blocks nor fills the memory; each gives its log line.
TEST(FileIoTest, SpecialFilesInPlaceOfContentNeitherHangNorFillMemory) {
    const fs::path dir = Scratch() / "content";
    const std::string savedContent = ContentDir();
    SetContentDir(dir.string());
    struct Case {
        const char* folder;
        const char* extension;
        // Loaders report in different ways. Scenes and texts return an error code; the other three
        // are judged by the log line they write, and their return value is ignored.
        std::function<bool(const std::string&)>
            load; // true when the loader reported the file (relative path) as unusable
    } cases[] = {
        {"scenes", ".json",
         [](const std::string& file) {
             // The world is made per call, so each scene load starts from a fresh one.
             World world;
             Scenes::Register("Special", ContentPath(file));
             return Scenes::LoadNow("Special", LoadMode::Single).code() == ErrorCode::SceneUnreadable;
         }},
        {"texts", ".csv",
         [](const std::string& file) { return ReadFile(ContentPath(file)).code() == ErrorCode::FileNotRegular; }},
        {"controllers", ".json",
         [](const std::string& file) {
             LogCapture log;
             LoadController(file);
             return log.Contains("not a regular file");
         }},
        {"skeletons", ".json",
         [](const std::string& file) {
             LogCapture log;
             LoadSkeleton(file);
             return log.Contains("not a regular file");
         }},
        {"sounds", ".wav",
         [](const std::string& file) {
             LogCapture log;
             LoadAudioClip(file);
             return log.Contains("not a regular file");
         }},
    };
    // Both special kinds are tried with each loader. Opening a FIFO that has no writer blocks a
    // plain read, while the device would feed it without end.
    for (const char* kind : {"fifo", "zero"}) {
        for (const Case& c : cases) {
            const std::string file = std::string(c.folder) + "/special_" + kind + c.extension; // loaders cache by name
            SCOPED_TRACE(file);
            // Clears the previous round, so only the file under test exists.
            fs::remove_all(dir);
            const fs::path path = dir / file;
            fs::create_directories(path.parent_path());
            if (std::string(kind) == "fifo")
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            else
                fs::create_symlink("/dev/zero", path);
            EXPECT_TRUE(c.load(file));
        }
    }
    SetContentDir(savedContent);
    // The content folder sits inside the scratch folder, so removing its parent clears both.
    fs::remove_all(dir.parent_path());
}

TEST(FileIoTest, ADataFolderThatCannotBeMadeIsAnErrorNamingIt) {
    const fs::path dir = Scratch();
    std::ofstream(dir / "file") << "in the way";
    const std::string saved = DataDir();
    // A regular file stands where a parent folder would have to be, so the folder cannot be
    // created even when running as root.
    SetDataDir((dir / "file" / "data").string());
    const Result<void> blocked = EnsureDataDir();
    // Here two levels are missing, which shows that the parents are created as well.
    SetDataDir((dir / "fresh" / "data").string());
    const Result<void> made = EnsureDataDir();
    // Both results are already held in locals, so the setting can go back before the checks.
    SetDataDir(saved);
    EXPECT_EQ(blocked.code(), ErrorCode::DataDirUnavailable);
    EXPECT_NE(blocked.error().message.find((dir / "file" / "data").string()), std::string::npos) << blocked.error();
    EXPECT_TRUE(made) << made.error();
    EXPECT_TRUE(fs::is_directory(dir / "fresh" / "data"));
    fs::remove_all(dir);
}

TEST(FileIoTest, ABrokenControllerSaysWhereItBroke) {
    // The doubled comma sits on the third line of the text, after two line breaks, and that is the
    // line the message must give.
    const auto parsed = ParseController("{\n  \"parameters\": [\n    {\"name\": \"a\",, }\n  ]\n}");
    EXPECT_EQ(parsed.code(), ErrorCode::ControllerSyntax) << parsed.error();
    EXPECT_NE(parsed.error().message.find("line 3, column"), std::string::npos) << parsed.error(); // the place
}

} // namespace
