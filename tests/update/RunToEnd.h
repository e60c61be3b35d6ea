#pragma once

#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "update/ThreadManager.h"

#include <memory>
#include <utility>

namespace arvenhold::testing {

// Runs one update run with `settings` through an owner, serves its
// main-thread steps on the calling thread until its end handler has run and
// returns how it ended. Test thread only.
inline update::UpdateOutcome runToEnd(platform::PlainMainThread& mainThread, update::UpdateRunSettings settings,
                                      update::UpdateObserver& view) {
    bool finished = false;
    auto worker = std::make_unique<update::ThreadForDownLoad>(mainThread, std::move(settings), view, nullptr);
    const update::ThreadForDownLoad& ran = *worker;
    platform::RunOwner owner;
    owner.start(std::move(worker), [&] { finished = true; });
    mainThread.serveUntil([&] { return finished; });
    return ran.outcome();
}

}  // namespace arvenhold::testing
