// The house remembers: every draggable's resting place (parent by path, local pose, active, render layers, orders,
// masks and colours), what each hand holds, and the props' states (openables, switches and their lock, image
// indexes, progress values), per scene, in <DataDir>/house.json, with the previous good file kept as
// house.json.bak. A scene is captured on the main thread (at most once a second after a change, whenever it
// unloads, on pause and on quit) into a plain snapshot and serialised there; a worker writes and syncs the file, so
// no frame waits on the disk. Whenever a scene loads it is restored before its first Start. A bad file is named in
// one log line; then the backup is tried, then the scene's own layout. Eaten and binned items come back to the
// layout at the next start. A second run on the same data folder (house.lock) reads the house but never writes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "game/house/house_state.h"

namespace engine {
class Scene;
class SceneObject;
} // namespace engine

class Arm;
class Draggable;
class ImageCollection;
class Opneable;
class Progress;
class Switch;

class HouseStore {
public:
    static HouseStore* Instance;

    // Reads <DataDir>/house.json (or its backup) and restores every scene the world loads from now on. Changes are
    // saved at most once every `writeGapSeconds` of real time.
    explicit HouseStore(engine::World& world, double writeGapSeconds = 1.0);
    // Waits for the write in flight.
    ~HouseStore();
    HouseStore(const HouseStore&) = delete;
    HouseStore& operator=(const HouseStore&) = delete;

    // Captures every loaded scene and hands the file to the writer now (pause, quit).
    void SaveNow();
    // Returns once every write handed over so far is on disk.
    void Flush();
    // Forgets the saved house (the file is rewritten empty; the backup keeps the old one) and loads the active
    // scene again from its file, through the transition when there is one.
    void NewHouse();

    bool ReadOnly() const { return readOnly_; }
    const std::string& FilePath() const { return path_; }
    // Capture and serialisation of every loaded scene as SaveNow does them (the main thread's share of a save).
    std::string CaptureText();
    uint64_t WritesStarted() const { return writesStarted_; }
    uint64_t WritesFinished() const;
    // The generation of the last file known to be on disk (the store counts saves in the file itself).
    uint64_t LastWrittenGeneration() const;

private:
    struct SceneIndex {
        std::string name;
        engine::Scene* scene = nullptr; // until it unloads
        std::unordered_map<std::string, engine::Ref<engine::SceneObject>> byPath;
        std::unordered_map<const engine::SceneObject*, std::string> pathOf;
        // What a capture reads, found once at load.
        std::vector<engine::Ref<Draggable>> draggables;
        template <class T> using Named = std::vector<std::pair<engine::Ref<T>, std::string>>;
        Named<Arm> arms;
        Named<Opneable> openables;
        Named<Switch> switches;
        Named<ImageCollection> images;
        Named<Progress> progress;
    };

    void OnSceneLoaded(engine::Scene& scene);
    void OnSceneUnloading(engine::Scene& scene);
    void EndOfFrame();
    void Capture(const SceneIndex& index, SavedScene& out) const;
    bool Apply(const SceneIndex& index, const SavedScene& saved, const std::string& file);
    std::string IdentityOf(const SceneIndex& index, const engine::SceneObject* o) const;
    void LoadFile();
    bool LoadBackup();
    void Submit();
    void WriterLoop();
    bool WriteFile(const std::string& text);

    engine::World& world_;
    std::string path_, backupPath_;
    int lockFd_ = -1;
    bool readOnly_ = false;
    HouseSnapshot house_;
    std::optional<HouseSnapshot> backup_; // parsed lazily when a scene of the main file is refused
    bool backupTried_ = false;
    std::unordered_map<int, SceneIndex> scenes_; // by scene handle
    std::string forget_;                         // a scene being reloaded by NewHouse: its unloading is not captured

    engine::World::HookId hook_ = 0;
    engine::ListenerToken loadedToken_ = 0, unloadingToken_ = 0;
    uint64_t seenChanges_ = 0;
    int settleFrames_ = 0;
    bool changed_ = false, wasPaused_ = false;
    double lastWrite_ = -1e9, writeGap_ = 1.0;
    uint64_t writesStarted_ = 0;

    // The worker: one document waits at most; a newer one replaces it.
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::optional<std::pair<uint64_t, std::string>> pending_; // generation, document
    bool writing_ = false, stop_ = false, diskIsGood_ = false;
    uint64_t writesFinished_ = 0, lastWritten_ = 0;
    std::thread worker_;
};
