/*
 * Runs FcInit on its own thread, joined before destruction ends.
 */
#include "platform/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace corvuna {

FontWarmUp::FontWarmUp() : thread_([] { FcInit(); }) {}

FontWarmUp::~FontWarmUp() { thread_.join(); }

}  // namespace corvuna
