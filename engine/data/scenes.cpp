/*
 * Turns scene JSON into live objects and runs a queue of loads and unloads for the current world.
 * Text is parsed first, often on another thread, and the files it mentions go to the hooks; a
 * Builder then fills a scene not yet in the world, and Activate swaps or adds it. Async calls only
 * append a Request, which Process works through in order during the SceneLoads phase of a later
 * frame, while the Now calls do both steps at once. Registry, hooks and prefetched parses are
 * process-wide, each group behind its own mutex.
 */
#include "engine/data/scenes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/world.h"
#include "engine/data/component_registry.h"
#include "engine/data/content.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Check error, not doc, to learn whether a parse worked: a document whose root is not an object
// leaves both set. The shared pointer lets copies taken from a shared future share one document.
struct Parsed {
    std::shared_ptr<Json> doc;
    Error error; // code None when parsed
};

std::mutex g_registryMutex;
// The transparent comparator lets a string_view be looked up without building a string first.
std::map<std::string, std::string, std::less<>> g_registry;

std::mutex g_hookMutex;
std::function<void(const std::vector<std::string>&)> g_pictureHook;
std::function<void()> g_builtHook;
std::function<void(const std::vector<std::string>&)> g_soundHook;

// The lower-case four-character extension of a file name longer than that ("" otherwise).
std::string Extension(const std::string& s) {
    if (s.size() < 5)
        return {};
    // Four characters are taken wherever the dot is, so "a.PNG" gives ".png" but "a.jpeg" gives
    // "jpeg", which matches none of the known kinds.
    std::string ext = s.substr(s.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII names can be.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool IsSoundPath(const std::string& s) {
    const std::string ext = Extension(s);
    return ext == ".wav" || ext == ".ogg";
}

bool IsPicturePath(const std::string& s) {
    const std::string ext = Extension(s);
    return ext == ".svg" || ext == ".png";
}

// Walks values only, not object keys, and appends each path once, in the order first met. The
// search for duplicates is linear in the paths found so far. Anything nested more than 256 levels
// down is passed over without an error.
void CollectPictures(const nlohmann::json& j, std::vector<std::string>& out, int depth = 0) {
    if (depth > 256)
        return;
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if ((IsPicturePath(s) || IsSoundPath(s)) && std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    } else if (j.is_structured()) {
        for (const auto& v : j)
            CollectPictures(v, out, depth + 1);
    }
}

// Runs inside ParseText, so with async parsing the hooks are called on the parsing thread, and for
// a prefetch that can be long before the scene is built. Hooks must cope with both.
void HandOverPictures(const nlohmann::json& doc) {
    std::function<void(const std::vector<std::string>&)> hook, sounds;
    {
        // The hooks are copied under the lock and called after it is released, so a slow hook does
        // not hold up others and a hook may itself call a setter without deadlock.
        std::lock_guard lock(g_hookMutex);
        hook = g_pictureHook;
        sounds = g_soundHook;
    }
    if (!hook && !sounds)
        return;
    std::vector<std::string> files;
    CollectPictures(doc, files);
    // Sounds first: a scene's music is one long decode, best started before the many pictures.
    std::vector<std::string> heard, seen;
    // Moving the strings leaves files with hollow entries; it is not read again after this loop.
    for (auto& f : files)
        (IsSoundPath(f) ? heard : seen).push_back(std::move(f));
    if (sounds && !heard.empty())
        sounds(heard);
    if (hook && !seen.empty())
        hook(seen);
}

// The path is kept so that LoadAsync can tell whether the name still resolves to the file that was
// parsed.
struct Prefetched {
    std::string path;
    std::shared_future<Parsed> parse;
};
std::mutex g_prefetchMutex;
std::map<std::string, Prefetched, std::less<>> g_prefetched;

// Called from Activate after every build, failed ones included, so work begun by the picture hook
// can be ended either way. A document that fails to parse never gets here, and InstantiateText
// does not call it.
void SceneBuilt() {
    std::function<void()> done;
    {
        std::lock_guard lock(g_hookMutex);
        done = g_builtHook;
    }
    if (done)
        done();
}

// Logs a failed scene load; the load's result.
Result<Scene*> LoadFailed(Error error) {
    LogError("Scene load failed: " + error.message);
    return error;
}

Error UnknownScene(std::string_view name) {
    return {ErrorCode::SceneUnknownName, "no scene named '" + std::string(name) + "'"};
}

Error AlreadyLoaded(std::string_view name) {
    return {ErrorCode::SceneAlreadyLoaded, "'" + std::string(name) + "' is loaded already; not adding it again"};
}

Error NoWorld() {
    return {ErrorCode::SceneNoWorld, "no world is running"};
}

// The name becomes part of "scenes/<name>.json", so separators and ".." are refused to keep the
// path directly in that folder. The test is for the two dots anywhere, so "level..2" is refused as
// well.
bool SafeSceneName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

Parsed ParseText(const std::string& text, const std::string& label) {
    Parsed p;
    try {
        p.doc = std::make_shared<Json>(Json::parse(text));
    } catch (const Json::parse_error& e) {
        p.error = {ErrorCode::SceneSyntax,
                   label + ": syntax error at byte " + std::to_string(e.byte) + ": " + e.what()};
        return p;
    } catch (const Json::exception& e) { // numbers out of range and the like
        p.error = {ErrorCode::SceneSyntax, label + ": unreadable: " + e.what()};
        return p;
    }
    // The hooks see a document only when its root is an object, so a file that is bound to fail
    // starts no picture or sound work.
    if (!p.doc->is_object())
        p.error = {ErrorCode::SceneNotObject, label + ": a scene file is a JSON object with \"objects\""};
    else
        HandOverPictures(*p.doc);
    return p;
}

Parsed ParseFile(const std::string& path, const std::string& label) {
    auto text = ReadFile(path);
    if (!text)
        return {nullptr, {ErrorCode::SceneUnreadable, label + ": cannot read the scene file"}};
    return ParseText(*text, label);
}

// Builds objects from a parsed document into `scene`, under `parent` when given. Returns the roots it made.
class Builder {
public:
    // The context's resolver captures this, so a Builder must stay where it was constructed and
    // not be copied or moved.
    Builder(Scene& scene, std::string label, Transform* parent)
        : scene_(scene), parent_(parent), ctx_(std::move(label), [this](std::string_view path) { return Find(path); }) {
    }

    // Stops at the first error and returns false, leaving the objects made so far in the scene.
    // Callers give it a scene that can be thrown away whole, so nothing is undone here.
    bool Build(const Json& doc) {
        bool ok = true;
        DataNode root(&doc);
        // The callback cannot end the iteration, so ok makes the remaining calls do nothing and
        // the first unknown key is the one reported.
        root.ForEachMember([&](const std::string& key, DataNode) {
            if (ok && key != "objects" && key != "name")
                ok = ctx_.Fail(ErrorCode::SceneUnknownKey, "unknown key '" + key + "'");
        });
        if (!ok)
            return false;
        auto objects = root.Get("objects");
        if (!objects)
            return ctx_.Fail(ErrorCode::SceneNotObject, "a scene file needs \"objects\"");
        if (!objects->IsArray())
            return ctx_.Fail("\"objects\" must be a list");
        for (size_t i = 0; i < objects->Size() && ok; ++i)
            ok = BuildObject(objects->At(i), parent_, "", 0);
        if (!ok)
            return false;
        // Fixups wait until all objects exist, so a path may name an object further down the file.
        // Object and component are cleared first, or an error here would be pinned on the last one
        // built.
        ctx_.SetObjectPath("");
        ctx_.SetComponent("");
        ctx_.RunFixups();
        return !ctx_.HasError();
    }

    engine::Error Failure() const { return ctx_.Failure(); }
    const std::vector<SceneObject*>& Roots() const { return roots_; }

private:
    // For "Ship/Gun" the root named "Ship" is picked and "Gun" is searched beneath it. When
    // several roots share a name, one that lacks the rest of the path is passed over and the next
    // is tried.
    SceneObject* Find(std::string_view path) {
        // Objects of this file first (relative to where they were built), then every loaded scene.
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        for (SceneObject* r : roots_) {
            if (r->Name() != first)
                continue;
            if (slash == std::string_view::npos)
                return r;
            if (Transform* t = r->GetTransform().Find(path.substr(slash + 1)))
                return &t->Object();
        }
        if (SceneObject* o = scene_.Find(path))
            return o;
        return FindObject(path, true);
    }

    // Creates one object, then its children by recursion, with prefix holding the parents' path: a
    // child "Gun" of "Ship" gets prefix "Ship/" and path "Ship/Gun". Roots have depth 0, so a
    // chain of 201 objects passes and the next one down fails.
    bool BuildObject(DataNode n, Transform* parent, const std::string& prefix, int depth) {
        ctx_.SetComponent("");
        if (depth > kMaxDepth)
            return ctx_.Fail(ErrorCode::SceneTooDeep, "objects nest more than " + std::to_string(kMaxDepth) + " deep");
        if (!n.IsObject()) {
            // A malformed entry has no name of its own, so the error points at its parent: prefix
            // "Ship/Gun/" becomes "Ship/Gun".
            ctx_.SetObjectPath(prefix.empty() ? "" : prefix.substr(0, prefix.size() - 1));
            return ctx_.Fail(std::string("an object entry must be an object, got ") + n.KindName());
        }
        std::string name = "GameObject";
        if (auto v = n.Get("name")) {
            if (!v->IsString())
                return ctx_.Fail("\"name\" must be a string");
            name = v->String();
        }
        const std::string path = prefix + name;
        ctx_.SetObjectPath(path);
        bool ok = true;
        n.ForEachMember([&](const std::string& key, DataNode) {
            static const char* known[] = {"name", "active", "layer", "transform", "components", "children"};
            if (!ok)
                return;
            for (const char* k : known)
                if (key == k)
                    return;
            ok = ctx_.Fail(ErrorCode::SceneUnknownKey, "unknown key '" + key + "'");
        });
        if (!ok)
            return false;

        auto owned = std::make_unique<SceneObject>(name, &scene_);
        // The reference is taken before ownership moves to the scene; the object stays at the same
        // address, so it remains valid.
        SceneObject& o = *owned;
        // Only parentless objects are held and recorded in roots_, and the hold comes before any
        // component is added. Whoever called Build must lift it on every root, as Activate and
        // InstantiateText do.
        if (!parent)
            o.SetHeld(true);
        scene_.Adopt(std::move(owned));
        if (parent)
            o.AttachInitial(parent);
        else
            roots_.push_back(&o);

        if (auto v = n.Get("active")) {
            if (!v->IsBool())
                return ctx_.Fail("\"active\" must be true or false");
            o.SetActive(v->Bool());
        }
        if (auto v = n.Get("layer")) {
            if (v->IsString()) {
                // An unknown name comes back negative. A number must be a whole one from 0 to
                // Layers::kCount - 1.
                const int l = Layers::NameToLayer(v->String());
                if (l < 0)
                    return ctx_.Fail(ErrorCode::SceneUnknownValue, "unknown layer '" + v->String() + "'");
                o.SetLayer(l);
            } else if (v->IsNumber() && v->IsInteger() && v->Integer() >= 0 && v->Integer() < Layers::kCount) {
                o.SetLayer(static_cast<int>(v->Integer()));
            } else {
                return ctx_.Fail("\"layer\" must be a layer name or an index 0-31");
            }
        }
        if (auto v = n.Get("transform")) {
            if (!ReadTransform(*v, o.GetTransform()))
                return false;
        }
        if (auto v = n.Get("components")) {
            if (!v->IsArray())
                return ctx_.Fail("\"components\" must be a list");
            for (size_t i = 0; i < v->Size(); ++i)
                if (!BuildComponent(v->At(i), o, i))
                    return false;
            // Cleared so that errors in the children do not name this object's last component.
            ctx_.SetComponent("");
        }
        if (auto v = n.Get("children")) {
            if (!v->IsArray())
                return ctx_.Fail("\"children\" must be a list");
            for (size_t i = 0; i < v->Size(); ++i)
                if (!BuildObject(v->At(i), &o.GetTransform(), path + "/", depth + 1))
                    return false;
        }
        return true;
    }

    // Reads into local copies that start from the current pose, so keys left out keep their
    // values. The transform is written once at the end, and only if every field was read and is in
    // range.
    bool ReadTransform(DataNode n, Transform& t) {
        ctx_.PushField("transform");
        // The destructor pops the field on every way out, early failures included, so the
        // context's field stack stays balanced.
        struct Pop {
            LoadContext& c;
            ~Pop() { c.PopField(); }
        } pop{ctx_};
        if (!n.IsObject())
            return ctx_.Fail("expected an object");
        Vec3 pos = t.LocalPosition(), scale = t.LocalScale();
        float rot = t.LocalRotation();
        bool ok = true;
        n.ForEachMember([&](const std::string& key, DataNode v) {
            if (!ok)
                return;
            ctx_.PushField(key);
            if (key == "position") {
                ok = FieldTraits<Vec3>::Read(pos, v, ctx_);
            } else if (key == "rotation") {
                ok = FieldTraits<float>::Read(rot, v, ctx_);
            } else if (key == "scale") {
                // A single number scales all three axes: 2 becomes (2, 2, 2).
                if (v.IsNumber()) {
                    float s = 1;
                    ok = FieldTraits<float>::Read(s, v, ctx_);
                    scale = {s, s, s};
                } else {
                    scale.z = 1;
                    ok = FieldTraits<Vec3>::Read(scale, v, ctx_);
                    // A two-element list gives no z, so it is set to 1 whatever the read left
                    // there: [2, 3] becomes (2, 3, 1).
                    if (ok && v.IsArray() && v.Size() == 2)
                        scale.z = 1;
                }
            } else {
                ok = ctx_.Fail(ErrorCode::SceneUnknownKey, "unknown key");
            }
            ctx_.PopField();
        });
        if (ok)
            ok = InWorldRange("position", {pos.x, pos.y, pos.z}) && InWorldRange("rotation", {rot}) &&
                 InWorldRange("scale", {scale.x, scale.y, scale.z});
        if (ok)
            t.SetLocalPose(pos, rot, scale);
        return ok;
    }

    // Poses far beyond any scene overflow the float sums of placement and physics; refuse them at the edge.
    bool InWorldRange(const char* field, std::initializer_list<float> values) {
        // The comparison is negated so that NaN fails too, since any comparison with NaN is false.
        // Exactly plus or minus 1e6 is still accepted.
        for (float v : values)
            if (!(std::fabs(v) <= kWorldRange)) {
                ctx_.PushField(field);
                ctx_.Fail(ErrorCode::SceneOutOfRange,
                          "outside the world's range (" + std::to_string(static_cast<int>(kWorldRange)) + ")");
                ctx_.PopField();
                return false;
            }
        return true;
    }

    // Until the type is known, errors carry the position in the list, such as "component[2]";
    // after that they carry the type name.
    bool BuildComponent(DataNode n, SceneObject& o, size_t index) {
        ctx_.SetComponent("component[" + std::to_string(index) + "]");
        if (!n.IsObject())
            return ctx_.Fail(std::string("expected an object, got ") + n.KindName());
        auto type = n.Get("type");
        if (!type || !type->IsString())
            return ctx_.Fail("a component needs a \"type\"");
        ctx_.SetComponent(type->String());
        const ComponentType* t = ComponentRegistry::Find(type->String());
        if (!t)
            return ctx_.Fail(ErrorCode::SceneUnknownType, "unknown component type");
        Component& c = o.AddComponent(t->create()); // held: no Awake before the whole file is read
        if (auto e = n.Get("enabled")) {
            if (!e->IsBool())
                return ctx_.Fail("\"enabled\" must be true or false");
            c.SetEnabled(e->Bool());
        }
        // "type" and "enabled" are handled above, so they are passed along as keys that are not
        // fields of the component.
        return ReadFields(t->fields, t->self(c), n, ctx_, {"type", "enabled"});
    }

    static constexpr int kMaxDepth = 200; // bounds the recursion on hostile files
    static constexpr float kWorldRange = 1e6f;
    Scene& scene_;
    Transform* parent_;
    LoadContext ctx_;
    std::vector<SceneObject*> roots_;
};

// One entry of the queue. Loads use the parse and its result, unloads only the handle; path stays
// empty when the scene comes from text.
struct Request {
    enum class Kind { Load, Unload } kind = Kind::Load;
    AsyncOperationPtr op;
    std::string sceneName, path, label;
    LoadMode mode = LoadMode::Single;
    std::shared_future<Parsed> parse;
    bool parsed = false;
    // FailedRequest fills in the error before queueing, so AlreadyIn can see that the request will
    // fail.
    Parsed result;
    // A handle rather than a pointer, because the scene may be gone by the time the request is
    // processed.
    int unloadHandle = 0;
    uint64_t frame = 0;
};

class SceneSystem : public WorldExtension {
public:
    explicit SceneSystem(World& w) : world_(w) {
        w.AddPhaseHook(FramePhase::SceneLoads, [this](World&) { Process(); });
    }
    ~SceneSystem() override {
        // No parse started for a queued request may still be running once the system is gone.
        for (auto& r : requests_)
            if (r.parse.valid())
                r.parse.wait();
        std::map<std::string, Prefetched, std::less<>> prefetched;
        {
            // Entries are swapped out under the lock and destroyed after it, because dropping the
            // last future of an async task blocks until that task ends.
            std::lock_guard lock(g_prefetchMutex);
            prefetched.swap(g_prefetched);
        }
        // Reads ahead end with the world that asked for them (their futures wait here, not at exit).
        prefetched.clear();
    }

    // A scene already loaded, or already on its way in additively: adding it again would duplicate every object.
    bool AlreadyIn(std::string_view name) const {
        if (world_.FindScene(name))
            return true;
        // Requests already marked as failed do not count: after a refused duplicate, only the
        // genuine load or the loaded scene blocks the name.
        for (const Request& r : requests_)
            if (r.kind != Request::Kind::Unload && r.mode == LoadMode::Additive && r.sceneName == name &&
                !r.result.error)
                return true;
        return false;
    }

    AsyncOperationPtr Add(Request r) {
        r.frame = world_.FrameCount();
        AsyncOperationPtr op = r.op;
        requests_.push_back(std::move(r));
        return op;
    }

    // Only the front request is looked at, so requests finish in the order they were made, and one
    // that is waiting holds back all behind it.
    void Process() {
        while (!requests_.empty()) {
            Request& r = requests_.front();
            // A request is never handled in the frame that made it: one added in frame 10 waits
            // while the count is 10 and goes ahead at 11. Callers thus have time to set up the
            // returned operation.
            if (r.frame >= world_.FrameCount())
                return;
            if (r.kind == Request::Kind::Unload) {
                Unload(r);
                requests_.erase(requests_.begin());
                continue;
            }
            if (!r.parsed) {
                // get() blocks until a background parse is done, and runs a deferred one right
                // here. The parsed flag keeps this to one time per request, even if it is then
                // held for several frames.
                r.result = r.parse.valid() ? r.parse.get() : r.result;
                r.parsed = true;
                if (r.result.error) {
                    LogError("Scene load failed: " + r.result.error.message);
                    // The operation and error are copied because the erase destroys the request
                    // that r refers to.
                    AsyncOperationPtr op = r.op;
                    Error err = r.result.error;
                    requests_.erase(requests_.begin());
                    op->Fail(err);
                    continue;
                }
                r.op->SetProgress(0.9f);
                r.op->SetReady(true);
            }
            if (!r.op->AllowActivation())
                return; // held at 0.9; later requests wait behind it
            // Moved out of the queue before activation, since handlers of SceneLoaded may queue
            // further requests, and growing the vector would invalidate r.
            Request done = std::move(r);
            requests_.erase(requests_.begin());
            Result<Scene*> made = Activate(*done.result.doc, done.sceneName, done.path, done.label, done.mode);
            if (!made)
                done.op->Fail(made.error());
            else
                done.op->Complete();
        }
    }

    // Builds the new scene completely before touching the old ones, so a failed Single load leaves
    // the loaded scenes as they were. On failure the half-built scene is destroyed with its
    // unique_ptr.
    Result<Scene*> Activate(const Json& doc, const std::string& name, const std::string& path, const std::string& label,
                            LoadMode mode) {
        auto scene = std::make_unique<Scene>(world_, name, path);
        Builder b(*scene, label, nullptr);
        const bool built = b.Build(doc);
        SceneBuilt();
        if (!built)
            return LoadFailed(b.Failure());
        if (mode == LoadMode::Single) {
            for (Scene* s : world_.LoadedScenes())
                world_.DestroySceneNow(*s);
        }
        std::vector<SceneObject*> roots = b.Roots();
        // The roots are released only now, after a Single load has destroyed the old scenes.
        // SceneLoaded is raised last, when the scene is adopted and, for Single, active.
        for (SceneObject* r : roots) {
            r->AttachInitial(nullptr);
            r->SetHeld(false);
        }
        Scene& adopted = world_.AdoptScene(std::move(scene));
        if (mode == LoadMode::Single)
            world_.SetActiveScene(adopted);
        world_.SceneLoaded().Raise(adopted, mode);
        return Result<Scene*>(&adopted);
    }

    // Searches by handle among the scenes loaded now; a second unload of the same scene therefore
    // fails with SceneNotLoaded.
    void Unload(Request& r) {
        Scene* target = nullptr;
        for (Scene* s : world_.LoadedScenes())
            if (s->Handle() == r.unloadHandle)
                target = s;
        if (!target) {
            r.op->Fail({ErrorCode::SceneNotLoaded, "the scene is not loaded"});
            return;
        }
        world_.DestroySceneNow(*target);
        r.op->Complete();
    }

private:
    World& world_;
    std::vector<Request> requests_;
};

SceneSystem* System() {
    World* w = World::Current();
    return w ? &w->Extension<SceneSystem>() : nullptr;
}

// The registry wins over the folder. A registered file is not checked for existence, so a missing
// one shows up later as SceneUnreadable, while an unregistered name must have its file: "menu"
// needs scenes/menu.json. Registered names must pass the name check too.
std::optional<std::string> Resolve(std::string_view name) {
    if (!SafeSceneName(name))
        return std::nullopt;
    {
        std::lock_guard lock(g_registryMutex);
        auto it = g_registry.find(name);
        if (it != g_registry.end())
            return ContentPath(it->second);
    }
    const std::string guess = ContentPath("scenes/" + std::string(name) + ".json");
    // The error_code overload makes a file system error count as not found instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(guess, ec))
        return guess;
    return std::nullopt;
}

// Files are parsed off the main thread; without threads (the browser) the parse runs when the load is processed.
std::launch ParsePolicy() {
    return ThreadsAvailable() ? std::launch::async : std::launch::deferred;
}

// Queues a load that has already failed, with a future that is ready at once. The caller gets an
// operation that fails through Process in a later frame, just like a file that does not parse.
AsyncOperationPtr FailedRequest(SceneSystem& s, std::string name, Error error, LoadMode mode) {
    Request r;
    r.op = std::make_shared<AsyncOperation>();
    r.sceneName = std::move(name);
    r.mode = mode;
    r.result.error = std::move(error);
    std::promise<Parsed> p;
    p.set_value(r.result);
    r.parse = p.get_future().share();
    return s.Add(std::move(r));
}

} // namespace

void Scenes::Register(std::string name, std::string file) {
    std::lock_guard lock(g_registryMutex);
    // A name registered twice keeps the later file.
    g_registry[std::move(name)] = std::move(file);
}

void Scenes::RegisterContentScenes() {
    std::error_code ec;
    const std::filesystem::path dir = ContentPath("scenes");
    // With the error code, a folder that cannot be opened gives an empty loop rather than an
    // exception. Existing entries of the same name are replaced, so special registrations belong
    // after this call.
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() != ".json")
            continue;
        Register(e.path().stem().string(), "scenes/" + e.path().filename().string());
    }
}

