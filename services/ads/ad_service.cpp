/*
 * Simulates an ad service: loads, shows and closes become timed tasks with scripted or random
 * outcomes, reported through the callers' handlers. Ad handles hold just a weak pointer and an id;
 * the state sits in AdRecord entries inside Core, guarded by one mutex. A call changes the record
 * under the lock and schedules a task, which a worker thread or a main queue timer runs later. The
 * task picks its handler under the lock and calls it after unlocking. An ad's id is also its
 * strand, so its events arrive one at a time and in order.
 */
#include "services/ads/ad_service.h"

#include "engine/core/main_queue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

namespace services::ads {

// A value outside the enumeration gives "?".
const char* KindName(AdKind kind) {
    switch (kind) {
    case AdKind::Banner:
        return "banner";
    case AdKind::Interstitial:
        return "interstitial";
    case AdKind::Rewarded:
        return "rewarded";
    case AdKind::RewardedInterstitial:
        return "rewarded-interstitial";
    case AdKind::AppOpen:
        return "app-open";
    }
    return "?";
}

// A missing key gives an empty string, so it looks the same as a key stored with an empty value.
std::string AdRequest::Extra(const std::string& key) const {
    auto it = extras_.find(key);
    return it == extras_.end() ? std::string() : it->second;
}

namespace detail {

using Clock = std::chrono::steady_clock;

// A full-screen ad goes from Loading to Loaded or Failed, and from Loaded through Showing to
// Consumed. Expiry and a failed show lead from Loaded straight to Consumed. Only Loaded can be
// shown. Banners stay in Created and use bannerVisible and bannerLoaded instead.
enum class AdState { Created, Loading, Loaded, Failed, Showing, Consumed };

// Keeps an ad's state apart from its handle, so that a task due after the handle is gone still
// finds the record, or finds nothing and stops.
struct AdRecord {
    AdKind kind = AdKind::Interstitial;
    std::string adUnitId;
    AdState state = AdState::Created;
    // The record stays in the map after this is set; from then on events reach the handlers only
    // if deliverAfterDestroy is on.
    bool destroyed = false;
    bool released = false; // its handle is gone: no one can show or destroy it any more
    FullScreenHandlers fullScreen;
    BannerHandlers banner;
    // Given with the show call and used for rewarded interstitials; a rewarded ad takes
    // rewardEarned from fullScreen instead.
    std::function<void(Reward)> onReward;
    bool bannerVisible = false;
    bool bannerLoaded = false;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    // Counts the loads of a banner, so that a result can tell whether a newer load has replaced
    // its own.
    uint64_t loadGeneration = 0;
    Clock::time_point loadedAt{};
};

struct Task {
    uint64_t strand = 0; // tasks of one strand run one at a time, in due order; 0: no strand
    std::function<void()> run;
};

// Holds the state shared by the service, its ad handles and the tasks. It derives from
// enable_shared_from_this so that main queue timers can keep a weak pointer, which does not
// prolong its life.
struct Core : std::enable_shared_from_this<Core> {
    mutable std::mutex mutex;
    std::condition_variable wake;
    // Signalled after each task a worker finishes, for WaitIdle; wake is the one the workers sleep
    // on.
    mutable std::condition_variable idle;
    // Sorted by due time, then by sequence, so the first entry is the earliest and tasks due at
    // the same moment keep the order in which they were scheduled.
    std::map<std::pair<Clock::time_point, uint64_t>, Task> tasks;
    std::set<uint64_t> busyStrands;
    int running = 0;
    bool stopping = false;
    uint64_t sequence = 0;
    // Starts at 1 because ids double as strands, and strand 0 means none.
    uint64_t nextId = 1;
    std::vector<std::thread> workers;

    AdServiceSettings settings;
    std::mt19937_64 random;
    std::map<AdKind, std::deque<bool>> loadScript;
    std::map<AdKind, std::deque<bool>> showScript;
    std::deque<RecordedRequest> requests; // the last kKeptRecords of each, so a long play does not grow
    std::deque<RecordedCall> calls;
    std::unordered_map<uint64_t, AdRecord> ads;
    // At most one full-screen ad shows at a time; ShowAd refuses another while this is set.
    std::optional<FullScreenOverlay> overlay;
    bool initialized = false;
    RequestConfiguration configuration;
    bool iosPauseOnBackground = false;
    std::function<void(bool)> pauseHook;

    // The seed is read from the member, since the argument has been moved from by then; settings
    // must therefore stay declared before random.
    explicit Core(AdServiceSettings s) : settings(std::move(s)), random(settings.seed) {}

    // The time tasks are due by: the steady clock for the workers; where the main queue runs them, the queue's
    // own clock (the frames' time in a replayable run, so an ad arrives on the same frame every time).
    Clock::time_point Now() const {
        if (!workers.empty())
            return Clock::now();
        return Clock::time_point(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(engine::MainQueue::Now())));
    }

