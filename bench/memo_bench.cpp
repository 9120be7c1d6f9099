// The text boxes at scale: our TMemo in the real window beside Qt's
// QPlainTextEdit, on the same texts, each case in a fresh process so that
// its peak memory is its own. Times are from the action until the box has
// painted the result. On X11 the clipboard is another program's (xclip), so
// that a paste and a copy cross the X server; on Qt's offscreen platform it
// stays in the process. With --runs, each case of our box runs that many
// times, and each time is given as the median of the runs with the fastest
// and the slowest beside it (this machine's times move by a third from one
// run to the next); the other rows are those of the first run.
// The text is the codec benchmark's multilingual corpus, or with --text
// hebrew or arabic one of right-to-left words with no left-to-right letter,
// or with --text ascii its URLs and query strings, held a byte a unit.
//   memo_bench [--sizes 1,10,100,300,1000] [--plain-limit 10] [--runs 1]
//              [--text multilingual|hebrew|arabic|ascii]
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Corpora.h"
#include "codec/UURIEncode.h"
#include "codec/Utf8.h"
#include "platform/QtText.h"
#include "shell/TApplication.h"
#include "textbox/TMemo.h"
#include "ui/Unit1.h"

namespace corvuna::bench {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A size from /proc/self/status, in KiB: "VmHWM:" the peak, "VmRSS:" now.
long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == field) {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

long PeakKiB() { return StatusKiB("VmHWM:"); }
long ResidentKiB() { return StatusKiB("VmRSS:"); }

// The kind of text the cases run on, as --text names it.
std::string text_kind = "multilingual";

// The text as UTF-16: one line, or a line break (CR LF) at the first space
// after every 80 characters (after the "&" between query strings, which
// have no spaces).

std::u16string Input(std::size_t megabytes, bool lines) {
  const std::size_t bytes = megabytes << 20;
  std::u16string text = Utf8ToUtf16(text_kind == "hebrew"    ? Hebrew(bytes)
                                    : text_kind == "arabic"  ? Arabic(bytes)
                                    : text_kind == "ascii"   ? QueryLike(bytes)
                                    : text_kind == "records" ? Records(bytes)
                                    : text_kind == "scripts" ? Scripts(bytes)
                                                             : Multilingual(bytes));
  if (!lines) return text;
  std::u16string broken;
  broken.reserve(text.size() + text.size() / 40);
  std::size_t column = 0;
  for (const char16_t unit : text) {
    if ((unit == u' ' || unit == u'&') && column >= 80) {
      if (unit == u'&') broken += unit;
      broken += u"\r\n";
      column = 0;
    } else {
      broken += unit;
      ++column;
    }
  }
  return broken;
}

struct Results {
  std::vector<std::pair<std::string, double>> times;
  void Add(const std::string& what, double ms) {
    times.emplace_back(what, ms);
    std::printf("%s=%.1f\n", what.c_str(), ms);
    std::fflush(stdout);
  }
};

template <typename Action>
double Time(Action&& action) {
  const auto start = Clock::now();
  action();
  return MillisecondsSince(start);
}

void PrintMemory(const char* when) {
  std::printf("memory %s=%.0f / %.0f\n", when, static_cast<double>(ResidentKiB()) / 1024,
              static_cast<double>(PeakKiB()) / 1024);
  std::fflush(stdout);
}

void WaitUntilShown(QWidget& window) {
  window.show();
  QApplication::setActiveWindow(&window);
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fprintf(stderr, "the window was never shown\n");
    std::_Exit(1);
  }
}

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Puts text on the clipboard: on X11 as another program, which serves it
// from a UTF-8 file, as a browser or an editor would.
void OfferOnTheClipboard(const std::u16string& text) {
  if (!OnX11()) {
    QGuiApplication::clipboard()->setText(ToQString(text));
    return;
  }
  QTemporaryFile file;
  file.open();
  const std::string utf8 = Utf16ToUtf8(text);
  file.write(utf8.data(), static_cast<qint64>(utf8.size()));
  file.flush();
  // xclip takes the clipboard, then leaves a child behind to serve it,
  // which must not hold this process's output open.
  QProcess xclip;
  xclip.setStandardOutputFile(QProcess::nullDevice());
  xclip.start("xclip", {"-selection", "clipboard", "-i", file.fileName()});
  if (!xclip.waitForFinished(-1) || xclip.exitCode() != 0) {
    std::fprintf(stderr, "xclip could not take the clipboard\n");
    std::_Exit(1);
  }
}

