// corvuna-cli: the window's conversions for files and pipes.
#pragma once

namespace corvuna::cli {

// Runs the command line; returns the exit status: 0 done, 1 failed, 2 used wrongly.
int Run(int argc, char** argv);

}  // namespace corvuna::cli