    // Locked helpers (the caller holds `mutex`).
    void Schedule(double delaySeconds, uint64_t strand, std::function<void()> run) {
        // A negative delay counts as zero and makes the task due at once.
        auto due = Now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(delaySeconds > 0 ? delaySeconds : 0));
        tasks.emplace(std::make_pair(due, sequence++), Task{strand, std::move(run)});
        // Wakes a sleeping worker, as the new task may be due before the one it is waiting for.
        wake.notify_one();
        if (workers.empty()) // no threads (the browser): a timer on the main queue runs what is due
            engine::MainQueue::PostAfter(delaySeconds, [core = weak_from_this()] {
                if (auto c = core.lock())
                    c->RunDue();
            });
    }
    double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }
    // The next scripted outcome for `kind`, if any is left.
    static std::optional<bool> NextScripted(std::map<AdKind, std::deque<bool>>& scripts, AdKind kind) {
        auto& script = scripts[kind];
        if (script.empty())
            return std::nullopt;
        bool next = script.front();
        script.pop_front();
        return next;
    }
    bool DrawFill(AdKind kind) {
        if (auto scripted = NextScripted(loadScript, kind))
            return *scripted;
        // Rate 0 never fills, and 0.9 fills about nine requests in ten.
        return Uniform() < settings.fillRate;
    }
    bool DrawShow(AdKind kind) {
        if (auto scripted = NextScripted(showScript, kind))
            return *scripted;
        return !(Uniform() < settings.showFailRate);
    }
    double DrawLatency() {
        double lo = settings.minLatency, hi = settings.maxLatency;
        // Equal or reversed bounds give the lower one without drawing a random number, so later
        // outcomes of the same seed differ from those of a run with a real range.
        if (hi <= lo)
            return lo;
        return lo + (hi - lo) * Uniform();
    }
    void Record(std::string op, AdKind kind, const std::string& unit, uint64_t id) {
        calls.push_back(RecordedCall{std::move(op), kind, unit, id});
        if (calls.size() > AdService::kKeptRecords)
            calls.pop_front();
    }
    void RecordRequest(RecordedRequest r) {
        requests.push_back(std::move(r));
        if (requests.size() > AdService::kKeptRecords)
            requests.pop_front();
    }
    // Past kKeptAds records, the oldest of the destroyed or released ads are forgotten (their late events with
    // them); ads that can still be shown are always kept. The records go to `gone`, for the caller to drop once
    // the lock is released (their handlers may hold the last reference to a handle).
    void ForgetOldAds(std::vector<AdRecord>& gone) {
        if (ads.size() <= AdService::kKeptAds)
            return;
        std::vector<uint64_t> done;
        for (const auto& [id, rec] : ads)
            if (rec.destroyed || rec.released)
                done.push_back(id);
        // The map has no order, but ids are handed out in rising order, so sorting puts the oldest
        // ads first.
        std::sort(done.begin(), done.end());
        for (uint64_t id : done) {
            if (ads.size() <= AdService::kKeptAds)
                break;
            auto it = ads.find(id);
            gone.push_back(std::move(it->second));
            ads.erase(it);
        }
    }
    bool Expired(const AdRecord& rec) const {
        // Zero or less means that ads do not expire. The age uses Now(), the same clock that set
        // loadedAt.
        return settings.expireAfter > 0 && Now() - rec.loadedAt > std::chrono::duration<double>(settings.expireAfter);
    }
    AdRecord* Find(uint64_t id) {
        auto it = ads.find(id);
        return it == ads.end() ? nullptr : &it->second;
    }
    // Whether an event for this ad may still be delivered.
    bool Deliverable(const AdRecord* rec) const { return rec && (!rec->destroyed || settings.deliverAfterDestroy); }

    // Runs a handler picked under the lock, without the lock.
    template <class Pick> void Deliver(uint64_t id, Pick pick) {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex);
            AdRecord* rec = Find(id);
            if (!Deliverable(rec))
                return;
            // pick returns its own function object, so a handler replaced by SetHandlers in the
            // meantime does not disturb the call below.
            call = pick(*rec);
        }
        // The handler may call back into the service, which locks the same non-recursive mutex, so
        // it has to run after the block above has unlocked it.
        if (call)
            call();
    }
    void Pause(bool paused) {
        std::function<void(bool)> hook;
        {
            std::lock_guard lock(mutex);
            // Copied out for the same reason: the hook must not run under the lock.
            hook = pauseHook;
        }
        if (hook)
            hook(paused);
    }

    // The first task whose strand is free; tasks of one strand run one at a time, in order.
    auto NextRunnable() {
        // A busy strand is passed over: if strand 5 is running and its next task comes first, the
        // first task of another strand is returned. The result may not be due yet, so the callers
        // check its time.
        auto it = tasks.begin();
        while (it != tasks.end() && it->second.strand != 0 && busyStrands.count(it->second.strand))
            ++it;
        return it;
    }

    // Runs one task with the lock released; `lock` is held again on return.
    template <class It> void RunTask(std::unique_lock<std::mutex>& lock, It it) {
        // The task leaves the map before the lock is released, because other threads or the task
        // itself may change the map, and no second worker may pick it up.
        Task task = std::move(it->second);
        tasks.erase(it);
        if (task.strand)
            busyStrands.insert(task.strand);
        // Lets WaitIdle see work that is no longer in the map but not finished.
        ++running;
        lock.unlock();
        task.run();
        // A capture may be the last handle to an ad, whose destructor locks this mutex through
        // WithAd.
        task.run = nullptr; // release what the step captured outside the lock
        lock.lock();
        if (task.strand)
            busyStrands.erase(task.strand);
        --running;
    }

    void WorkerLoop() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            auto it = NextRunnable();
            if (it == tasks.end()) {
                // Either there are no tasks or all belong to busy strands; a new task or a
                // finished one wakes the worker.
                wake.wait(lock);
                continue;
            }
            if (it->first.first > Clock::now()) {
                Clock::time_point due = it->first.first; // the entry may go while we wait
                // The wait ends early when something is scheduled or finished, and the loop then
                // chooses again from the start.
                wake.wait_until(lock, due);
                continue;
            }
            RunTask(lock, it);
            // Finishing frees a strand, so tasks that other workers passed over may now be able to
            // run.
            wake.notify_all();
            idle.notify_all();
        }
    }

    // Runs the due tasks on the calling thread; where there are no workers, the main queue calls this.
    void RunDue() {
        // Keeps going until the first runnable task is not due, so a task that another task
        // schedules without delay can run in the same call.
        std::unique_lock lock(mutex);
        while (!stopping) {
            auto it = NextRunnable();
            if (it == tasks.end())
                return;
            if (const Clock::time_point now = Now(); it->first.first > now) {
                // Not due yet by this clock's rounding: a timer comes back for it, as its own may have been spent.
                if (workers.empty())
                    engine::MainQueue::PostAfter(std::chrono::duration<double>(it->first.first - now).count(),
                                                 [core = weak_from_this()] {
                                                     if (auto c = core.lock())
                                                         c->RunDue();
                                                 });
                return;
            }
            RunTask(lock, it);
        }
    }

    void BannerResult(uint64_t id, uint64_t generation, bool fill);
    void CloseAd(uint64_t id);
};

