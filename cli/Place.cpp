#include "cli/Place.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "cli/Messages.h"

namespace corvuna::cli {
namespace {

// The columns of a line, given in pieces that may cut a character.
class Columns {
 public:
  void Add(std::string_view bytes) {
    held_ += bytes;
    const std::string_view text = held_;
    std::size_t i = 0;
    while (i < text.size()) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80) {
        columns_ = byte == '\t' ? (columns_ / 8 + 1) * 8
                                : columns_ + (byte < 0x20 || byte == 0x7F ? 2 : 1);
        ++i;
        continue;
      }
      const Utf8Character character = FirstCharacter(text.substr(i));
      if (character.cut_short) break;
      if (character.length == 0) {
        columns_ += 4;
        ++i;
        continue;
      }
      const int width = CharacterWidth(character.code_point);
      columns_ += width < 0 ? 4 : static_cast<std::uint64_t>(width);
      i += character.length;
    }
    held_.erase(0, i);
  }

  // The columns before what was added last, and the bytes of a character
  // that the end cut (each drawn as four).
  std::uint64_t Before() const { return columns_ + 4 * held_.size(); }

 private:
  std::uint64_t columns_ = 0;
  std::string held_;
};

}  // namespace

std::optional<std::string> LineAndColumn(Input& input, std::uint64_t offset) {
  std::uint64_t line = 1;
  Columns columns;
  std::vector<char> buffer(std::size_t{1} << 16);
  for (std::uint64_t read = 0; read < offset;) {
    const std::size_t wanted = std::min<std::uint64_t>(buffer.size(), offset - read);
    const std::ptrdiff_t got = input.ReadAgain(read, {buffer.data(), wanted});
    if (got <= 0) return std::nullopt;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    // After the chunk's last line break, the line starts anew.
    while (const void* found = std::memchr(chunk.data(), '\n', chunk.size())) {
      ++line;
      columns = {};
      chunk.remove_prefix(static_cast<std::size_t>(static_cast<const char*>(found) - chunk.data()) +
                          1);
    }
    columns.Add(chunk);
    read += static_cast<std::uint64_t>(got);
  }
  return std::to_string(line) + ":" + std::to_string(columns.Before() + 1);
}

}  // namespace corvuna::cli
