// Corvuna's codec beside the libraries people use for the same job, on the
// same inputs in one run: MB/s of input, and ratios against memcpy and the
// fastest peer. Inputs are the corpora's UTF-8 bytes; throughput counts those
// bytes for every implementation, so ratios are ratios of time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <boost/url/encode.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Corpora.h"
#include "codec/UURIEncode.h"
#include "codec/Utf8.h"
#include "codec/kernels/Kernels.h"

namespace corvuna::bench {
namespace {

// One corpus at one size, in every form that some implementation takes as input. MakeInputs
// converts once, before the timing, so that no figure includes the cost of getting from one string
// type to another.
struct Inputs {
  std::string utf8;
  std::u16string text;
  std::string encoded_utf8;
  std::u16string encoded_text;
  QByteArray utf8_qt;
  QByteArray encoded_qt;
  QString text_qt;
  // The corpus and its encoding as the window's boxes hold them: one byte a
  // unit where every unit is below U+0100 (an encoding always is).
  std::optional<std::string> text_latin1;
  std::string encoded_latin1;

  TextRun HeldText() const { return text_latin1 ? TextRun::Latin1(*text_latin1) : TextRun(text); }
  TextRun HeldEncoding() const { return TextRun::Latin1(encoded_latin1); }
  // text.size() counts UTF-16 units, so 1000 units are 1000 bytes when held as Latin-1 and 2000
  // bytes otherwise. The memcpy-held row copies this many.
  std::size_t HeldTextBytes() const { return text_latin1 ? text.size() : 2 * text.size(); }
};

// The order matters: the UTF-16 text comes from the corpus bytes, the encoding from that text, and
// the Qt and one-byte copies from those two. For ill-formed bytes the encoding is therefore that
// of the converted text, not of the raw bytes, which is why CheckPeers has a separate reference
// for decoding the random corpus.
Inputs MakeInputs(const Corpus& corpus, std::size_t bytes) {
  Inputs in;
  in.utf8 = corpus.make(bytes);
  in.text = Utf8ToUtf16(in.utf8);
  in.encoded_text = URIEncode(in.text);
  in.encoded_utf8 = Utf16ToUtf8(in.encoded_text);
  in.utf8_qt = QByteArray::fromStdString(in.utf8);
  in.encoded_qt = QByteArray::fromStdString(in.encoded_utf8);
  in.text_qt = QString::fromStdU16String(in.text);
  in.text_latin1 = ToLatin1(in.text);
  // A percent-encoding is pure ASCII, where a character has the same single byte in UTF-8 and
  // Latin-1, so the bytes can be taken over unconverted.
  in.encoded_latin1 = in.encoded_utf8;
  return in;
}

// One handle serves every call, so that its set-up is not timed. CheckPeers makes the first call,
// before any benchmark runs.
CURL* Curl() {
  static CURL* curl = curl_easy_init();
  return curl;
}

// Copies libcurl's buffer into a string and gives the buffer back with curl_free, so the copy is
// part of the time. Reading up to the terminator is enough here, because a zero byte in the input
// comes out as "%00". The interface takes the length as an int, which holds the largest size, 16
// MiB, and also its encoding of at most three times that.
std::optional<std::string> CurlEscape(const std::string& s) {
  char* out = curl_easy_escape(Curl(), s.data(), static_cast<int>(s.size()));
  if (out == nullptr) return std::nullopt;
  std::string result(out);
  curl_free(out);
  return result;
}

// Unlike an encoding, decoded bytes may include zeros, as the random corpus does, so the result is
// built from the length libcurl reports and not up to a terminator.
std::optional<std::string> CurlUnescape(const std::string& s) {
  int length = 0;
  char* out = curl_easy_unescape(Curl(), s.data(), static_cast<int>(s.size()), &length);
  if (out == nullptr) return std::nullopt;
  std::string result(out, static_cast<std::size_t>(length));
  curl_free(out);
  return result;
}

std::string BoostEncode(const std::string& s, bool form) {
  boost::urls::encoding_opts options;
  options.space_as_plus = form;
  return boost::urls::encode(s, boost::urls::unreserved_chars, options);
}

// Decoding takes two steps, both timed: the view checks that every escape is well formed, and only
// then is it decoded into a new string. A malformed escape gives nullopt.
std::optional<std::string> BoostDecode(const std::string& s) {
  auto valid = boost::urls::make_pct_string_view(s);
  if (!valid) return std::nullopt;
  return valid->decode();
}

// Qt has no form encoding: it keeps the space, which is then made "+".
QByteArray QtFormEncode(const QByteArray& s) { return s.toPercentEncoding(" ").replace(' ', '+'); }

// One operation of one implementation: runs it once on the inputs; false
// when it cannot (libcurl refuses long inputs).
using Operation = std::function<bool(const Inputs&)>;

// A row of the table that main registers and PrintSummary reads. The op and the name become the
// last two parts of the benchmark's name, and the summary looks some names up literally, so
// renaming one here means renaming it there. Only rows with peer set compete for "best peer"; our
// own and the memcpy rows must leave it false.
struct Implementation {
  std::string op;    // encode, form, decode
  std::string name;  // corvuna-text, boost, ...
  bool peer;
  Operation run;
};

// Marks a result as used. Without it the compiler could drop work whose outcome nobody reads, and
// the loop would time nothing.
template <typename Value>
void keep(Value&& value) {
  benchmark::DoNotOptimize(value);
}

// Builds the table: the encoders once for each of the two forms, then the decoders. The lambdas
// capture by value because they run long after the loop variable is gone.
std::vector<Implementation> Implementations() {
  std::vector<Implementation> all;
  for (const bool form : {false, true}) {
    const std::string op = form ? "form" : "encode";
    all.push_back({op, "corvuna-text", false, [=](const Inputs& in) {
                     keep(form ? FormEncode(in.text) : URIEncode(in.text));
                     return true;
                   }});
    all.push_back(
        {op, "corvuna-text-into", false, [=](const Inputs& in) {
           // Kept between calls and only ever grown, so after the untimed first run this row pays
           // for no allocation. The difference from corvuna-text is then the cost of returning a
           // fresh string. The pass that measures the output length stays in the time, as a caller
           // needs it to size the buffer.
           thread_local std::u16string buffer;
           const std::size_t length = form ? FormEncodedLength(in.text) : URIEncodedLength(in.text);
           if (buffer.size() < length) buffer.resize(length);
           form ? FormEncodeInto(in.text, buffer.data()) : URIEncodeInto(in.text, buffer.data());
           keep(buffer.data());
           return true;
         }});
    all.push_back({op, "corvuna-box", false, [=](const Inputs& in) {
                     const TextRun run = in.HeldText();
                     keep(form ? FormEncode(TextRuns(&run, 1)) : URIEncode(TextRuns(&run, 1)));
                     return true;
                   }});
    all.push_back({op, "corvuna-utf8", false, [=](const Inputs& in) {
                     keep(form ? FormEncodeUTF8(in.utf8) : URIEncodeUTF8(in.utf8));
                     return true;
                   }});
    all.push_back({op, "boost", true, [=](const Inputs& in) {
                     keep(BoostEncode(in.utf8, form));
                     return true;
                   }});
    all.push_back({op, "qt-bytearray", true, [=](const Inputs& in) {
                     keep(form ? QtFormEncode(in.utf8_qt) : in.utf8_qt.toPercentEncoding());
                     return true;
                   }});
    // Both of these write a space as "%20", not "+", so they are peers for plain encoding only.
    if (!form) {
      all.push_back({op, "qt-qurl", true, [=](const Inputs& in) {
                       keep(QUrl::toPercentEncoding(in.text_qt));
                       return true;
                     }});
      all.push_back({op, "curl", true, [=](const Inputs& in) {
                       auto out = CurlEscape(in.utf8);
                       keep(out);
                       return out.has_value();
                     }});
    }
    // The yardstick of moving the UTF-16 text. It copies two bytes a unit but is credited with the
    // UTF-8 size like every other row: for 1024 bytes of ASCII it moves 2048 and counts 1024.
    all.push_back({op, "memcpy", false, [](const Inputs& in) {
                     thread_local std::u16string copy;
                     copy.resize(in.text.size());
                     std::memcpy(copy.data(), in.text.data(), in.text.size() * 2);
                     keep(copy.data());
                     return true;
                   }});
    all.push_back({op, "memcpy-held", false, [](const Inputs& in) {
                     thread_local std::string copy;
                     copy.resize(in.HeldTextBytes());
                     // The two sources have different pointer types, so one is cast to const void*
                     // to give the conditional a common type.
                     std::memcpy(copy.data(),
                                 in.text_latin1 ? in.text_latin1->data()
                                                : static_cast<const void*>(in.text.data()),
                                 copy.size());
                     keep(copy.data());
                     return true;
                   }});
  }
  all.push_back({"decode", "corvuna-text", false, [=](const Inputs& in) {
                   keep(URIDecode(in.encoded_text));
                   return true;
                 }});
  all.push_back({"decode", "corvuna-text-into", false, [=](const Inputs& in) {
                   thread_local std::u16string buffer;
                   // The encoded length is a sufficient bound for the output: an escape of three
                   // units yields one byte, and a four-byte character, twelve units when escaped,
                   // becomes two UTF-16 units.
                   if (buffer.size() < in.encoded_text.size())
                     buffer.resize(in.encoded_text.size());
                   keep(URIDecodeInto(in.encoded_text, buffer.data()));
                   return true;
                 }});
  all.push_back({"decode", "corvuna-box", false, [=](const Inputs& in) {
                   const TextRun run = in.HeldEncoding();
                   keep(URIDecode(TextRuns(&run, 1)));
                   return true;
                 }});
  all.push_back({"decode", "boost", true, [=](const Inputs& in) {
                   keep(BoostDecode(in.encoded_utf8));
                   return true;
                 }});
  all.push_back({"decode", "qt-bytearray", true, [=](const Inputs& in) {
                   keep(QByteArray::fromPercentEncoding(in.encoded_qt));
                   return true;
                 }});
  all.push_back({"decode", "curl", true, [=](const Inputs& in) {
                   auto out = CurlUnescape(in.encoded_utf8);
                   keep(out);
                   return out.has_value();
                 }});
  all.push_back({"decode", "memcpy", false, [](const Inputs& in) {
                   thread_local std::u16string copy;
                   copy.resize(in.encoded_text.size());
                   std::memcpy(copy.data(), in.encoded_text.data(), in.encoded_text.size() * 2);
                   keep(copy.data());
                   return true;
                 }});
  all.push_back({"decode", "memcpy-held", false, [](const Inputs& in) {
                   thread_local std::string copy;
                   copy = in.encoded_latin1;
                   keep(copy.data());
                   return true;
                 }});
  // The order of the rows decides the order of the runs, and which peer is named when two are
  // equally fast: the earlier one.
  return all;
}

// Where a peer's semantics match ours, its output must equal ours.
void CheckPeers(const Inputs& in, const std::string& corpus) {
  const std::string uri = Utf16ToUtf8(URIEncodeUTF8(in.utf8));
  const std::string form = Utf16ToUtf8(FormEncodeUTF8(in.utf8));
  const std::string decoded = Utf16ToUtf8(URIDecode(in.encoded_text));
  // Only reports: a difference is printed and the benchmark carries on.
  auto say = [&corpus](const char* what, bool same) {
    std::printf("  %-14s %-34s %s\n", corpus.c_str(), what, same ? "same as ours" : "DIFFERS");
  };
  say("boost encode", BoostEncode(in.utf8, false) == uri);
  say("boost form encode", BoostEncode(in.utf8, true) == form);
  say("qt toPercentEncoding", in.utf8_qt.toPercentEncoding().toStdString() == uri);
  say("qt form (kept space made +)", QtFormEncode(in.utf8_qt).toStdString() == form);
  // QUrl takes a QString, so it is held against our encoding of the same UTF-16 text and not
  // against that of the raw bytes.
  say("qt QUrl::toPercentEncoding",
      QUrl::toPercentEncoding(in.text_qt).toStdString() == Utf16ToUtf8(URIEncode(in.text)));
  const auto curl = CurlEscape(in.utf8);
  // A refusal by libcurl leaves no value and prints as DIFFERS. The decoding checks below behave
  // alike, since an empty optional never equals one that holds a string.
  say("curl_easy_escape", curl && *curl == uri);
  const TextRun text = in.HeldText();
  const TextRun encoding = in.HeldEncoding();
  say("ours, the boxes' runs",
      ToUtf16(URIEncode(TextRuns(&text, 1))) == URIEncode(in.text) &&
          ToUtf16(FormEncode(TextRuns(&text, 1))) == FormEncode(in.text) &&
          ToUtf16(URIDecode(TextRuns(&encoding, 1))) == URIDecode(in.encoded_text));
  // Decoding our encoding of well-formed text gives the text back everywhere;
  // for random bytes, ours reads the bytes as UTF-8 (U+FFFD for ill-formed).
  const std::string& original = corpus == "random" ? decoded : in.utf8;
  say("boost decode", BoostDecode(in.encoded_utf8) == std::optional(original));
  say("qt fromPercentEncoding",
      QByteArray::fromPercentEncoding(in.encoded_qt).toStdString() == original);
  say("curl_easy_unescape", CurlUnescape(in.encoded_utf8) == std::optional(original));
}

// The defaults stand for a benchmark that gave no figure; PrintSummary shows it as zero.
struct Result {
  double bytes_per_second = 0;
  bool ran = false;
};

// Keeps each benchmark's throughput, for the summary.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Result> results;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The function name is the name as registered, without the "/real_time" that UseRealTime
      // adds to the printed one. PrintSummary can therefore rebuild the key from corpus, size, op
      // and name.
      Result& result = results[run.run_name.function_name];
      result.ran = !run.error_occurred;
      const auto counter = run.counters.find("bytes_per_second");
      if (counter != run.counters.end()) result.bytes_per_second = counter->second;
    }
    // The base class still prints the usual console table.
    ConsoleReporter::ReportRuns(runs);
  }
};

