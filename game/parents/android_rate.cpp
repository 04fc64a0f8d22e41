/*
 * Runs the in-app review as a coroutine that chains two asynchronous requests, each polled from
 * the frame loop so the game never blocks. An error in either leads to the store page, which goes
 * through LeaveGame and so stands behind the parents' gate.
 */
#include "game/parents/android_rate.h"

#include "engine/core/log.h"
#include "engine/platform/system_info.h"
#include "game/parents/exit_gate.h"

void AndroidRate::Start() {
    // A duplicate returns before touching Instance or creating a client, so the first component
    // keeps its role.
    if (Instance && Instance.Get() != this) {
        engine::Destroy(*this);
        return;
    }
    Instance = this;
    _reviewManager = std::make_unique<services::ReviewManager>();
}

void AndroidRate::RateAndroid() {
    StartRoutine(InitAndroidRateFlowRequestOperation());
}

engine::Routine AndroidRate::InitAndroidRateFlowRequestOperation() {
    // A request may come before this component's first frame.
    if (!_reviewManager)
        _reviewManager = std::make_unique<services::ReviewManager>();
    androidRateRequested = true;
    // The operation is a local of the coroutine, so it lives on across the suspensions below.
    const services::ReviewOperation request = _reviewManager->RequestReviewFlow();
    // Polled once per frame; a predicate capturing the operation inside co_await trips a g++ 12 coroutine bug.
    while (!request.IsDone())
        co_await engine::NextFrame();
    if (request.Error() != services::ReviewErrorCode::NoError) {
        engine::Log("Android Request flow operation error: " +
                    std::string(services::ReviewErrorCodeName(request.Error())));
        OpenFallback();
        co_return;
    }
    // The result is read only here, after the operation is done and its error has been ruled out.
    const services::ReviewInfo info = request.GetResult();
    co_await engine::NextFrame();
    const services::ReviewOperation launch = _reviewManager->LaunchReviewFlow(info);
    while (!launch.IsDone())
        co_await engine::NextFrame();
    if (launch.Error() != services::ReviewErrorCode::NoError) {
        engine::Log("Android Request launch operation error: " +
                    std::string(services::ReviewErrorCodeName(launch.Error())));
        OpenFallback();
        co_return;
    }
    androidRateRequested = false;
}

void AndroidRate::OpenFallback() {
    // The id is appended without a separator, so androidRateUrl has to end exactly where the id
    // begins, as the default does.
    const std::string address = androidRateUrl + engine::SystemInfo::ApplicationId();
    if (!address.empty())
        LeaveGame(address);
}