// Ends one load or refresh of a banner: updates the record, collects the handlers and books the
// next refresh under the lock, then calls the handlers without it.
void Core::BannerResult(uint64_t id, uint64_t generation, bool fill) {
    std::function<void()> loaded, failed, paid;
    {
        std::lock_guard lock(mutex);
        AdRecord* rec = Find(id);
        // A newer LoadAd has raised the number, which ends both the old result and its chain of
        // refreshes: a task carrying 1 stops here once the record says 2.
        if (!Deliverable(rec) || rec->loadGeneration != generation)
            return;
        if (fill) {
            // A late result may still reach the handlers of a destroyed banner, but it must not
            // make the banner count as loaded again.
            if (!rec->destroyed)
                rec->bannerLoaded = true;
            if (rec->banner.loaded)
                loaded = rec->banner.loaded;
            if (rec->banner.paid)
                paid = [h = rec->banner.paid] { h(AdValue{1000, "USD"}); };
        } else if (rec->banner.failedToLoad) {
            // bannerLoaded is left as it was, so a banner that filled earlier stays on screen when
            // a refresh finds nothing. The text is copied because the settings may change before
            // the handler runs.
            failed = [h = rec->banner.failedToLoad, text = settings.noFillText] { h(AdError{3, text}); };
        }
        // Refreshing goes on after a fill and after a failure. The next outcome is drawn now, so
        // outcomes scripted during the wait apply to later draws.
        if (!rec->destroyed && settings.bannerRefresh > 0) {
            bool next = DrawFill(AdKind::Banner);
            Schedule(settings.bannerRefresh, id, [this, id, generation, next] { BannerResult(id, generation, next); });
        }
    }
    if (loaded)
        loaded();
    if (paid)
        paid();
    if (failed)
        failed();
}

// Ends a showing exactly once, then calls the reward and closed handlers and resumes the
// application.
void Core::CloseAd(uint64_t id) {
    std::function<void(Reward)> reward;
    std::function<void()> closed;
    {
        std::lock_guard lock(mutex);
        AdRecord* rec = Find(id);
        // The close button and the closeAfter timer can both schedule a close for one showing. The
        // first moves the state to Consumed and the second stops here, so no reward is given
        // twice.
        if (!rec || rec->state != AdState::Showing)
            return;
        rec->state = AdState::Consumed;
        if (overlay && overlay->adId == id)
            overlay.reset();
        if (settings.grantReward) {
            if (rec->kind == AdKind::Rewarded)
                reward = rec->fullScreen.rewardEarned;
            else if (rec->kind == AdKind::RewardedInterstitial)
                reward = rec->onReward;
        }
        closed = rec->fullScreen.closed;
        Record("close", rec->kind, rec->adUnitId, id);
    }
    // The order matters to callers: the reward comes first, then closed, and the application
    // resumes only after both have returned.
    if (reward)
        reward(Reward{});
    if (closed)
        closed();
    Pause(false);
}

} // namespace detail

