/*
 * Simulates simple particles in a fixed-size pool and draws each as a quad. Live particles fill
 * the first alive_ slots, and emission, movement, bounds and drawing all rely on that. Play()
 * sizes the pool and fires a burst, Update() ages, moves and emits, and the drawing Emit() derives
 * size and colour from each particle's age.
 */
#include "engine/render/particle_system.h"

#include "engine/data/reflection.h"
#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ParticleSystem::Reflect(StructBuilder<ParticleSystem>& r) {
    r.Base<Renderer>()
        .Field("sprite", &ParticleSystem::sprite)
        .Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("spreadAngle", &ParticleSystem::spreadAngle)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("additive", &ParticleSystem::additive)
        .Field("seed", &ParticleSystem::seed)
        .Op("Play", &ParticleSystem::Play)
        .Op("Stop", &ParticleSystem::Stop)
        .Op("Clear", &ParticleSystem::Clear);
}

// Steps a linear congruential generator and drops its low eight bits, which are the least random.
// The remaining 24 bits fit a float exactly, so a 32-bit state gives values from 0 up to but not
// including 1.
float ParticleSystem::Random01() {
    rng_ = rng_ * 1664525u + 1013904223u;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

// A given seed repeats the same sequence. Play() doesn't reseed, so a second run continues from
// where the first left off.
void ParticleSystem::Awake() {
    rng_ = seed ? seed : 1;
}

void ParticleSystem::Start() {
    // The playing_ check prevents a second burst when Play() was already called before Start().
    if (playOnAwake && !playing_)
        Play();
}

void ParticleSystem::Play() {
    int cap = std::clamp(maxParticles, 0, 100000);
    if (static_cast<int>(particles_.size()) != cap)
        particles_.assign(static_cast<std::size_t>(cap), {});
    playing_ = true;
    time_ = 0;
    emitDebt_ = 0;
    Emit(burstCount);
}

// Ends emission only; Update() goes on moving and ageing the particles already in flight.
void ParticleSystem::Stop() {
    playing_ = false;
}

// Allocates the pool if needed, so it also works before Play(). Particles beyond the free slots
// are dropped without error.
void ParticleSystem::Emit(int count) {
    if (particles_.empty())
        particles_.assign(static_cast<std::size_t>(std::clamp(maxParticles, 0, 100000)), {});
    const Transform& t = GetTransform();
    Vec3 origin = t.Position();
    float up = t.Rotation() + 90;
    for (int i = 0; i < count && alive_ < static_cast<int>(particles_.size()); ++i) {
        // The spread is centred on the object's up direction: a spreadAngle of 30 gives at most 15
        // degrees to either side. Speed then varies from half of startSpeed up to the full value.
        float angle = (up + (Random01() - 0.5f) * spreadAngle) * kDegToRad;
        float speed = startSpeed * (0.5f + 0.5f * Random01());
        Particle& p = particles_[static_cast<std::size_t>(alive_++)];
        p.position = origin;
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed, 0};
        p.age = 0;
        // The minimum keeps life above zero, since drawing divides age by it.
        p.life = std::max(0.01f, startLifetime);
    }
}

void ParticleSystem::Update() {
    float dt = Time::DeltaTime();
    for (int i = 0; i < alive_;) {
        Particle& p = particles_[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= p.life) {
            // The last live particle fills the gap, which keeps the live ones contiguous. The
            // index stays put because the particle moved in hasn't been updated this frame.
            p = particles_[static_cast<std::size_t>(--alive_)];
            continue;
        }
        p.velocity.y -= gravityModifier * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!playing_)
        return;
    time_ += dt;
    if (emissionRate > 0) {
        // Carries the fraction of a particle between frames. At rate 6 and dt 0.25 the debt is
        // 1.5: one is emitted and 0.5 kept, then the next frame reaches 2 and emits two.
        emitDebt_ += emissionRate * dt;
        int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        Emit(n);
    }
    if (time_ >= duration) {
        if (loop) {
            time_ = 0;
            Emit(burstCount);
        } else {
            playing_ = false;
        }
    }
}

// Returns false and leaves out untouched when nothing is alive. Half the larger of the two sizes
// is used as margin for every particle, so the rectangle covers them at any age.
bool ParticleSystem::WorldBounds(Rect& out) const {
    if (alive_ == 0)
        return false;
    float ax = 1e30f, ay = 1e30f, bx = -1e30f, by = -1e30f, h = std::max(startSize, endSize) / 2;
    for (int i = 0; i < alive_; ++i) {
        const Vec3& p = particles_[static_cast<std::size_t>(i)].position;
        ax = std::min(ax, p.x - h), ay = std::min(ay, p.y - h), bx = std::max(bx, p.x + h), by = std::max(by, p.y + h);
    }
    out = Rect(ax, ay, bx - ax, by - ay);
    return true;
}

void ParticleSystem::Emit(EmitContext& ctx) {
    const Sprite* s = sprite.Get();
    float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    if (s)
        SpriteRenderer::SpriteUV(*s, false, false, uv);
    DrawKey key = Key();
    for (int i = 0; i < alive_; ++i) {
        const Particle& p = particles_[static_cast<std::size_t>(i)];
        // Runs from 0 at birth towards 1, as Update() removes a particle once its age reaches its
        // life. With startSize 1 and endSize 0, half of the life gives a half-width of 0.25.
        float k = p.age / p.life;
        float h = (startSize + (endSize - startSize) * k) / 2;
        Affine m;
        m.tx = p.position.x, m.ty = p.position.y;
        EmitLocalQuad(ctx, key, s ? s->texture : 0, m, -h, -h, h, h, uv, Lerp(startColor, endColor, k),
                      MaskInteraction::None, additive ? BlendMode::Additive : BlendMode::Alpha);
    }
}

} // namespace engine
