// Two halves of a long job at once: one on a thread of its own, the other
// on the caller's.
#pragma once

#include <future>

namespace corvuna {

// Runs first on another thread and second on this one, or both here when
// first has nothing to do or no thread can be started; returns once both
// are done. What either throws is thrown once neither runs any more.
template <typename First, typename Second>
void AtOnce(bool first_has_work, const First& first, const Second& second) {
  std::future<void> other;
  if (first_has_work) {
    try {
      other = std::async(std::launch::async, first);
    } catch (...) {
      first();
    }
  }
  second();
  if (other.valid()) other.get();
}

}  // namespace corvuna