// Qt takes the X11 clipboard as of the time of the last X event it saw, and
// the X server refuses it when another program took the clipboard later:
// a person's Ctrl+C comes with a fresh time, so the benchmark's comes after
// a real pointer move over the window.
void CatchUpWithTheXServer(QWidget& window) {
  if (!OnX11()) return;
  static int step = 0;
  ++step;
  QProcess::execute("xdotool", {"mousemove", "--sync", "--window", QString::number(window.winId()),
                                QString::number(10 + step % 2), "10"});
  QTest::qWait(100);
}

// On X11, another program reads the clipboard to its end, while this one
// serves it.
void ReadTheClipboardElsewhere(Results& results) {
  if (!OnX11()) return;
  QProcess reader;
  reader.setStandardOutputFile(QProcess::nullDevice());
  QEventLoop loop;
  QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
  results.Add("another program reads the copy", Time([&] {
                reader.start("xclip", {"-o", "-selection", "clipboard"});
                loop.exec();
              }));
}

double Units(const TMemo* box) { return static_cast<double>(box->Length()); }
double Units(const QPlainTextEdit* box) { return box->document()->characterCount() - 1; }

// What the clipboard offers pasted over all of input, encode run, and the
// output copied and read by another program, with the memory after each.
template <typename Box, typename Encode>
void PasteEncodeAndCopy(Results& results, Box* input, Box* output, const Encode& encode) {
  const auto paint = [](Box* box) { box->viewport()->repaint(); };
  malloc_trim(0);
  const long before = ResidentKiB();
  PrintMemory("before paste");
  input->setFocus();
  QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
  results.Add("paste", Time([&] {
                QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
                paint(input);
              }));
  PrintMemory("after paste");
  results.Add("encode", Time([&] {
                encode();
                paint(output);
              }));
  PrintMemory("after encode");
  output->setFocus();
  CatchUpWithTheXServer(*output->window());
  results.Add("copy the output", Time([&] {
                QTest::keyClick(output, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(output, Qt::Key_C, Qt::ControlModifier);
              }));
  PrintMemory("after copy");
  // What the texts hold, without the heap that the steps freed and the
  // allocator kept for later (about 0.05 bytes a unit after a paste on X11).
  malloc_trim(0);
  std::printf("bytes/unit of both texts held after copy=%.2f\n",
              static_cast<double>(ResidentKiB() - before) * 1024 / (Units(input) + Units(output)));
  ReadTheClipboardElsewhere(results);
  PrintMemory("after the copy was read");
}

// A text's units hashed (FNV-1a), whichever width they are held in, so that
// a result is checked against its text without another copy of either.
template <typename Units>
void Hash(std::uint64_t& hash, const Units& units) {
  for (const auto unit : units) hash = (hash ^ static_cast<char16_t>(unit)) * 0x100000001B3;
}

std::uint64_t Fingerprint(const std::vector<TextRun>& runs) {
  std::uint64_t hash = 0xCBF29CE484222325;
  for (const TextRun& run : runs) {
    if (run.IsLatin1()) {
      Hash(hash, std::basic_string_view<unsigned char>(run.Latin1Units(), run.size()));
    } else {
      Hash(hash, run.Utf16());
    }
  }
  return hash;
}

std::uint64_t Fingerprint(const CompactText& text) {
  if (const auto* latin1 = std::get_if<Latin1Text>(&text)) {
    return Fingerprint({TextRun::Latin1(latin1->units)});
  }
  return Fingerprint({TextRun(std::get<std::u16string>(text))});
}

std::u16string Joined(const std::vector<TextRun>& runs) {
  std::u16string text;
  for (const TextRun& run : runs) run.AppendTo(text);
  return text;
}

// Accepts the next modal dialog as soon as it is open.
void CloseTheDialogWhenItOpens() {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      static_cast<QDialog*>(dialog)->accept();
      poll->deleteLater();
    }
  });
  poll->start(0);
}