std::optional<std::string> Scenes::FileFor(std::string_view name) {
    return Resolve(name);
}

// Returns null only when no world is running; an unknown or duplicate name is reported through the
// operation.
AsyncOperationPtr Scenes::LoadAsync(std::string_view name, LoadMode mode) {
    SceneSystem* s = System();
    if (!s)
        return nullptr;
    if (mode == LoadMode::Additive && s->AlreadyIn(name))
        return FailedRequest(*s, std::string(name), AlreadyLoaded(name), mode);
    auto file = Resolve(name);
    if (!file)
        return FailedRequest(*s, std::string(name), UnknownScene(name), mode);
    Request r;
    r.op = std::make_shared<AsyncOperation>();
    r.sceneName = std::string(name);
    r.path = *file;
    r.label = std::filesystem::path(*file).filename().string();
    r.mode = mode;
    {
        std::lock_guard lock(g_prefetchMutex);
        // A prefetched parse serves one load and is then removed. If the name now resolves to
        // another file, the entry is dropped and the file is parsed afresh below.
        if (auto it = g_prefetched.find(name); it != g_prefetched.end()) {
            if (it->second.path == r.path)
                r.parse = std::move(it->second.parse);
            g_prefetched.erase(it);
        }
    }
    if (!r.parse.valid())
        r.parse = std::async(ParsePolicy(), ParseFile, r.path, r.label).share();
    return s->Add(std::move(r));
}

