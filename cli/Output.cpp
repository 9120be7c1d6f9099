/*
 * Sends the output to file_ when Open was given a path, and otherwise straight to standard output,
 * where each Write takes effect at once and Commit has nothing left to do.
 */
#include "cli/Output.h"

#include "cli/Messages.h"
#include "cli/System.h"

namespace corvuna::cli {

Output::Output() = default;

Output::~Output() = default;

bool Output::Open(const std::optional<std::string>& path) {
  if (!path) return true;
  file_ = MakeOutputFile();
  if (file_->Open(*path)) return true;
  file_.reset();
  return false;
}

bool Output::Write(std::string_view bytes) {
  if (file_) return file_->Write(bytes);
  std::string error;
  if (WriteStandardOutput(bytes, error)) return true;
  Say("write error: " + error);
  return false;
}

bool Output::Commit() { return !file_ || file_->Commit(); }

}  // namespace corvuna::cli