// Our box, in the real window.
void RunMemo(std::size_t megabytes, bool lines) {
  Results results;
  TForm1 form;
  form.SetFailureHandler([](std::exception_ptr failure) { Application->HandleException(failure); });
  form.Create();
  WaitUntilShown(form);
  TMemo* input = form.Memo1;
  TMemo* output = form.Memo2;
  const auto paint = [](TMemo* memo) { memo->viewport()->repaint(); };

  // A person's first steps in a fresh window: a text pasted from another
  // program over the "http://", Encode, and the output copied for another
  // program to read.
  OfferOnTheClipboard(Input(megabytes, lines));
  PasteEncodeAndCopy(results, input, output,
                     [&] { QTest::mouseClick(form.btnEncode, Qt::LeftButton); });
  const std::uint64_t encoded_text = Fingerprint(input->Runs());
  std::printf("encoding exact=%s\n",
              Fingerprint(output->Runs()) == Fingerprint(URIEncode(input->Runs())) ? "yes" : "NO");

  // The rest from an empty box, so that what setting the text adds is its own.
  input->SetText(std::u16string());
  std::u16string text = Input(megabytes, lines);
  const double chars = static_cast<double>(text.size());
  malloc_trim(0);  // so that the copy below cannot reuse pages freed earlier
  const long before = ResidentKiB();
  std::u16string copy = text;
  results.Add("set", Time([&] { input->SetText(std::move(copy)); }));
  results.Add("first paint", Time([&] { paint(input); }));
  std::printf("bytes/char over the text=%.2f\n",
              (static_cast<double>(ResidentKiB() - before) * 1024 - 2 * chars) / chars);
  std::printf("bytes/unit held after set=%.2f\n",
              static_cast<double>(ResidentKiB() - before) * 1024 / chars);
  input->setFocus();
  results.Add("scroll to end", Time([&] {
                QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
                paint(input);
              }));
  const auto keystroke = [&](const char* where, TMemo::Position at) {
    input->Select(at, at);
    input->EnsureVisible(at);
    paint(input);
    results.Add(std::string("key at ") + where, Time([&] {
                  QTest::keyClick(input, Qt::Key_X);
                  paint(input);
                }));
  };
  keystroke("start", 0);
  keystroke("middle", input->Length() / 2);
  keystroke("end", input->Length());
  CatchUpWithTheXServer(form);
  results.Add("select all+copy", Time([&] {
                QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
              }));
  results.Add("paste our own copy over it", Time([&] {
                QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
                paint(input);
              }));
  // The same text as a UTF-8 file dropped on the box.
  {
    QTemporaryFile file;
    file.open();
    file.write(ToQString(text).toUtf8());
    file.flush();
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(file.fileName())});
    results.Add("drop file", Time([&] {
                  const QPoint at(5, 5);
                  QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton,
                                        Qt::NoModifier);
                  QApplication::sendEvent(input->viewport(), &enter);
                  QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
                  QApplication::sendEvent(input->viewport(), &drop);
                  paint(input);
                }));
    results.Add("undo the drop", Time([&] {
                  QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
                  paint(input);
                }));
  }
  input->SetText(Joined(output->Runs()));
  paint(input);
  results.Add("decode", Time([&] {
                QTest::mouseClick(form.btnDecode, Qt::LeftButton);
                paint(output);
              }));
  std::printf("decoding exact=%s\n", Fingerprint(output->Runs()) == encoded_text ? "yes" : "NO");
  // A malformed escape 99% of the way in: the error shown, its dialog
  // closed at once, the escape selected in the input and painted there.
  std::u16string broken = Joined(input->Runs());
  broken.insert(broken.size() / 100 * 99, u"%zz");
  input->SetText(std::move(broken));
  paint(input);
  results.Add("decode error at 99%", Time([&] {
                CloseTheDialogWhenItOpens();
                QTest::mouseClick(form.btnDecode, Qt::LeftButton);
                paint(input);
              }));
  std::printf("peak MiB=%.0f\n", static_cast<double>(PeakKiB()) / 1024);
}

