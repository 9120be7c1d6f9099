// The window's behaviour: Encode, Decode, the reactions to a change of type,
// and the set-up when the window is created. Failures that a command does not
// handle itself leave it as exceptions, for the application's error display.
#pragma once

#include <string_view>
#include <vector>

#include "codec/UrlType.h"
#include "commands/FormControls.h"
#include "failure/Exception.h"

namespace corvuna {

inline constexpr std::u16string_view kUrlFailurePrefix = u"Please ensure a full URL is entered: ";
inline constexpr std::u16string_view kCaption = u"Corvuna - Quenmark";

class FormCommands {
 public:
  explicit FormCommands(FormControls& controls) : controls_(controls) {}

  void btnEncodeClick();
  void btnDecodeClick();
  // Each runs when its radio button is selected or deselected.
  void RadioButton1Change();
  void RadioButton2Change();
  void FormCreate();

  // Once the application has shown a decode error of the input: the input
  // selects the malformed escape, so that it can be mended and decoded again.
  void DecodeErrorShown(const EConvertError& error);

 private:
  void EncodeAsUrl(const std::vector<TextRun>& input);

  FormControls& controls_;
};

}  // namespace corvuna