using detail::AdRecord;
using detail::AdState;

namespace {
// Runs `f(core, record)` under the lock, while the service lives and knows the ad.
template <class F> void WithAd(const std::weak_ptr<detail::Core>& weak, uint64_t id, F f) {
    // Does nothing when the service is gone or the record has been forgotten. f runs under the
    // lock, so it must not call handlers or anything that locks the mutex; it schedules a task for
    // that. The lock is declared after core and is therefore released before the core can be
    // freed.
    auto core = weak.lock();
    if (!core)
        return;
    std::lock_guard lock(core->mutex);
    if (AdRecord* rec = core->Find(id))
        f(*core, *rec);
}

// The same while the ad is not destroyed.
template <class F> void WithLiveAd(const std::weak_ptr<detail::Core>& weak, uint64_t id, F f) {
    WithAd(weak, id, [&](detail::Core& core, AdRecord& rec) {
        if (!rec.destroyed)
            f(core, rec);
    });
}
} // namespace

// ---- full-screen ads ----

FullScreenAd::FullScreenAd(std::weak_ptr<detail::Core> core, AdKind kind, std::string adUnitId, uint64_t id)
    : core_(std::move(core)), kind_(kind), adUnitId_(std::move(adUnitId)), id_(id) {}

FullScreenAd::~FullScreenAd() {
    // Lives outside the locked call, so the forgotten records are destroyed after the lock is
    // released.
    std::vector<AdRecord> gone;
    WithAd(core_, id_, [&gone](detail::Core& core, AdRecord& rec) {
        rec.released = true;
        // Must be the last step, since this ad now counts as finished and rec itself may be among
        // the records moved out.
        core.ForgetOldAds(gone);
    });
}

void FullScreenAd::SetHandlers(FullScreenHandlers handlers) {
    WithAd(core_, id_, [&](detail::Core&, AdRecord& rec) { rec.fullScreen = std::move(handlers); });
}

bool FullScreenAd::IsLoaded() const {
    auto core = core_.lock();
    if (!core)
        return false;
    std::lock_guard lock(core->mutex);
    const AdRecord* rec = core->Find(id_);
    // An expired ad still has the state Loaded until ShowAd consumes it, so the age is checked as
    // well.
    return rec && !rec->destroyed && rec->state == AdState::Loaded && !core->Expired(*rec);
}

void FullScreenAd::Destroy() {
    std::vector<AdRecord> gone;
    WithLiveAd(core_, id_, [this, &gone](detail::Core& core, AdRecord& rec) {
        rec.destroyed = true;
        core.Record("destroy", kind_, adUnitId_, id_);
        // Destroying a shown ad calls neither the reward nor the closed handler, but the
        // application was paused for it and has to be resumed.
        if (rec.state == AdState::Showing) {
            rec.state = AdState::Consumed;
            if (core.overlay && core.overlay->adId == id_)
                core.overlay.reset();
            detail::Core* c = &core;
            // Pause locks the mutex held here, so it runs as a task. On the ad's own strand it
            // comes after the task that paused the application.
            core.Schedule(0, id_, [c] { c->Pause(false); });
        }
        core.ForgetOldAds(gone);
    });
}

void FullScreenAd::Load(const AdRequest& request, std::optional<Orientation> orientation,
                        std::function<void(std::optional<AdError>)> done) {
    WithLiveAd(core_, id_, [&](detail::Core& core, AdRecord& rec) {
        // A new load takes back the readiness of an earlier one: the ad cannot be shown until its
        // result arrives.
        rec.state = AdState::Loading;
        core.RecordRequest(RecordedRequest{kind_, adUnitId_, request, orientation, std::nullopt, std::nullopt});
        core.Record("load", kind_, adUnitId_, id_);
        // Outcome and delay are drawn at the request, not in the task, so with one seed they
        // depend on the order of the calls and not on how the threads run.
        bool fill = core.DrawFill(kind_);
        double latency = core.DrawLatency();
        detail::Core* c = &core;
        uint64_t id = id_;
        // The plain pointer c is enough because tasks run only while the core lives: the service
        // joins its workers and drops the tasks left over before it lets go of it.
        core.Schedule(latency, id_, [c, id, fill, done = std::move(done), text = core.settings.noFillText] {
            {
                std::lock_guard lock(c->mutex);
                AdRecord* r = c->Find(id);
                // done is not called in this case; what it captured, such as a handle waiting to
                // be handed over, goes with the task.
                if (!c->Deliverable(r))
                    return;
                // The result of a destroyed ad may still be reported, but the record keeps its old
                // state.
                if (!r->destroyed) {
                    r->state = fill ? AdState::Loaded : AdState::Failed;
                    r->loadedAt = c->Now();
                }
            }
            // Called after the block has unlocked the mutex, because done may lock it again
            // through Deliver.
            done(fill ? std::nullopt : std::optional<AdError>(AdError{3, text}));
        });
    });
}

