/*
 * Holds the encode, decode and type-switching logic, and touches the window only through
 * controls_. The selected type decides which encoder runs, and a result replaces the whole output.
 * Empty input leaves the output as it was.
 */
#include "ui/commands/FormCommands.h"

#include <exception>
#include <optional>
#include <string>

#include "codec/UURIEncode.h"
#include "codec/Utf8.h"
#include "failure/Exception.h"

namespace corvuna {

void FormCommands::btnEncodeClick() {
  const std::u16string_view input = controls_.InputText();
  if (input.empty()) return;
  if (controls_.IsStringSelected()) {
    controls_.ReplaceOutputText(FormEncode(input));
  } else if (controls_.IsUrlSelected()) {
    EncodeAsUrl(input);
  }
}

void FormCommands::EncodeAsUrl(std::u16string_view input) {
  // Exact comparison of the first seven code units: "HTTP://" or a leading
  // blank gets a prefix of its own.
  if (input.substr(0, kUrlPrefix.size()) != kUrlPrefix) {
    std::u16string prefixed;
    prefixed.reserve(kUrlPrefix.size() + input.size());
    prefixed += kUrlPrefix;
    prefixed += input;
    controls_.ReplaceInputText(std::move(prefixed));
  }
  try {
    // The input is read again because a prefix may just have been put in front of it, and the view
    // passed in dates from before that. A failure is shown here and goes no further.
    controls_.ReplaceOutputText(URIEncode(controls_.InputText()));
  } catch (const std::exception& failure) {
    std::u16string message(kUrlFailurePrefix);
    message += Utf8ToUtf16(ExceptionMessage(failure));
    controls_.ShowMessage(message);
  }
}

void FormCommands::btnDecodeClick() {
  const std::u16string_view input = controls_.InputText();
  if (input.empty()) return;
  controls_.ReplaceOutputText(URIDecode(input));
}

void FormCommands::DecodeErrorShown(const EConvertError& error) {
  const std::optional<std::size_t> percent = error.Position();
  const std::u16string_view input = controls_.InputText();
  // The error's position is used only if the input still has a percent sign there.
  if (!percent || *percent >= input.size() || input[*percent] != u'%') return;
  controls_.SelectInput(*percent, *percent + MalformedEscapeLength(input, *percent));
}

void FormCommands::RadioButton1Change() {
  // Only a bare prefix is removed, and RadioButton2Change fills only an empty box, so switching
  // types leaves typed text alone.
  if (controls_.IsStringSelected() && controls_.InputText() == kUrlPrefix) {
    controls_.ClearInput();
  }
}

void FormCommands::RadioButton2Change() {
  if (controls_.IsUrlSelected() && controls_.InputText().empty()) {
    controls_.AddInputLine(kUrlPrefix);
  }
}

void FormCommands::FormCreate() {
  controls_.SetCaption(kCaption);
  RadioButton2Change();
}

}  // namespace corvuna
