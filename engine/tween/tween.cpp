#include "engine/tween/tween.h"

namespace engine {

bool TweenHandle::IsActive() const { return false; }
bool TweenHandle::IsPlaying() const { return false; }
bool TweenHandle::IsComplete() const { return false; }
bool TweenHandle::IsBackwards() const { return false; }
float TweenHandle::Duration() const { return 0; }
float TweenHandle::Elapsed() const { return 0; }
TweenHandle& TweenHandle::SetEase(Ease) { return *this; }
TweenHandle& TweenHandle::SetDelay(float) { return *this; }
TweenHandle& TweenHandle::SetRelative(bool) { return *this; }
TweenHandle& TweenHandle::SetAutoKill(bool) { return *this; }
TweenHandle& TweenHandle::SetLoops(int, LoopType) { return *this; }
TweenHandle& TweenHandle::SetUnscaled(bool) { return *this; }
TweenHandle& TweenHandle::From() { return *this; }
TweenHandle& TweenHandle::From(float) { return *this; }
TweenHandle& TweenHandle::From(Vec3) { return *this; }
TweenHandle& TweenHandle::From(Color) { return *this; }
TweenHandle& TweenHandle::OnComplete(std::function<void()>) { return *this; }
TweenHandle& TweenHandle::OnRewind(std::function<void()>) { return *this; }
TweenHandle& TweenHandle::OnUpdate(std::function<void()>) { return *this; }
TweenHandle& TweenHandle::OnKill(std::function<void()>) { return *this; }
void TweenHandle::Kill(bool) {}
void TweenHandle::Complete() {}
void TweenHandle::Restart(bool) {}
void TweenHandle::Rewind() {}
void TweenHandle::Pause() {}
void TweenHandle::Play() {}
void TweenHandle::PlayForward() {}
void TweenHandle::PlayBackwards() {}
void TweenHandle::Goto(float, bool) {}

TweenHandle TweenPosition(Transform&, Vec3, float) { return {}; }
TweenHandle TweenPositionX(Transform&, float, float) { return {}; }
TweenHandle TweenPositionY(Transform&, float, float) { return {}; }
TweenHandle TweenLocalPosition(Transform&, Vec3, float) { return {}; }
TweenHandle TweenLocalPositionX(Transform&, float, float) { return {}; }
TweenHandle TweenLocalPositionY(Transform&, float, float) { return {}; }
TweenHandle TweenBlendablePosition(Transform&, Vec3, float) { return {}; }
TweenHandle TweenBlendableLocalPosition(Transform&, Vec3, float) { return {}; }
TweenHandle TweenScale(Transform&, Vec3, float) { return {}; }
TweenHandle TweenScale(Transform&, float, float) { return {}; }
TweenHandle TweenRotation(Transform&, float, float) { return {}; }
TweenHandle TweenLocalRotation(Transform&, float, float) { return {}; }
TweenHandle TweenPunchScale(Transform&, Vec3, float, int, float) { return {}; }
TweenHandle TweenPunchPosition(Transform&, Vec3, float, int, float) { return {}; }
TweenHandle TweenFloat(EngineObject*, std::function<float()>, std::function<void(float)>, float, float) { return {}; }
TweenHandle TweenVec3(EngineObject*, std::function<Vec3()>, std::function<void(Vec3)>, Vec3, float) { return {}; }
TweenHandle TweenColor(EngineObject*, std::function<Color()>, std::function<void(Color)>, Color, float) { return {}; }
TweenHandle TweenValue(float, float, float, std::function<void(float)>) { return {}; }
int KillTweens(const EngineObject&, bool) { return 0; }
int CountTweens(const EngineObject&) { return 0; }
int ActiveTweenCount() { return 0; }
void KillAllTweens() {}

Timeline::Timeline() = default;
Timeline& Timeline::Append(TweenHandle) { return *this; }
Timeline& Timeline::Join(TweenHandle) { return *this; }
Timeline& Timeline::Insert(float, TweenHandle) { return *this; }
Timeline& Timeline::AppendInterval(float) { return *this; }
Timeline& Timeline::AppendCallback(std::function<void()>) { return *this; }
Timeline& Timeline::InsertCallback(float, std::function<void()>) { return *this; }
float Timeline::Duration() const { return 0; }

} // namespace engine
