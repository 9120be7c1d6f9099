// Dragging text out of a text box and dropping text and files into it, as
// Qt's own boxes do: a selection dragged within its box moves (with Ctrl it
// is copied), text dragged out of a box is copied, text from another
// program goes in where it is dropped, and a file dropped on an editable
// box takes the place of its text, read as UTF-8 exactly as a paste of it
// would be. A read-only box gives, and never takes.
#pragma once

#include <QPoint>
#include <QString>
#include <memory>
#include <optional>

#include "text/TextDocument.h"

class QMimeData;
class QObject;

namespace corvuna {

enum class DropKind {
  kNone,      // refused
  kMoveHere,  // the box's own selection, moved
  kCopyHere,  // the box's own selection, copied
  kText,      // text from elsewhere
  kFile,      // a file, whose text takes the box's text's place
};

struct Drop {
  DropKind kind = DropKind::kNone;
  QString file;  // the local path, for kFile
};

// What dropping data on box would do, with modifiers held.
Drop DropOf(const QMimeData& data, const QObject& box, bool read_only,
            Qt::KeyboardModifiers modifiers);

// A file's text, or why it has none that a box can take.
struct FileText {
  std::shared_ptr<const QString> text;
  QString refusal;
};

// Reads path as UTF-8 text, as a paste of it would be read (an initial
// byte order mark dropped); bytes that are not UTF-8 make it no text.
FileText ReadFileText(const QString& path);

// Carries drop of data out on document at position, as one undo step,
// selecting what came in; returns why it could not, if it could not.
QString DropInto(text::TextDocument& document, const Drop& drop, const QMimeData& data,
                 text::Position position);

// Whether a press on the selection has become a drag: the button is held
// and moved further than a person's hand shakes.
class DragStart {
 public:
  void Pressed(QPoint point) { pressed_at_ = point; }
  bool Pending() const { return pressed_at_.has_value(); }
  QPoint PressedAt() const { return pressed_at_.value_or(QPoint()); }
  bool FarEnough(QPoint point) const;
  void Clear() { pressed_at_.reset(); }

 private:
  std::optional<QPoint> pressed_at_;
};

}  // namespace corvuna