// Qt's own box, the same size, with the window's commands done by hand.
void RunPlain(std::size_t megabytes, bool lines) {
  Results results;
  QWidget window;
  window.resize(440, 197);
  auto* input = new QPlainTextEdit(&window);
  auto* output = new QPlainTextEdit(&window);
  input->setGeometry(8, 72, 337, 57);
  output->setGeometry(8, 136, 337, 57);
  for (QPlainTextEdit* box : {input, output}) box->setLineWrapMode(QPlainTextEdit::NoWrap);
  output->setReadOnly(true);
  WaitUntilShown(window);
  const auto paint = [](QPlainTextEdit* box) { box->viewport()->repaint(); };

  const QString text = ToQString(Input(megabytes, lines));
  const double chars = static_cast<double>(text.size());
  const long before = ResidentKiB();
  results.Add("set", Time([&] { input->setPlainText(text); }));
  results.Add("first paint", Time([&] { paint(input); }));
  std::printf("bytes/char over the text=%.2f\n",
              (static_cast<double>(ResidentKiB() - before) * 1024 - 2 * chars) / chars);
  input->setFocus();
  results.Add("scroll to end", Time([&] {
                QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
                paint(input);
              }));
  const auto keystroke = [&](const char* where, int at) {
    QTextCursor cursor = input->textCursor();
    cursor.setPosition(at);
    input->setTextCursor(cursor);
    paint(input);
    results.Add(std::string("key at ") + where, Time([&] {
                  QTest::keyClick(input, Qt::Key_X);
                  paint(input);
                }));
  };
  keystroke("start", 0);
  keystroke("middle", input->document()->characterCount() / 2);
  keystroke("end", input->document()->characterCount() - 1);
  results.Add("select all+copy", Time([&] {
                QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
              }));
  input->clear();
  OfferOnTheClipboard(ToU16String(text));
  PasteEncodeAndCopy(results, input, output, [&] {
    const std::u16string plain = ToU16String(input->toPlainText());
    output->setPlainText(ToQString(FormEncode(plain)));
  });
  input->setPlainText(output->toPlainText());
  paint(input);
  results.Add("decode", Time([&] {
                output->setPlainText(ToQString(URIDecode(ToU16String(input->toPlainText()))));
                paint(output);
              }));
  std::printf("peak MiB=%.0f\n", static_cast<double>(PeakKiB()) / 1024);
}

// Runs one case in a child process and gathers what it printed.
std::map<std::string, std::string> RunChild(const char* self, const std::string& box,
                                            std::size_t megabytes, bool lines) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);  // or the programs it starts would hold the pipe open
    const std::string size = std::to_string(megabytes);
    execl(self, self, "--child", box.c_str(), size.c_str(), lines ? "lines" : "line",
          text_kind.c_str(), nullptr);
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string row = out.substr(start, end - start);
    const std::size_t equals = row.find('=');
    if (equals != std::string::npos) values[row.substr(0, equals)] = row.substr(equals + 1);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) values["failed"] = "yes";
  return values;
}

// A time over several runs: the median, then the fastest and the slowest;
// "failed" when a run did not give it.
std::string TimeOverRuns(const std::vector<std::map<std::string, std::string>>& runs,
                         const std::string& row) {
  std::vector<double> times;
  for (const auto& run : runs) {
    const auto found = run.find(row);
    if (found == run.end()) return "failed";
    times.push_back(std::strtod(found->second.c_str(), nullptr));
  }
  std::sort(times.begin(), times.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", times[times.size() / 2], times.front(),
                times.back());
  return text;
}