// Unknown names are ignored without a log. A second call for the same file keeps the first parse,
// even a failed one, and LoadAsync is what picks it up; LoadNow reads the file itself.
void Scenes::Prefetch(std::string_view name) {
    auto file = Resolve(name);
    if (!file)
        return;
    const std::string label = std::filesystem::path(*file).filename().string();
    std::lock_guard lock(g_prefetchMutex);
    auto it = g_prefetched.find(name);
    if (it != g_prefetched.end() && it->second.path == *file)
        return;
    Prefetched p{*file, std::async(ParsePolicy(), ParseFile, *file, label).share()};
    if (it != g_prefetched.end())
        it->second = std::move(p);
    else
        g_prefetched.emplace(std::string(name), std::move(p));
}

void Scenes::SetSoundHook(std::function<void(const std::vector<std::string>&)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_soundHook = std::move(hook);
}

// Replaces both hooks together; an empty function switches its hook off.
void Scenes::SetPictureHooks(std::function<void(const std::vector<std::string>&)> hook, std::function<void()> done) {
    std::lock_guard lock(g_hookMutex);
    g_pictureHook = std::move(hook);
    g_builtHook = std::move(done);
}

AsyncOperationPtr Scenes::LoadTextAsync(std::string text, std::string sceneName, LoadMode mode, std::string label) {
    SceneSystem* s = System();
    if (!s)
        return nullptr;
    if (mode == LoadMode::Additive && s->AlreadyIn(sceneName))
        return FailedRequest(*s, sceneName, AlreadyLoaded(sceneName), mode);
    Request r;
    r.op = std::make_shared<AsyncOperation>();
    r.sceneName = std::move(sceneName);
    // Copied here because the parse below takes label by move.
    r.label = label;
    r.mode = mode;
    r.parse = std::async(ParsePolicy(), ParseText, std::move(text), std::move(label)).share();
    return s->Add(std::move(r));
}

