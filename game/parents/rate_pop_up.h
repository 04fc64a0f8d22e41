// RatePopUp: decides once per run, on its first frame, whether to show the rating prompt. The "rated"
// preference cycles 0 (store 1, show nothing) -> 1 (show) -> 2 (never again); not-now stores 0 again, yes and
// never store 2. Yes also starts the review request on AndroidRate.Instance. Stores are saved at once. The back key,
// while the prompt is the top-most layer, answers not now.
#pragma once

#include "engine/core/component.h"
#include "engine/data/reflection.h"
#include "game/shell/back_key.h"

#include <string_view>

class RatePopUp : public engine::Component {
public:
    static constexpr std::string_view PP_rated = "rated";

    engine::Ref<engine::SceneObject> PopUp;

    void Start() override;
    void Update() override;
    void OnDisable() override;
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

    BackLayer backLayer_; // open while the prompt shows; a back press answers "not now"
};
