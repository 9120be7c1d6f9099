// Fontconfig reads its configuration and its font caches the first time a
// program asks for a font: tens of milliseconds of a window's start, spent
// after Qt has connected to the display. A FontWarmUp has that done on a
// thread of its own meanwhile, from its construction until its destruction,
// which waits for it: Qt then finds fontconfig ready.
#pragma once

#include <thread>

namespace corvuna {

class FontWarmUp {
 public:
  FontWarmUp();
  ~FontWarmUp();
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

 private:
  std::thread thread_;
};

}  // namespace corvuna
