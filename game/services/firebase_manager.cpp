/*
 * Passes game events to an analytics service once that service reports itself available. Awake
 * keeps a single instance, and Start creates the service and begins its dependency check. Until
 * the check succeeds, three-string events wait in eventList; OnDependencyCheck then opens the
 * direct path and sends what was queued.
 */
#include "game/services/firebase_manager.h"

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/data/content.h"
#include "services/analytics/analytics.h"

FirebaseEvent::FirebaseEvent(std::string string1, std::string string2, std::string string3)
    : str1_(std::move(string1)), str2_(std::move(string2)), str3_(std::move(string3)) {}

FirebaseManager::FirebaseInitialized FirebaseManager::OnFirebaseInitialized;
engine::Ref<FirebaseManager> FirebaseManager::Instance;

FirebaseManager::FirebaseManager() = default;
FirebaseManager::~FirebaseManager() = default;

std::string FirebaseManager::EventsFilePath() {
    return engine::DataDir() + "/analytics.jsonl";
}

void FirebaseManager::Awake() {
    // A second manager destroys itself and leaves the first in place.
    if (Instance && Instance.Get() != this) {
        engine::Destroy(this);
        return;
    }
    Instance = this;
}

void FirebaseManager::Start() {
    InitFirebaseSDK();
}

void FirebaseManager::InitFirebaseSDK() {
    // An existing service means the check was already started, so repeated calls do nothing.
    if (service_) {
        return;
    }
    service_ = std::make_unique<services::AnalyticsService>(EventsFilePath());
    // The service answers on its own thread; the flag and the queue belong to the main thread.
    service_->CheckAndFixDependenciesAsync([self = engine::Ref<FirebaseManager>(this)](services::DependencyStatus s) {
        engine::MainQueue::Post([self, s] {
            // The manager may be gone by the time the posted call runs, so the reference is tested
            // again here.
            if (FirebaseManager* m = self.Get()) {
                m->OnDependencyCheck(s);
            }
        });
    });
}

void FirebaseManager::OnDependencyCheck(services::DependencyStatus status) {
    if (status != services::DependencyStatus::Available) {
        engine::LogError(std::string("Could not resolve all Firebase dependencies: ") +
                         services::DependencyStatusName(status));
        isFirebaseReady_ = false;
        return;
    }
    // Set before the event is raised, so whatever listeners send goes straight to the service,
    // ahead of the queued events.
    isFirebaseReady_ = true;
    OnFirebaseInitialized.Raise();
    if (!eventList.empty()) {
        std::vector<::FirebaseEvent> queued;
        // Emptied before sending, so the loop works on its own list.
        queued.swap(eventList);
        for (const auto& e : queued) {
            service_->LogEvent(e.str1_, e.str2_, e.str3_);
        }
    }
}

void FirebaseManager::FirebaseEvent(std::string text1, std::string text2, std::string text3) {
    SendLogEvent({std::move(text1), std::move(text2), std::move(text3)});
}

void FirebaseManager::SendLogEvent(const std::vector<std::string>& parameters) {
    // Shorter lists are dropped, and strings after the third are ignored.
    if (parameters.size() < 3) {
        return;
    }
    if (isFirebaseReady_) {
        service_->LogEvent(parameters[0], parameters[1], parameters[2]);
        return;
    }
    // When the queue is full the oldest events stay and new ones are dropped.
    if (eventList.size() < kMaxQueuedEvents) {
        eventList.emplace_back(parameters[0], parameters[1], parameters[2]);
    }
}

void FirebaseManager::FirebaseEventMultiParam(std::string evento,
                                              std::vector<std::pair<std::string, std::string>> paramameters) {
    // Unlike SendLogEvent, this does not queue: an event sent before the service is ready is lost.
    // It takes one to three pairs.
    if (!isFirebaseReady_) {
        return;
    }
    if (paramameters.empty() || paramameters.size() > 3) {
        return;
    }
    service_->LogEvent(evento, paramameters);
}