// Gives "64KiB" for 65536 and "16MiB" for 16 << 20. The shift drops any remainder, so 1536 would
// also be "1KiB"; as these names are keys of the inputs and the results, the sizes must be whole
// units.
std::string SizeName(std::size_t bytes) {
  return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + "MiB"
                            : std::to_string(bytes >> 10) + "KiB";
}

// A ratio with two decimals.
std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

void PrintSummary(const Collector& collector, const std::vector<std::size_t>& sizes,
                  const std::vector<Implementation>& implementations) {
  // The targets are the box path's, the window's own since its text is held
  // a byte a unit where it can be: against the peers, and against memcpy of
  // the UTF-16 text; "held memcpy" copies what the box holds instead.
  std::printf("\n%-13s %-6s %-6s %9s %9s %9s %9s %-13s %9s %8s %8s %8s %8s %8s  %s\n", "corpus",
              "size", "op", "text MB/s", "into MB/s", "box MB/s", "utf8 MB/s", "best peer",
              "peer MB/s", "text x", "box x", "x utf8", "x memcpy", "x held", "targets");
  for (const Corpus& corpus : Corpora()) {
    for (const std::size_t size : sizes) {
      for (const std::string op : {"encode", "form", "decode"}) {
        const std::string prefix = corpus.name + "/" + SizeName(size) + "/" + op + "/";
        // Zero for a benchmark that was refused or did not run, for instance because a filter on
        // the command line left it out.
        auto speed = [&](const std::string& name) {
          const auto found = collector.results.find(prefix + name);
          return found != collector.results.end() && found->second.ran
                     ? found->second.bytes_per_second
                     : 0.0;
        };
        std::string best_peer = "-";
        double best = 0;
        for (const Implementation& implementation : implementations) {
          // The strict comparison keeps a peer without a figure from being chosen, so the name
          // stays "-" when none ran.
          if (implementation.op == op && implementation.peer && speed(implementation.name) > best) {
            best = speed(implementation.name);
            best_peer = implementation.name;
          }
        }
        const double text = speed("corvuna-text");
        const double into = speed("corvuna-text-into");
        const double ours = speed("corvuna-box");
        const double text_x_peer = best > 0 ? text / best : 0;
        const double x_peer = best > 0 ? ours / best : 0;
        const double x_memcpy = ours / speed("memcpy");
        const double x_held_memcpy = ours / speed("memcpy-held");
        // The box path against our own UTF-8 entry, which skips UTF-16.
        const double utf8 = speed("corvuna-utf8");
        const double x_utf8 = utf8 > 0 ? ours / utf8 : 0;
        const bool ascii = corpus.name != "multilingual" && corpus.name != "random";
        // The ratio to the fastest peer that counts as met: at 1200 MB/s against 200 the ratio is
        // 6, enough for decoding and for encoding multilingual text, but a miss for encoding
        // prose.
        const double peer_target = op == "decode" ? 3 : ascii ? 10 : 2;
        std::string targets = x_peer >= peer_target ? "peer ok" : "peer MISSED";
        if (op != "decode") targets += x_utf8 >= 0.8 ? ", utf8 ok" : ", utf8 MISSED";
        // The clean corpus holds only characters that need no escape, so its encoding is in effect
        // a copy and memcpy is a fair bound. The target applies to all three operations.
        if (corpus.name == "clean") targets += x_memcpy >= 0.5 ? ", memcpy ok" : ", memcpy MISSED";
        // Decoding has no UTF-8 entry.
        const std::string utf8_speed = utf8 > 0 ? std::to_string(std::lround(utf8 / 1e6)) : "-";
        const std::string utf8_ratio = utf8 > 0 ? Fixed(x_utf8) : "-";
        // Speeds are in decimal megabytes, although the corpus sizes are binary.
        std::printf(
            "%-13s %-6s %-6s %9.0f %9.0f %9.0f %9s %-13s %9.0f %8.1f %8.1f %8s %8.2f %8.2f  %s\n",
            corpus.name.c_str(), SizeName(size).c_str(), op.c_str(), text / 1e6, into / 1e6,
            ours / 1e6, utf8_speed.c_str(), best_peer.c_str(), best / 1e6, text_x_peer, x_peer,
            utf8_ratio.c_str(), x_memcpy, x_held_memcpy, targets.c_str());
      }
    }
  }
}

}  // namespace
}  // namespace corvuna::bench

