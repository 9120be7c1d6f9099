// The text box's context menu: the editing commands, each enabled when it
// would do something, and for a read-only box only those that change nothing.
#pragma once

#include <functional>

#include "textbox/KeyMap.h"

class QMenu;
class QWidget;

namespace corvuna {

struct EditMenuState {
  bool read_only = false;
  bool can_undo = false;
  bool can_redo = false;
  bool has_selection = false;
  bool can_paste = false;
  bool has_text = false;
};

// A menu over parent whose actions run their commands.
QMenu* MakeEditMenu(QWidget* parent, const EditMenuState& state,
                    std::function<void(TextCommand)> run);

}  // namespace corvuna
