#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace arvenhold::update {

// Tests entry `index`; may poll `abandoned` to give up early (its result is
// then never used). Runs on a pool thread.
using EntryTest = std::function<bool(std::size_t index, const std::atomic<bool>& abandoned)>;
// Receives the result of entry `index`; runs on the calling thread.
using EntryTake = std::function<void(std::size_t index, bool result)>;

// Tests the entries 0 to count - 1 on one thread per core (`threads` 0), at
// the lowest scheduling priority, and takes their results on the calling
// thread strictly in index order, so that whatever the caller does per entry
// (a progress step, collecting) happens in list order. `stopRequested` is
// polled before each entry is taken and while waiting for one; once it is
// true the entries not yet taken are passed over, the tests still running
// are abandoned and the call returns as soon as they have noticed. An
// exception of a test is rethrown when its entry's turn comes, after every
// earlier entry was taken; the later ones are then abandoned.
void scanInOrder(std::size_t count, const EntryTest& test, const EntryTake& take,
                 const std::function<bool()>& stopRequested, unsigned threads = 0);

}  // namespace arvenhold::update
