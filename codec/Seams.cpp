/*
 * Keeps one program-wide set of seams, made on first use, read without a lock.
 */
#include "codec/Seams.h"

namespace corvuna {
namespace {

Seams& Placed() {
  static Seams seams;
  return seams;
}

}  // namespace

const Seams& CurrentSeams() noexcept { return Placed(); }

void PlaceSeams(const Seams& seams) noexcept { Placed() = seams; }

}  // namespace corvuna