int Parent(const char* self, const std::vector<std::size_t>& sizes, std::size_t plain_limit,
           std::size_t runs) {
  const std::vector<std::string> rows = {"set",
                                         "first paint",
                                         "scroll to end",
                                         "key at start",
                                         "key at middle",
                                         "key at end",
                                         "select all+copy",
                                         "paste our own copy over it",
                                         "drop file",
                                         "undo the drop",
                                         "memory before paste",
                                         "paste",
                                         "memory after paste",
                                         "encode",
                                         "memory after encode",
                                         "copy the output",
                                         "memory after copy",
                                         "another program reads the copy",
                                         "memory after the copy was read",
                                         "decode",
                                         "decode error at 99%",
                                         "peak MiB",
                                         "bytes/char over the text",
                                         "bytes/unit held after set",
                                         "bytes/unit of both texts held after copy",
                                         "encoding exact",
                                         "decoding exact"};
  for (const bool lines : {false, true}) {
    for (const std::size_t megabytes : sizes) {
      std::vector<std::map<std::string, std::string>> memo_runs;
      for (std::size_t run = 0; run < runs; ++run) {
        memo_runs.push_back(RunChild(self, "tmemo", megabytes, lines));
      }
      const auto& memo = memo_runs.front();
      std::map<std::string, std::string> plain;
      if (megabytes <= plain_limit) plain = RunChild(self, "plain", megabytes, lines);
      std::printf("\n%zu MB of %s text, %s\n", megabytes, text_kind.c_str(),
                  lines ? "80-character lines" : "one line");
      std::printf("| step | TMemo | QPlainTextEdit |\n|---|---:|---:|\n");
      for (const std::string& row : rows) {
        const auto get = [&row](const std::map<std::string, std::string>& values,
                                bool ran) -> std::string {
          if (!ran) return "not run";
          if (const auto found = values.find(row); found != values.end()) return found->second;
          return values.count("failed") ? "failed" : "-";
        };
        const bool is_memory = row.starts_with("memory");
        const bool is_time = !is_memory && row != "peak MiB" && !row.starts_with("bytes/") &&
                             !row.ends_with("exact");
        const std::string ours =
            is_time && runs > 1 ? TimeOverRuns(memo_runs, row) : get(memo, true);
        std::printf("| %s%s | %s | %s |\n", row.c_str(),
                    is_time     ? " (ms)"
                    : is_memory ? " (MiB now / peak)"
                                : "",
                    ours.c_str(), get(plain, megabytes <= plain_limit).c_str());
      }
      std::fflush(stdout);
    }
  }
  return 0;
}

std::vector<std::size_t> Sizes(const char* list) {
  std::vector<std::size_t> sizes;
  for (const char* p = list; *p != '\0';) {
    char* end = nullptr;
    sizes.push_back(std::strtoul(p, &end, 10));
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

}  // namespace
}  // namespace corvuna::bench

int main(int argc, char** argv) {
  using namespace corvuna::bench;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc == 6 && std::string(argv[1]) == "--child") {
    corvuna::TApplication application;
    application.Initialize();
    text_kind = argv[5];
    const std::size_t megabytes = std::strtoul(argv[3], nullptr, 10);
    const bool lines = std::string(argv[4]) == "lines";
    if (std::string(argv[2]) == "tmemo") {
      RunMemo(megabytes, lines);
    } else {
      RunPlain(megabytes, lines);
    }
    std::fflush(stdout);
    std::_Exit(0);  // the heap of a 100 MB case is not worth freeing piece by piece
  }
  std::vector<std::size_t> sizes = {1, 10, 100, 300, 1000};
  std::size_t plain_limit = 10;
  std::size_t runs = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--sizes") sizes = Sizes(argv[i + 1]);
    if (std::string(argv[i]) == "--plain-limit")
      plain_limit = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::string(argv[i]) == "--runs")
      runs = std::max<std::size_t>(std::strtoul(argv[i + 1], nullptr, 10), 1);
    if (std::string(argv[i]) == "--text") text_kind = argv[i + 1];
  }
  return Parent(argv[0], sizes, plain_limit, runs);
}
