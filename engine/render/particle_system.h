// A simple emitter for effects: bursts and a steady rate, lifetime, speed in a cone, gravity, size
// and colour over life. Particles live in world space once emitted and are drawn as sprites (a
// white square when no sprite is set). Storage is fixed at maxParticles, so emitting never allocates.
// Play on awake starts on the first frame, so a copy placed right after it is made bursts where it was put.
#pragma once
#include "engine/data/assets.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

#include <cstdint>
#include <vector>

namespace engine {

class ParticleSystem : public Renderer {
public:
    AssetRef<Sprite> sprite;
    float duration = 1;
    bool loop = false;
    bool playOnAwake = true;
    float startLifetime = 1;
    float startSpeed = 3;
    float startSize = 0.3f;
    float endSize = 0.1f;
    float gravityModifier = 0; // world units per second squared, pulling down
    float spreadAngle = 360;   // cone around the object's up direction, degrees
    float emissionRate = 0;    // particles per second while playing
    int burstCount = 10;       // emitted at once when play starts
    int maxParticles = 200;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    bool additive = false;
    std::uint32_t seed = 1;

    void Play();
    void Stop();
    // Removes every live particle.
    void Clear() { alive_ = 0; }
    void Emit(int count);
    bool IsPlaying() const { return playing_; }
    int ParticleCount() const { return alive_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    bool WorldBounds(Rect& out) const override;
    void Emit(EmitContext& ctx) override;
    static void Reflect(StructBuilder<ParticleSystem>& r);

private:
    struct Particle {
        Vec3 position, velocity;
        float age = 0, life = 1;
    };
    float Random01();
    std::vector<Particle> particles_;
    int alive_ = 0;
    bool playing_ = false;
    float time_ = 0, emitDebt_ = 0;
    std::uint32_t rng_ = 1;
};

} // namespace engine
