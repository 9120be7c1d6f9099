// What a screen reader gets of the program: the application by its name
// (which Qt would take from the application name, left empty so that the
// message dialog's title stays empty), each window as a frame named by its
// title, and each TMemo as an editable text (or a read-only one) whose text,
// caret and selection it can read and set, a window at a time, with the
// events that tell it of changes.
#pragma once

#include "platform/text/TextDocument.h"

namespace corvuna {

class TMemo;

// Makes Qt's accessibility ask us first; once is enough.
void InstallAccessibility();

// Tell the screen reader, when one listens.
void MemoTextChanged(TMemo* memo, const text::TextChange& change);
void MemoCaretMoved(TMemo* memo);
void MemoStateChanged(TMemo* memo);

}  // namespace corvuna
