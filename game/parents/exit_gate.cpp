/*
 * Holds one outgoing address until a question is answered, then opens or drops it. LeaveGame
 * filters the address and hands it to Ask, PutChar has each longer entry judged, and every closing
 * passes through Finish. The waiting address doubles as the open state, so there is no separate
 * flag to keep in step.
 */
#include "game/parents/exit_gate.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/data/reflection.h"
#include "engine/platform/clock.h"
#include "engine/platform/link_rule.h"
#include "engine/platform/open_url.h"
#include "engine/ui/graphic.h"
#include "game/parents/parental_gate.h"

void ExitGate::Reflect(engine::StructBuilder<ExitGate>& r) {
    r.Field("solution", &ExitGate::solution)
        .Field("numeros", &ExitGate::numeros)
        .Field("_animNumeros", &ExitGate::_animNumeros)
        .Op("PutChar", &ExitGate::PutChar)
        .Op("Close", &ExitGate::Close);
}

void ExitGate::Awake() {
    if (!Instance)
        Instance = this;
    if (numeros)
        numeros->SetActive(false);
}

// Only the registered gate clears Instance, so destroying a spare one leaves the live gate
// reachable.
void ExitGate::OnDestroy() {
    if (Instance.Get() == this)
        Instance = {};
}

void ExitGate::Update() {
    if (backLayer_.TakesBackPress())
        Close();
}

void ExitGate::SetEntry(std::string entry) {
    entry_ = std::move(entry);
    if (solution)
        solution->SetText(entry_);
}

// The address must not be empty, since IsOpen is read from it. Clearing the entry keeps digits
// typed for a replaced address from counting towards the new one.
void ExitGate::Ask(std::string address) {
    pending_ = std::move(address);
    SetEntry("");
    backLayer_.Open(BackLayer::ParentsGate);
    if (numeros)
        numeros->SetActive(true);
}

void ExitGate::PutChar(int i) {
    if (!IsOpen())
        return;
    // Digits are joined as text, so 1, 9, 8, 5 build "1985", and the verdict is asked for after
    // each of them.
    SetEntry(entry_ + std::to_string(i));
    switch (JudgeEntry(entry_, engine::Clock::LocalNow().year)) {
    case GateVerdict::Open:
        Finish(true);
        break;
    case GateVerdict::Close:
        Finish(false);
        break;
    case GateVerdict::Wait:
        break;
    }
}

void ExitGate::Close() {
    if (IsOpen())
        Finish(false);
}

void ExitGate::Finish(bool open) {
    // The address is moved out so that the gate already counts as closed when the link opens. The
    // clear is needed because a moved-from string has no guaranteed content.
    const std::string address = std::move(pending_);
    pending_.clear();
    backLayer_.Close();
    SetEntry("");
    if (_animNumeros)
        _animNumeros->SetTrigger("CloseTrigger");
    if (numeros)
        numeros->SetActive(false);
    if (open)
        engine::Application::OpenURL(address);
}

bool LeaveGame(std::string_view address) {
    if (!engine::MayLeaveGame(address)) {
        engine::LogWarning("Link refused: " + std::string(address));
        return false;
    }
    ExitGate* gate = ExitGate::Instance.Get();
    if (!gate) {
        engine::LogWarning("Link not opened, no parents' gate: " + std::string(address));
        return false;
    }
    gate->Ask(std::string(address));
    return true;
}
