// AndroidRate: the in-app review request. The first one to reach its first frame becomes Instance and creates
// the review client; a later one removes its own component. The request asks for review information, waits a
// frame, launches the flow; on an error from either step it logs the error name and opens androidRateUrl
// followed by the application id. androidRateRequested stays set after an error.
#pragma once

#include "engine/core/component.h"
#include "engine/data/reflection.h"
#include "services/review/review_service.h"

#include <memory>
#include <string>

class AndroidRate : public engine::Component {
public:
    static inline engine::Ref<AndroidRate> Instance;

    std::unique_ptr<services::ReviewManager> _reviewManager;
    std::string androidRateUrl = "https://play.google.com/store/apps/details?id=";
    bool androidRateRequested = false;

    void Start() override;
    void RateAndroid();
    engine::Routine InitAndroidRateFlowRequestOperation();

    static void Reflect(engine::StructBuilder<AndroidRate>& r) {
        r.Field("androidRateUrl", &AndroidRate::androidRateUrl).Op("RateAndroid", &AndroidRate::RateAndroid);
    }

private:
    void OpenFallback();
};
