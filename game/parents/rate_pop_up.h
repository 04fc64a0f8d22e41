// RatePopUp: decides once per run, on its first frame, whether to show the rating prompt. The "rated"
// preference cycles 0 (store 1, show nothing) -> 1 (show) -> 2 (never again); not-now stores 0 again, yes and
// never store 2. Yes also starts the review request on AndroidRate.Instance. Stores are saved at once.
#pragma once

#include "engine/core/component.h"
#include "engine/data/reflection.h"

#include <string_view>

class RatePopUp : public engine::Component {
public:
    static constexpr std::string_view PP_rated = "rated";

    engine::Ref<engine::SceneObject> PopUp;

    void Start() override;
    void Yes();
    void No();
    void NoMore();

    static void Reflect(engine::StructBuilder<RatePopUp>& r) {
        r.Field("PopUp", &RatePopUp::PopUp)
            .Op("Yes", &RatePopUp::Yes)
            .Op("No", &RatePopUp::No)
            .Op("NoMore", &RatePopUp::NoMore);
    }

private:
    void Show(bool shown);
    static void Store(int rated);
};