AsyncOperationPtr Scenes::UnloadAsync(Scene& scene) {
    SceneSystem* s = System();
    if (!s)
        return nullptr;
    Request r;
    r.kind = Request::Kind::Unload;
    r.op = std::make_shared<AsyncOperation>();
    r.unloadHandle = scene.Handle();
    Log("Unloading " + scene.Name());
    return s->Add(std::move(r));
}

// Reads, parses and activates inside the call, past the queue, so it can take effect before async
// requests made earlier.
Result<Scene*> Scenes::LoadNow(std::string_view name, LoadMode mode) {
    SceneSystem* s = System();
    if (!s)
        return NoWorld();
    auto file = Resolve(name);
    if (!file)
        return LoadFailed(UnknownScene(name));
    const std::string label = std::filesystem::path(*file).filename().string();
    Parsed p = ParseFile(*file, label);
    if (p.error)
        return LoadFailed(p.error);
    return s->Activate(*p.doc, std::string(name), *file, label, mode);
}

Result<Scene*> Scenes::LoadTextNow(std::string_view text, std::string sceneName, LoadMode mode, std::string label) {
    SceneSystem* s = System();
    if (!s)
        return NoWorld();
    Parsed p = ParseText(std::string(text), label);
    if (p.error)
        return LoadFailed(p.error);
    return s->Activate(*p.doc, std::move(sceneName), "", label, mode);
}