// Checks readiness, expiry, a competing ad and the drawn outcome, in that order. Each refusal is
// reported from a scheduled task, so no handler runs inside this call.
void FullScreenAd::ShowAd(std::function<void(Reward)> onReward) {
    WithLiveAd(core_, id_, [&](detail::Core& core, AdRecord& rec) {
        core.Record("show", kind_, adUnitId_, id_);
        detail::Core* c = &core;
        uint64_t id = id_;
        auto fail = [c, id](AdError error) {
            c->Deliver(id, [&](AdRecord& r) -> std::function<void()> {
                if (!r.fullScreen.failedToShow)
                    return nullptr;
                return [h = r.fullScreen.failedToShow, error] { h(error); };
            });
        };
        if (rec.state != AdState::Loaded) {
            core.Schedule(0, id_, [fail] { fail(AdError{1, "The ad is not ready."}); });
            return;
        }
        if (core.Expired(rec)) {
            rec.state = AdState::Consumed;
            core.Schedule(0, id_, [fail] { fail(AdError{5, "The ad has expired."}); });
            return;
        }
        // The refused ad stays Loaded and can be shown once the other one is closed.
        if (core.overlay) {
            core.Schedule(0, id_, [fail] { fail(AdError{2, "Another full-screen ad is showing."}); });
            return;
        }
        // Drawn last, so that a show refused for another reason does not use up a scripted
        // outcome.
        if (!core.DrawShow(kind_)) {
            rec.state = AdState::Consumed;
            core.Schedule(0, id_, [fail] { fail(AdError{4, "The ad failed to show."}); });
            return;
        }
        rec.state = AdState::Showing;
        rec.onReward = std::move(onReward);
        // Set here and not in the task, so a second ad is refused and the overlay can be drawn
        // from this moment on.
        core.overlay = FullScreenOverlay{id_, kind_, adUnitId_};
        // The application pauses before the ad reports opened, impression and paid. Each Deliver
        // looks the record up anew, so destroying the ad in one handler stops the following ones
        // unless deliverAfterDestroy is on.
        core.Schedule(0, id_, [c, id] {
            c->Pause(true);
            c->Deliver(id, [](AdRecord& r) { return r.fullScreen.opened; });
            c->Deliver(id, [](AdRecord& r) { return r.fullScreen.impression; });
            c->Deliver(id, [](AdRecord& r) -> std::function<void()> {
                if (!r.fullScreen.paid)
                    return nullptr;
                return [h = r.fullScreen.paid] { h(AdValue{5000, "USD"}); };
            });
        });
        // With 0 the ad closes right after its opening events, which come first on the same
        // strand. A negative value leaves it open until CloseFullScreen or Destroy ends it.
        if (core.settings.closeAfter >= 0)
            core.Schedule(core.settings.closeAfter, id_, [c, id] { c->CloseAd(id); });
    });
}

namespace {
// Captures a weak pointer and the id, not the handle, so a load in progress does not keep the ad's
// handle alive.
std::function<void(std::optional<AdError>)> LoadedOrFailed(std::weak_ptr<detail::Core> weak, uint64_t id) {
    // Runs on a worker with no lock held; picks the handler at delivery time.
    return [weak, id](std::optional<AdError> error) {
        auto core = weak.lock();
        if (!core)
            return;
        core->Deliver(id, [&](AdRecord& r) -> std::function<void()> {
            if (!error)
                return r.fullScreen.loaded;
            if (!r.fullScreen.failedToLoad)
                return nullptr;
            return [h = r.fullScreen.failedToLoad, e = *error] { h(e); };
        });
    };
}
} // namespace

void InterstitialAd::LoadAd(const AdRequest& request) {
    Load(request, std::nullopt, LoadedOrFailed(core_, Id()));
}
void InterstitialAd::Show() {
    ShowAd(nullptr);
}
void RewardedAd::LoadAd(const AdRequest& request) {
    Load(request, std::nullopt, LoadedOrFailed(core_, Id()));
}
// Passes no callback because CloseAd takes a rewarded ad's reward handler from those set with
// SetHandlers.
void RewardedAd::Show() {
    ShowAd(nullptr);
}
void RewardedInterstitialAd::Show(std::function<void(Reward)> onReward) {
    ShowAd(std::move(onReward));
}
void AppOpenAd::Show() {
    ShowAd(nullptr);
}

// ---- banner ----

BannerView::BannerView(std::weak_ptr<detail::Core> core, std::string adUnitId, AdSize size, AdPosition position,
                       uint64_t id)
    : core_(std::move(core)), adUnitId_(std::move(adUnitId)), size_(size), position_(position), id_(id) {}

BannerView::~BannerView() {
    std::vector<AdRecord> gone;
    WithAd(core_, id_, [&gone](detail::Core& core, AdRecord& rec) {
        rec.released = true;
        core.ForgetOldAds(gone);
    });
}

void BannerView::SetHandlers(BannerHandlers handlers) {
    WithAd(core_, id_, [&](detail::Core&, AdRecord& rec) { rec.banner = std::move(handlers); });
}

