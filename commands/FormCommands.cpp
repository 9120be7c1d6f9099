/*
 * Carries out the window's commands through controls_, which holds the texts and the selected
 * type; nothing is kept here between calls. Encoding and decoding read the input as runs and
 * replace the output, or leave it alone when the input is empty. The type-change handlers put the
 * URL prefix into the input or take it out.
 */
#include "commands/FormCommands.h"

#include <exception>
#include <optional>
#include <string>

#include "codec/UURIEncode.h"
#include "codec/Utf8.h"
#include "failure/Exception.h"

namespace corvuna {
namespace {

using Runs = std::vector<TextRun>;

bool Equals(const Runs& runs, std::u16string_view text) {
  return LengthOf(runs) == text.size() && Read(runs, 0, text.size()) == text;
}

}  // namespace

void FormCommands::btnEncodeClick() {
  const Runs input = controls_.InputRuns();
  if (LengthOf(input) == 0) return;
  if (controls_.IsStringSelected()) {
    controls_.ReplaceOutputText(FormEncode(input));
  } else if (controls_.IsUrlSelected()) {
    EncodeAsUrl(input);
  }
}

void FormCommands::EncodeAsUrl(const Runs& input) {
  // Exact comparison of the first seven code units: "HTTP://" or a leading
  // blank gets a prefix of its own.
  if (Read(input, 0, kUrlPrefix.size()) != kUrlPrefix) controls_.PrependToInput(kUrlPrefix);
  try {
    // Fetched afresh, since the views in input are valid only until the input changes, as the
    // prepend does. If encoding fails, the added prefix stays.
    controls_.ReplaceOutputText(URIEncode(controls_.InputRuns()));
  } catch (const std::exception& failure) {
    std::u16string message(kUrlFailurePrefix);
    message += Utf8ToUtf16(ExceptionMessage(failure));
    controls_.ShowMessage(message);
  }
}

void FormCommands::btnDecodeClick() {
  const Runs input = controls_.InputRuns();
  if (LengthOf(input) == 0) return;
  controls_.ReplaceOutputText(URIDecode(input));
}

void FormCommands::DecodeErrorShown(const EConvertError& error) {
  const std::optional<std::size_t> percent = error.Position();
  if (!percent) return;
  // The escape and what follows it, as far as a malformed escape can reach.
  const std::u16string escape = Read(controls_.InputRuns(), *percent, 8);
  if (escape.empty() || escape[0] != u'%') return;
  // The length counts from the "%": at position 12, a length of 3 selects [12, 15).
  controls_.SelectInput(*percent, *percent + MalformedEscapeLength(escape, 0));
}

void FormCommands::RadioButton1Change() {
  // A URL typed after the prefix is kept.
  if (controls_.IsStringSelected() && Equals(controls_.InputRuns(), kUrlPrefix)) {
    controls_.ClearInput();
  }
}

void FormCommands::RadioButton2Change() {
  if (controls_.IsUrlSelected() && LengthOf(controls_.InputRuns()) == 0) {
    controls_.AddInputLine(kUrlPrefix);
  }
}

void FormCommands::FormCreate() {
  controls_.SetCaption(kCaption);
  // Gives an empty input its prefix if the URL type starts out selected.
  RadioButton2Change();
}

}  // namespace corvuna
