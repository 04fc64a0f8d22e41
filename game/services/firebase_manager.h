// The game's one wrapper around the analytics service. On its first frame it starts the dependency check;
// the check's completion is posted to the main-thread queue, where it marks the wrapper ready, raises
// OnFirebaseInitialized and then sends the events queued before readiness, in order, exactly once.
// Single-parameter events queue (up to kMaxQueuedEvents) until then; multi-parameter ones need readiness.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/notification.h"

namespace services {
class AnalyticsService;
enum class DependencyStatus;
} // namespace services

class FirebaseEvent {
public:
    FirebaseEvent(std::string string1, std::string string2, std::string string3);

    std::string str1_;
    std::string str2_;
    std::string str3_;
};

class FirebaseManager : public engine::Component {
public:
    using FirebaseInitialized = engine::Notification<>;
    // Events kept while the service is not ready; later ones are dropped so a failed check cannot grow it forever.
    static constexpr std::size_t kMaxQueuedEvents = 256;

    static FirebaseInitialized OnFirebaseInitialized;
    static engine::Ref<FirebaseManager> Instance;

    bool isFirebaseReady_ = false;
    std::vector<::FirebaseEvent> eventList;

    FirebaseManager();
    ~FirebaseManager() override;

    void Awake() override;
    void Start() override;

    void FirebaseEvent(std::string text1, std::string text2, std::string text3);
    void FirebaseEventMultiParam(std::string evento, std::vector<std::pair<std::string, std::string>> paramameters);
    bool IsFireBaseReady() const { return isFirebaseReady_; }

    // The service's events file: analytics.jsonl in the data directory.
    static std::string EventsFilePath();

private:
    void InitFirebaseSDK();
    void OnDependencyCheck(services::DependencyStatus status);
    void SendLogEvent(const std::vector<std::string>& parameters);

    std::unique_ptr<services::AnalyticsService> service_;
};
