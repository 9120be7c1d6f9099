/*
 * Builds the menu from a snapshot of the box's state: what is enabled is settled here and doesn't
 * follow later changes, so a menu is made afresh for each showing. Choosing an entry passes its
 * command to run.
 */
#include "textbox/EditMenu.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

namespace corvuna {

QMenu* MakeEditMenu(QWidget* parent, const EditMenuState& state,
                    std::function<void(TextCommand)> run) {
  // The parent owns the menu and deletes it at the latest when it goes itself.
  auto* menu = new QMenu(parent);
  const auto add = [menu, &run](const char* text, QKeySequence::StandardKey key, bool enabled,
                                TextCommand command) {
    // The action keeps its own copy of run, because the parameter is gone by the time an entry is
    // chosen.
    QAction* action = menu->addAction(QCoreApplication::translate("TMemo", text),
                                      [run, command] { run(command); });
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setEnabled(enabled);
  };
  if (!state.read_only) {
    add("&Undo", QKeySequence::Undo, state.can_undo, TextCommand::kUndo);
    add("&Redo", QKeySequence::Redo, state.can_redo, TextCommand::kRedo);
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, state.has_selection, TextCommand::kCut);
  }
  add("&Copy", QKeySequence::Copy, state.has_selection, TextCommand::kCopy);
  if (!state.read_only) {
    add("&Paste", QKeySequence::Paste, state.can_paste, TextCommand::kPaste);
    // Delete with a selection deletes the selection.
    add("Delete", QKeySequence::Delete, state.has_selection, TextCommand::kDeleteForward);
  }
  menu->addSeparator();
  add("Select All", QKeySequence::SelectAll, state.has_text, TextCommand::kSelectAll);
  return menu;
}

}  // namespace corvuna