// Builds every root in the text under parent, or at the top of the active scene when parent is
// null, but returns only the first. With an empty "objects" list the result is a success holding
// null.
Result<SceneObject*> Scenes::InstantiateText(std::string_view text, Transform* parent, std::string label) {
    World* w = World::Current();
    if (!w)
        return NoWorld();
    Parsed p = ParseText(std::string(text), label);
    if (p.error) {
        LogError(p.error.message);
        return p.error;
    }
    Scene* scene = parent ? parent->Object().Scene() : w->ActiveScene();
    if (!scene)
        return Error{ErrorCode::SceneNotLoaded, label + ": no scene to build into"};
    // Build into a holding scene, then move the result into place.
    Scene holding(*w, "holding", "");
    Builder b(holding, label, nullptr);
    if (!b.Build(*p.doc)) {
        LogError(b.Failure().message);
        return b.Failure();
    }
    SceneObject* first = nullptr;
    // Each root must leave holding before the function ends, since that scene is local. It is
    // attached in its new place before the hold is lifted.
    for (SceneObject* r : b.Roots()) {
        r->MoveToScene(*scene);
        r->AttachInitial(parent);
        r->SetHeld(false);
        r->RefreshActive();
        if (!first)
            first = r;
    }
    return Result<SceneObject*>(first);
}

Scene* Scenes::Active() {
    return World::Current() ? World::Current()->ActiveScene() : nullptr;
}
// Goes through the scene's own world rather than the current one.
void Scenes::SetActive(Scene& scene) {
    scene.GetWorld().SetActiveScene(scene);
}
Scene* Scenes::GetByName(std::string_view name) {
    return World::Current() ? World::Current()->FindScene(name) : nullptr;
}
// Returns a reference, so unlike Active and GetByName it has no null to give: call it only while a
// world is running.
Notification<Scene&, LoadMode>& Scenes::SceneLoaded() {
    return World::Current()->SceneLoaded();
}

} // namespace engine
