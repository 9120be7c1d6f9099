// What the window's commands need of the window: its two text boxes, the
// selected type, the caption and the message dialog.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "codec/UURIEncode.h"

namespace corvuna {

class FormControls {
 public:
  virtual ~FormControls() = default;

  // The whole input, exactly as the box holds it, in the runs the box keeps
  // it in, of either width: one after another they are the text. Valid
  // until the input changes. Views, so that a large input is neither
  // copied, nor joined, nor widened to be read.
  virtual std::vector<TextRun> InputRuns() = 0;
  // Writes text before the input's first unit; the selection keeps its
  // place in the text after it.
  virtual void PrependToInput(std::u16string_view text) = 0;
  virtual void ClearInput() = 0;
  // Used on an empty input only: it then holds exactly the line, caret after it.
  virtual void AddInputLine(std::u16string_view line) = 0;
  // Takes text's storage, in the width it has.
  virtual void ReplaceOutputText(CompactText text) = 0;
  // Selects [from, to) of the input, scrolled into view, the input focused.
  virtual void SelectInput(std::size_t from, std::size_t to) = 0;

  virtual bool IsStringSelected() const = 0;
  virtual bool IsUrlSelected() const = 0;

  // Modal: returns once the user has closed the dialog.
  virtual void ShowMessage(std::u16string_view text) = 0;
  virtual void SetCaption(std::u16string_view text) = 0;

 protected:
  FormControls() = default;
  FormControls(const FormControls&) = default;
  FormControls& operator=(const FormControls&) = default;
};

}  // namespace corvuna