int main(int argc, char** argv) {
  using namespace corvuna::bench;
  // Takes the library's own flags, such as a filter, out of the arguments before anything is
  // registered.
  benchmark::Initialize(&argc, argv);
  // glibc hands blocks over 32 MiB straight from the kernel and back, so
  // every call would fault in fresh pages, which in a virtual machine costs
  // more than the encoding itself. Keep them in the heap, for every
  // implementation alike, so that the figures measure the code.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // The 64 KiB size must stay in this list: CheckPeers is given its inputs by that name, and a
  // map's operator[] would quietly make empty ones for a missing key.
  const std::vector<std::size_t> sizes = {1 << 10, 64 << 10, 16 << 20};
  std::printf("kernel: %s\n", corvuna::kernels::Active().name);

  // Owns all inputs until the end of main. The registered benchmarks keep pointers into it, which
  // stay valid because a std::map does not move its elements.
  std::map<std::string, Inputs> inputs;
  for (const Corpus& corpus : Corpora()) {
    for (const std::size_t size : sizes) {
      inputs[corpus.name + "/" + SizeName(size)] = MakeInputs(corpus, size);
    }
  }
  std::printf("Peers against ours (64 KiB of each corpus):\n");
  for (const Corpus& corpus : Corpora()) CheckPeers(inputs[corpus.name + "/64KiB"], corpus.name);

  const std::vector<Implementation> implementations = Implementations();
  for (const auto& [key, in] : inputs) {
    for (const Implementation& implementation : implementations) {
      const Inputs* data = &in;
      // Each operation is credited with the bytes it reads: "é" counts as 2 when encoding, but as
      // the 6 of "%C3%A9" when decoding.
      const std::size_t bytes =
          implementation.op == "decode" ? in.encoded_utf8.size() : in.utf8.size();
      benchmark::RegisterBenchmark(
          (key + "/" + implementation.op + "/" + implementation.name).c_str(),
          [data, bytes, run = implementation.run](benchmark::State& state) {
            // Once untimed, so that the heap has grown to the output's size.
            run(*data);
            for (auto _ : state) {
              // In a range-based loop SkipWithError does not end the iteration by itself, hence
              // the break.
              if (!run(*data)) {
                state.SkipWithError("refused the input");
                break;
              }
            }
            state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
          })
          // Wall time: the box path works on a long text in two halves at
          // once, and a second thread's time is its own.
          ->UseRealTime();
    }
  }
  // Registration above only queued the benchmarks. They run in the next call, which fills the
  // collector, so the summary has to come after it.
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintSummary(collector, sizes, implementations);
  benchmark::Shutdown();
  return 0;
}