void BannerView::LoadAd(const AdRequest& request) {
    WithLiveAd(core_, id_, [&](detail::Core& core, AdRecord& rec) {
        core.RecordRequest(RecordedRequest{AdKind::Banner, adUnitId_, request, std::nullopt, size_, position_});
        core.Record("load", AdKind::Banner, adUnitId_, id_);
        // Raised before the task is scheduled, so that the task carries the new number and earlier
        // ones become outdated.
        uint64_t generation = ++rec.loadGeneration;
        bool fill = core.DrawFill(AdKind::Banner);
        detail::Core* c = &core;
        uint64_t id = id_;
        core.Schedule(core.DrawLatency(), id_, [c, id, generation, fill] { c->BannerResult(id, generation, fill); });
    });
}

// Only records the wish. The strip appears once the banner is also loaded, so Show may come before
// the load has finished.
void BannerView::SetVisible(bool visible) {
    WithLiveAd(core_, id_, [&](detail::Core& core, AdRecord& rec) {
        rec.bannerVisible = visible;
        core.Record(visible ? "show" : "hide", AdKind::Banner, adUnitId_, id_);
    });
}

void BannerView::Show() {
    SetVisible(true);
}

void BannerView::Hide() {
    SetVisible(false);
}

// A refresh already scheduled still comes due, but it finds the banner destroyed and books no
// further one.
void BannerView::Destroy() {
    WithLiveAd(core_, id_, [&](detail::Core& core, AdRecord& rec) {
        rec.destroyed = true;
        rec.bannerVisible = false;
        rec.bannerLoaded = false;
        core.Record("destroy", AdKind::Banner, adUnitId_, id_);
    });
}

// ---- service ----

AdService::AdService(AdServiceSettings settings) : core_(std::make_shared<detail::Core>(std::move(settings))) {
    // Without threads there are no workers and Schedule relies on main queue timers; otherwise at
    // least one worker runs, even when the setting is zero or negative.
    int n = !engine::ThreadsAvailable() ? 0 : core_->settings.workerThreads > 0 ? core_->settings.workerThreads : 1;
    detail::Core* c = core_.get();
    for (int i = 0; i < n; ++i)
        core_->workers.emplace_back([c] { c->WorkerLoop(); });
}

// Stops the workers, waits for the tasks they are running and discards the rest, whose handlers
// are then not called. It must not run on a worker thread, as a thread cannot join itself.
AdService::~AdService() {
    {
        std::lock_guard lock(core_->mutex);
        // Set under the lock so that a worker cannot check the flag, miss the signal and then go
        // to sleep for good.
        core_->stopping = true;
        core_->wake.notify_all();
    }
    for (auto& t : core_->workers)
        t.join();
    // The leftover tasks are swapped out and destroyed after unlocking, since their captures may
    // hold ad handles whose destructors lock the mutex.
    std::map<std::pair<detail::Clock::time_point, uint64_t>, detail::Task> dropped;
    {
        std::lock_guard lock(core_->mutex);
        dropped.swap(core_->tasks);
        core_->idle.notify_all();
    }
}

namespace {
std::mutex defaultMutex;
std::shared_ptr<AdService> defaultService;
} // namespace

// Creates the service on first use, and again on the next call after SetDefault has been given
// null.
std::shared_ptr<AdService> AdService::Default() {
    std::lock_guard lock(defaultMutex);
    if (!defaultService) {
        // What a player meets: ads take a moment to come, most requests fill, banners refresh each minute.
        AdServiceSettings play;
        play.minLatency = 0.2;
        play.maxLatency = 1.0;
        play.fillRate = 0.9;
        play.bannerRefresh = 60;
        defaultService = std::make_shared<AdService>(play);
    }
    return defaultService;
}

void AdService::SetDefault(std::shared_ptr<AdService> service) {
    // The old service is released after defaultMutex is unlocked: its destructor waits for running
    // tasks, and one of those may be calling Default.
    std::shared_ptr<AdService> old;
    {
        std::lock_guard lock(defaultMutex);
        old = std::move(defaultService);
        defaultService = std::move(service);
    }
}

void AdService::Initialize(std::function<void(InitializationStatus)> onComplete) {
    std::lock_guard lock(core_->mutex);
    // A recorded call needs a kind; this one belongs to no ad, so Banner and id 0 merely fill the
    // fields.
    core_->Record("initialize", AdKind::Banner, "", 0);
    // The request stays on record, but onComplete is not called and IsInitialized does not change.
    if (core_->settings.initNeverCompletes)
        return;
    detail::Core* c = core_.get();
    core_->Schedule(core_->settings.initLatency, 0, [c, onComplete = std::move(onComplete)] {
        InitializationStatus status;
        {
            std::lock_guard lock(c->mutex);
            // Set before the callback runs, so IsInitialized is already true inside it.
            c->initialized = true;
            status.version = c->settings.version;
        }
        if (onComplete)
            onComplete(status);
    });
}

bool AdService::IsInitialized() const {
    std::lock_guard lock(core_->mutex);
    return core_->initialized;
}

std::string AdService::Version() const {
    std::lock_guard lock(core_->mutex);
    return core_->settings.version;
}

