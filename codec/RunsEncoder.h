// The encoder of a text held in runs (TextRun.h's TextRuns): its parts
// encoded where they lie, in the width they have, a long text in two
// halves at once, into one byte a unit.
#pragma once

#include "codec/SpaceAs.h"
#include "codec/TextRun.h"

namespace corvuna {

Latin1Text EncodeRuns(TextRuns runs, SpaceAs space);

}  // namespace corvuna
