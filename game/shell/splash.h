// The splash: on its first frame it loads sceneToGo in single mode with activation held, waits the length of its
// sound's clip (0 without a clip), then lets the new scene in on the first frame the load is ready to activate.
// A failed load ends the wait with a log line; the splash stays. DDOL is the persistent root: the first one
// survives scene loads (its name logged); a later copy destroys its whole object at creation.
#pragma once

#include <string>

#include "engine/core/async_operation.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class AudioSource;
template <class S> class StructBuilder;
} // namespace engine

class Splash_Tavrin : public engine::Component {
public:
    std::string sceneToGo = "NOMBRE_ESCENA";
    engine::Ref<engine::AudioSource> audioSource;

    void Start() override;

    void LoadScene(std::string scene, float waitTime);
    void PlaySoundFromAnimation();

    static void Reflect(engine::StructBuilder<Splash_Tavrin>& r);

protected:
    // The held single-mode load; a seam for tests that pace the load themselves.
    virtual engine::AsyncOperationPtr BeginLoad(const std::string& scene);

private:
    engine::Routine LoadRoutine(std::string scene, float waitTime);
};

class DDOL : public engine::Component {
public:
    static engine::Ref<DDOL> current;

    void Awake() override;
};
