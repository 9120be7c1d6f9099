// Writes a benchmark corpus of the given size to standard output, the same
// bytes every time: make_corpus prose|query|multilingual|random|clean BYTES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Corpora.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_corpus prose|query|multilingual|random|clean BYTES\n", stderr);
    return 2;
  }
  const std::string name = argv[1];
  const std::size_t size = std::strtoull(argv[2], nullptr, 10);
  for (const corvuna::bench::Corpus& corpus : corvuna::bench::Corpora()) {
    if (corpus.name != name) continue;
    // In pieces of 64 MiB, each from its own seed of the corpus's words.
    constexpr std::size_t kPiece = std::size_t{64} << 20;
    for (std::size_t written = 0; written < size; written += kPiece) {
      const std::string text = corpus.make(std::min(kPiece, size - written));
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 0;
  }
  std::fprintf(stderr, "make_corpus: no corpus %s\n", name.c_str());
  return 2;
}
