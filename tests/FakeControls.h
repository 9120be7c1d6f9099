// In-memory stand-in for the window, for running the commands without one.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/FormControls.h"

namespace corvuna {

class FakeControls : public FormControls {
 public:
  std::u16string input;
  std::u16string output;
  std::u16string caption = u"Form1";
  bool string_selected = false;
  bool url_selected = true;
  std::vector<std::u16string> messages;
  int output_writes = 0;
  std::pair<std::size_t, std::size_t> input_selection;
  // Runs before the output is written; a test makes it throw to fail the write.
  std::function<void()> before_output_write;

  // Where the input is cut into runs, as a text box holds pasted and typed
  // text; cuts past its end are ignored.
  std::vector<std::size_t> input_cuts;
  // The runs in one byte a unit where every unit of the input is below
  // U+0100, as a text box keeps such text.
  bool latin1_runs = false;
  // Whether the output was last written in one byte a unit.
  bool output_latin1 = false;

  std::vector<TextRun> InputRuns() override {
    const bool latin1 = latin1_runs && std::all_of(input.begin(), input.end(),
                                                   [](char16_t unit) { return unit < 0x100; });
    input_latin1.assign(input.begin(), input.end());
    const auto run = [&](std::size_t from, std::size_t count) {
      return latin1 ? TextRun::Latin1(std::string_view(input_latin1).substr(from, count))
                    : TextRun(std::u16string_view(input).substr(from, count));
    };
    std::vector<TextRun> runs;
    std::size_t from = 0;
    for (const std::size_t cut : input_cuts) {
      if (cut < from || cut > input.size()) continue;
      runs.push_back(run(from, cut - from));
      from = cut;
    }
    runs.push_back(run(from, input.size() - from));
    return runs;
  }
  void PrependToInput(std::u16string_view text) override { input.insert(0, text); }
  void ClearInput() override { input.clear(); }
  void AddInputLine(std::u16string_view line) override {
    if (!input.empty()) throw std::logic_error("a line is only ever added to an empty input");
    input = line;
  }
  void ReplaceOutputText(CompactText text) override {
    if (before_output_write) before_output_write();
    output_latin1 = std::holds_alternative<Latin1Text>(text);
    output = ToUtf16(text);
    ++output_writes;
  }
  void SelectInput(std::size_t from, std::size_t to) override { input_selection = {from, to}; }
  bool IsStringSelected() const override { return string_selected; }
  bool IsUrlSelected() const override { return url_selected; }
  void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }
  void SetCaption(std::u16string_view text) override { caption = text; }

 private:
  std::string input_latin1;  // what Latin-1 runs point into
};

}  // namespace corvuna
