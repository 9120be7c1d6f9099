# cmake -DTEXT=manual.txt -DHEADER=Manual.h -P ManualHeader.cmake: the
# manual page, formatted as plain text, as a constant of the program, which
# shows it for --help where there is no man.
file(READ ${TEXT} manual)
file(WRITE ${HEADER} "// Made from cli/corvuna-cli.1 when the program is built.\n#pragma once\n\n"
                     "#include <string_view>\n\nnamespace corvuna::cli {\n\n"
                     "inline constexpr std::string_view kManual = R\"manual(\n${manual})manual\";\n\n"
                     "}  // namespace corvuna::cli\n")
