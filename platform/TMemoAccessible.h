// What a screen reader gets of a TMemo: an editable text (or a read-only
// one) whose text, caret and selection it can read and set, a window at a
// time, and the events that tell it of changes.
#pragma once

#include "platform/text/TextDocument.h"

namespace corvuna {

class TMemo;

// Makes Qt's accessibility ask us for TMemo's interface; once is enough.
void InstallMemoAccessibility();

// Tell the screen reader, when one listens.
void MemoTextChanged(TMemo* memo, const text::TextChange& change);
void MemoCaretMoved(TMemo* memo);
void MemoStateChanged(TMemo* memo);

}  // namespace corvuna