void AdService::SetRequestConfiguration(RequestConfiguration configuration) {
    std::lock_guard lock(core_->mutex);
    core_->configuration = std::move(configuration);
    core_->Record("configure", AdKind::Banner, "", 0);
}

RequestConfiguration AdService::GetRequestConfiguration() const {
    std::lock_guard lock(core_->mutex);
    return core_->configuration;
}

void AdService::SetiOSAppPauseOnBackground(bool pause) {
    std::lock_guard lock(core_->mutex);
    core_->iosPauseOnBackground = pause;
}

bool AdService::IOSAppPauseOnBackground() const {
    std::lock_guard lock(core_->mutex);
    return core_->iosPauseOnBackground;
}

namespace {
template <class Ad>
std::shared_ptr<Ad> MakeAd(const std::shared_ptr<detail::Core>& core, AdKind kind, const std::string& unit,
                           AdState state) {
    std::lock_guard lock(core->mutex);
    // Banners and full-screen ads draw from the same counter, so no two ads share an id or a
    // strand.
    uint64_t id = core->nextId++;
    AdRecord rec;
    rec.kind = kind;
    rec.adUnitId = unit;
    rec.state = state;
    core->ads.emplace(id, std::move(rec));
    return std::make_shared<Ad>(core, kind, unit, id);
}

// The ad is handed over only with its result, so the caller has no handle to destroy before then.
template <class Ad, class Callback>
std::function<void(std::optional<AdError>)> HandOverWhenLoaded(std::shared_ptr<Ad> ad, Callback onResult) {
    return [ad = std::move(ad), onResult = std::move(onResult)](std::optional<AdError> error) mutable {
        if (onResult)
            onResult(error ? nullptr : ad, error);
        // Until now this function object kept the handle alive. If the callback kept no copy, the
        // ad is released here.
        ad.reset();
    };
}
} // namespace

std::shared_ptr<BannerView> AdService::CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) {
    std::lock_guard lock(core_->mutex);
    uint64_t id = core_->nextId++;
    AdRecord rec;
    rec.kind = AdKind::Banner;
    rec.adUnitId = adUnitId;
    rec.size = size;
    rec.position = position;
    core_->ads.emplace(id, std::move(rec));
    core_->Record("create", AdKind::Banner, adUnitId, id);
    return std::make_shared<BannerView>(core_, adUnitId, size, position, id);
}

std::shared_ptr<InterstitialAd> AdService::CreateInterstitialAd(const std::string& adUnitId) {
    return MakeAd<InterstitialAd>(core_, AdKind::Interstitial, adUnitId, AdState::Created);
}

std::shared_ptr<RewardedAd> AdService::CreateRewardedAd(const std::string& adUnitId) {
    return MakeAd<RewardedAd>(core_, AdKind::Rewarded, adUnitId, AdState::Created);
}

void AdService::LoadRewardedInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                                           RewardedInterstitialLoadCallback onResult) {
    auto ad = MakeAd<RewardedInterstitialAd>(core_, AdKind::RewardedInterstitial, adUnitId, AdState::Loading);
    // The function passed to Load holds a copy of ad, so the handle outlives this call although
    // the caller has none yet.
    ad->Load(request, std::nullopt, HandOverWhenLoaded(ad, std::move(onResult)));
}

void AdService::LoadAppOpenAd(const std::string& adUnitId, Orientation orientation, const AdRequest& request,
                              AppOpenLoadCallback onResult) {
    auto ad = MakeAd<AppOpenAd>(core_, AdKind::AppOpen, adUnitId, AdState::Loading);
    ad->Load(request, orientation, HandOverWhenLoaded(ad, std::move(onResult)));
}

// The hook runs without the lock on whichever thread runs the task, so with workers it must be
// able to run off the main thread.
void AdService::SetAppPauseHook(std::function<void(bool)> hook) {
    std::lock_guard lock(core_->mutex);
    core_->pauseHook = std::move(hook);
}

// Outcomes are added to those still waiting and used one per draw, banner refreshes included; then
// fillRate decides again. With {true, false} the next load fills and the one after it fails.
void AdService::ScriptLoads(AdKind kind, std::vector<bool> fills) {
    std::lock_guard lock(core_->mutex);
    auto& script = core_->loadScript[kind];
    script.insert(script.end(), fills.begin(), fills.end());
}

void AdService::ScriptShows(AdKind kind, std::vector<bool> presents) {
    std::lock_guard lock(core_->mutex);
    auto& script = core_->showScript[kind];
    script.insert(script.end(), presents.begin(), presents.end());
}

// change runs under the lock, so it must not call the service. The worker count and the seed are
// read only at construction, and changing them here has no effect.
void AdService::UpdateSettings(const std::function<void(AdServiceSettings&)>& change) {
    std::lock_guard lock(core_->mutex);
    change(core_->settings);
}

AdServiceSettings AdService::Settings() const {
    std::lock_guard lock(core_->mutex);
    return core_->settings;
}

size_t AdService::AdRecordCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->ads.size();
}

