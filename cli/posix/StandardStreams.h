// The standard streams that the program was started without, for the POSIX
// side of corvuna-cli: each is held by a descriptor that fails every use.
#pragma once

namespace corvuna::cli::posix {

// Whether descriptor fd (0, 1 or 2) was closed when the program started.
bool StartedClosed(int fd);

}  // namespace corvuna::cli::posix
