/*
 * Start() stamps the game clock; Update() measures the elapsed time against that stamp.
 */
#include "game/play/destroy_in_seconds.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/reflection.h"

void DestroyInSeconds::Start() {
    startTime = static_cast<float>(engine::Time::Now());
}

void DestroyInSeconds::Update() {
    // Strictly greater: started at 10 with duration 1.5, the object survives 11.5 exactly.
    if (static_cast<float>(engine::Time::Now()) - startTime > duration)
        engine::Destroy(Object());
}

void DestroyInSeconds::Reflect(engine::StructBuilder<DestroyInSeconds>& r) {
    // startTime is not listed, as Start() overwrites it.
    r.Field("duration", &DestroyInSeconds::duration);
}