std::vector<RecordedRequest> AdService::Requests() const {
    std::lock_guard lock(core_->mutex);
    return {core_->requests.begin(), core_->requests.end()};
}

std::vector<RecordedRequest> AdService::Requests(AdKind kind) const {
    std::lock_guard lock(core_->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : core_->requests)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

std::vector<RecordedCall> AdService::Calls() const {
    std::lock_guard lock(core_->mutex);
    return {core_->calls.begin(), core_->calls.end()};
}

std::vector<RecordedCall> AdService::Calls(const std::string& op, AdKind kind) const {
    std::lock_guard lock(core_->mutex);
    std::vector<RecordedCall> out;
    for (const auto& c : core_->calls)
        if (c.op == op && c.kind == kind)
            out.push_back(c);
    return out;
}

std::optional<FullScreenOverlay> AdService::ShownFullScreen() const {
    std::lock_guard lock(core_->mutex);
    return core_->overlay;
}

bool AdService::FullScreenShown() const {
    std::lock_guard lock(core_->mutex);
    return core_->overlay.has_value();
}

std::vector<BannerStrip> AdService::VisibleBanners() const {
    std::lock_guard lock(core_->mutex);
    std::vector<std::pair<uint64_t, BannerStrip>> found;
    for (const auto& [id, rec] : core_->ads)
        if (rec.kind == AdKind::Banner && !rec.destroyed && rec.bannerVisible && rec.bannerLoaded)
            found.push_back({id, BannerStrip{id, rec.adUnitId, rec.size, rec.position}});
    // Sorting by id gives the order of creation, which the unordered map cannot provide, and keeps
    // the order the same from frame to frame.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BannerStrip> out;
    for (auto& f : found)
        out.push_back(f.second);
    return out;
}

// Writes into the caller's object so that its string storage is reused; out is left untouched when
// no ad is shown.
bool AdService::ShownFullScreen(FullScreenOverlay& out) const {
    std::lock_guard lock(core_->mutex);
    if (!core_->overlay)
        return false;
    out.adId = core_->overlay->adId;
    out.kind = core_->overlay->kind;
    out.adUnitId.assign(core_->overlay->adUnitId);
    return true;
}

void AdService::VisibleBanners(std::vector<BannerStrip>& out) const {
    std::lock_guard lock(core_->mutex);
    size_t n = 0;
    for (const auto& [id, rec] : core_->ads)
        if (rec.kind == AdKind::Banner && !rec.destroyed && rec.bannerVisible && rec.bannerLoaded) {
            // Overwrites existing entries first and grows only when they run out. With three old
            // strips and two visible now, two are rewritten and the third is cut off below.
            if (n == out.size())
                out.emplace_back();
            BannerStrip& b = out[n++];
            b.viewId = id;
            b.adUnitId.assign(rec.adUnitId);
            b.size = rec.size;
            b.position = rec.position;
        }
    out.resize(n);
    std::sort(out.begin(), out.end(), [](const BannerStrip& a, const BannerStrip& b) { return a.viewId < b.viewId; });
}

bool AdService::CloseFullScreen() {
    std::lock_guard lock(core_->mutex);
    if (!core_->overlay)
        return false;
    uint64_t id = core_->overlay->adId;
    detail::Core* c = core_.get();
    // Closing runs handlers and takes the lock itself, so it is scheduled. The overlay stays until
    // the task has run, and a second call before then also returns true but closes nothing more.
    core_->Schedule(0, id, [c, id] { c->CloseAd(id); });
    return true;
}

bool AdService::ClickBanner(uint64_t viewId) {
    std::lock_guard lock(core_->mutex);
    AdRecord* rec = core_->Find(viewId);
    if (!rec || rec->kind != AdKind::Banner || rec->destroyed || !rec->bannerLoaded)
        return false;
    detail::Core* c = core_.get();
    // All four steps form one task on the banner's strand, so no load result of this banner can
    // fall between opened and closed.
    core_->Schedule(0, viewId, [c, viewId] {
        c->Pause(true);
        c->Deliver(viewId, [](AdRecord& r) { return r.banner.opened; });
        c->Deliver(viewId, [](AdRecord& r) { return r.banner.closed; });
        c->Pause(false);
    });
    return true;
}

// Without workers it runs what is due on the calling thread and ignores the limit. With workers it
// waits until nothing is due or running; a task due later, such as a banner refresh in 60 seconds,
// does not count.
bool AdService::WaitIdle(std::chrono::milliseconds limit) const {
    if (core_->workers.empty()) {
        core_->RunDue();
        return true;
    }
    const auto end = detail::Clock::now() + limit;
    std::unique_lock lock(core_->mutex);
    for (;;) {
        bool due = !core_->tasks.empty() && core_->tasks.begin()->first.first <= detail::Clock::now();
        if ((!due && core_->running == 0) || core_->stopping)
            return true;
        if (detail::Clock::now() >= end)
            return false;
        // The short wait is needed because a task becoming due sends no signal.
        core_->idle.wait_for(lock, std::chrono::milliseconds(1));
    }
}

} // namespace services::ads
