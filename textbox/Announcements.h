// What a text box tells screen readers of itself, as Qt's own boxes do: the
// text a change removed and the text it inserted, the caret and the
// selection, and a change between editable and read-only. A change's texts
// are told up to kAnnouncedText units each, so that replacing 100 MB sends
// no 100 MB string over the accessibility bus.
#pragma once

#include <QtGlobal>

#include "text/TextDocument.h"

class QObject;

namespace corvuna {

inline constexpr qsizetype kAnnouncedText = 65536;

// A position as the accessibility side counts it, in an int.
int AccessibleOffset(text::Position position);

// change, just made to document, the text of box.
void AnnounceTextChange(QObject* box, const text::TextDocument& document,
                        const text::TextChange& change);
void AnnounceCaret(QObject* box, const text::TextDocument& document);
void AnnounceReadOnlyChange(QObject* box);

}  // namespace corvuna
