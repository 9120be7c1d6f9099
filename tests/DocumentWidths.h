// What the model and the view tests both ask of a document: the widths
// its runs are held in.
#pragma once

#include <string>

#include "text/TextDocument.h"

namespace corvuna::text {

// The widths the document's runs are held in, in order, each once for a
// stretch of runs of one width: "1" for one byte a unit, "2" for UTF-16.
inline std::string WidthsOf(const TextDocument& document) {
  std::string widths;
  for (const Run run : document.Runs()) {
    const char width = run.IsLatin1() ? '1' : '2';
    if (!widths.empty() && widths.back() == width) continue;
    if (!widths.empty()) widths += ' ';
    widths += width;
  }
  return widths;
}

}  // namespace corvuna::text
