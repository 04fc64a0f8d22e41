// The parents' "new house": Ask() shows the question over the panel, Cancel() hides it, Confirm() hides it, closes
// the panel and has the house store put every scene's layout back (the saved house is cleared). The panel itself
// is behind the parents' gate, so a child never reaches this by chance.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class SceneObject;
template <class S> class StructBuilder;
} // namespace engine

class ParentalController;

class NewHouse : public engine::Component {
public:
    engine::Ref<engine::SceneObject> confirm; // the question with its yes and no
    engine::Ref<ParentalController> panel;

    void OnDisable() override;

    void Ask();
    void Cancel();
    void Confirm();

    static void Reflect(engine::StructBuilder<NewHouse>& r);
};
