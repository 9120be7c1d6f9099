// The texts the benchmark runs on: deterministic, so every run and every
// implementation sees the same bytes.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace corvuna::bench {

// The name is also a key: benchmark names are built from it and some corpora get their own
// treatment by name. A generator must return exactly `bytes` bytes.
struct Corpus {
  std::string name;
  std::string (*make)(std::size_t bytes);
};

// Picks words from a list until the text holds about `bytes` bytes of UTF-8,
// never cutting a character in two.
inline std::string FromWords(const std::vector<std::string_view>& words, std::string_view gaps,
                             std::size_t bytes, unsigned seed) {
  // The standard fixes mt19937's sequence for a seed, and plain remainders are used below because
  // the standard distributions may give different values in each library.
  std::mt19937 random(seed);
  std::string text;
  while (true) {
    const std::string_view word = words[random() % words.size()];
    const char gap = gaps[random() % gaps.size()];
    // Ends at the first word that does not fit, without trying a shorter one; the filler below
    // makes the size exact. At 1020 of 1024 bytes, "the" and its gap fit, but "quick" stops the
    // loop and leaves four x's.
    if (text.size() + word.size() + 1 > bytes) break;
    text += word;
    text += gap;
  }
  while (text.size() < bytes) text += 'x';
  return text;
}

// Five of the six gap characters are spaces, so about one gap in six is a line break.
inline std::string Prose(std::size_t bytes) {
  return FromWords(
      {"the",      "quick",      "brown", "fox",       "jumps",  "over",     "lazy",
       "dog.",     "It",         "was",   "a",         "bright", "cold",     "day",
       "in",       "April,",     "and",   "clocks",    "were",   "striking", "thirteen;",
       "(mostly)", "\"quoted\"", "don't", "well-known"},
      "     \n", bytes, 1);
}

inline std::string QueryLike(std::size_t bytes) {
  return FromWords({"https://example.com/search", "q=percent+encoding", "lang=en-GB", "page=2",
                    "sort=desc", "id=8f14e45f", "path/to/file.txt", "user@example.org", "a%20b",
                    "x=1;y=2", "#fragment", "utm_source=news"},
                   "&/?=", bytes, 2);
}

// Mixes UTF-8 sequences of one to four bytes, so the text has fewer UTF-16 units than bytes.
inline std::string Multilingual(std::size_t bytes) {
  return FromWords(
      {"caf\u00E9", "na\u00EFve", "Stra\u00DFe",
       "\u0440\u0443\u0441\u0441\u043A"
       "\u0438\u0439",
       "\u043C\u0438\u0440", "\u6771\u4EAC", "\u4E2D\u6587\u5B57", "\u65E5\u672C\u8A9E",
       "\U0001F600", "\U0001F680\U0001F30D", "hello", "\u00C5ngstr\u00F6m", "\u03B1\u03B2\u03B3"},
      "  ,", bytes, 3);
}

// Right-to-left text with no left-to-right letter at all: words, digits
// and punctuation, for the text box's long right-to-left lines.
inline std::string Hebrew(std::size_t bytes) {
  return FromWords({"\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD,", "\u05D6\u05D4",
                    "\u05DE\u05E9\u05E4\u05D8.", "\u05D1\u05E2\u05D1\u05E8\u05D9\u05EA", "2026",
                    "(\u05E1\u05E4\u05E8)"},
                   " ", bytes, 4);
}

inline std::string Arabic(std::size_t bytes) {
  return FromWords(
      {"\u0645\u0631\u062D\u0628\u0627", "\u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060C",
       "\u0647\u0630\u0647", "\u062C\u0645\u0644\u0629.", "\u0639\u0631\u0628\u064A\u0629", "2026",
       "(\u0643\u062A\u0627\u0628)"},
      " ", bytes, 5);
}

// Records as a log or TSV pasted as one line holds them: the query-like
// words, a tab after about every 600 bytes.
inline std::string Records(std::size_t bytes) {
  std::string text = QueryLike(bytes);
  std::size_t since_tab = 0;
  for (char& byte : text) {
    if (++since_tab >= 600 && byte == '&') {
      byte = '\t';
      since_tab = 0;
    }
  }
  return text;
}

// A page of many scripts: Hebrew and Arabic, combining marks, Devanagari and
// Thai, emoji with skin tones, families joined by ZWJ, and flags, among
// Latin words.
inline std::string Scripts(std::size_t bytes) {
  return FromWords(
      {"\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD,", "\u0645\u0631\u062D\u0628\u0627",
       "\u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060C", "e\u0301te\u0301", "cafe\u0301",
       "\u0928\u092E\u0938\u094D\u0924\u0947", "\u0939\u093F\u0928\u094D\u0926\u0940",
       "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22",
       "\U0001F44D\U0001F3FD", "\U0001F44B\U0001F3FF", "\U0001F468\u200D\U0001F469\u200D\U0001F467",
       "\U0001F469\u200D\U0001F4BB", "\U0001F1EB\U0001F1F7", "\U0001F1EF\U0001F1F5", "hello",
       "world", "2026"},
      " ", bytes, 6);
}

inline std::string RandomBytes(std::size_t bytes) {
  std::mt19937 random(4);
  std::string text(bytes, '\0');
  for (char& byte : text) byte = static_cast<char>(random());
  return text;
}

// Percent-encoding leaves each of these 66 characters as it is, so the encoded text is as long as
// the input.
inline std::string NothingToEscape(std::size_t bytes) {
  static constexpr std::string_view kUnreserved =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  std::mt19937 random(5);
  std::string text(bytes, '\0');
  for (char& byte : text) byte = kUnreserved[random() % kUnreserved.size()];
  return text;
}

inline const std::vector<Corpus>& Corpora() {
  // Built on the first call and shared afterwards; its order is the order of the summary's rows.
  static const std::vector<Corpus> corpora = {{"prose", Prose},
                                              {"query", QueryLike},
                                              {"multilingual", Multilingual},
                                              {"random", RandomBytes},
                                              {"clean", NothingToEscape}};
  return corpora;
}

}  // namespace corvuna::bench
