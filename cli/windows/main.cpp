// corvuna-cli on Windows: the command line read as UTF-16, whatever the
// code page, and handed on as UTF-8.
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/windows/WindowsText.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(corvuna::cli::windows::Narrow(argv[i]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return corvuna::cli::Run(argc, pointers.data());
}
