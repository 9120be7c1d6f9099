/*
 * Hands the command line to Run, whose result is the exit status.
 */
#include "cli/Cli.h"

int main(int argc, char** argv) { return corvuna::cli::Run(argc, argv); }
