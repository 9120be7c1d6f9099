/*
 * Sorts a drag's data into a kind of drop, then carries that kind out on the document. The
 * deciding step edits nothing, so it can be asked again while the drag moves, and its result is
 * what DropInto later switches on. Files are read only at the drop itself, and a failure there
 * comes back as a message for the user.
 */
#include "textbox/DragAndDrop.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include "platform/QtText.h"
#include "textbox/TextTransfer.h"

namespace corvuna {
namespace {

QString Quoted(const QString& path) {
  return QStringLiteral("\u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D");
}

}  // namespace

// The order of the tests decides: the box's own drag comes before files, and files before text,
// since one drag can offer several forms at once.
Drop DropOf(const QMimeData& data, const QObject& box, bool read_only,
            Qt::KeyboardModifiers modifiers) {
  if (read_only) return {};
  if (const auto* own = qobject_cast<const TextMimeData*>(&data); own && own->Origin() == &box) {
    return {modifiers & Qt::ControlModifier ? DropKind::kCopyHere : DropKind::kMoveHere, {}};
  }
  if (data.hasUrls()) {
    QStringList files;
    for (const QUrl& url : data.urls()) {
      // Links that are not local files are passed over, so a dragged web address leaves files
      // empty and goes in as text if the data has any.
      if (url.isLocalFile()) files << url.toLocalFile();
    }
    // One file's text takes the box's text's place. Several files, or a
    // folder, are refused while the drag is over the box, where its source
    // hears of it (a refusal at the drop itself is lost on X11).
    if (files.size() > 1 || (files.size() == 1 && QFileInfo(files.front()).isDir())) return {};
    if (files.size() == 1) return {DropKind::kFile, files.front()};
  }
  if (data.hasText()) return {DropKind::kText, {}};
  return {};
}

FileText ReadFileText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {nullptr, Quoted(path) + QStringLiteral(" cannot be read: ") + file.errorString()};
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  auto text = std::make_shared<QString>();
  // A file is read where it lies, mapped, rather than copied in first.
  const qint64 size = file.size();
  // An empty size or a failed mapping falls back to readAll. The decoder makes its own QString, so
  // the result outlives the mapping, which ends with file.
  if (uchar* bytes = size > 0 ? file.map(0, size) : nullptr) {
    *text = utf8(QByteArrayView(bytes, size));
  } else {
    *text = utf8(file.readAll());
  }
  if (utf8.hasError() || file.error() != QFileDevice::NoError) {
    return {nullptr,
            Quoted(path) + QStringLiteral(" is not UTF-8 text, so it was not put in the box. To "
                                          "percent-encode a file's bytes, whatever they are, use "
                                          "corvuna-cli (man corvuna-cli).")};
  }
  return {std::move(text), {}};
}

QString DropInto(text::TextDocument& document, const Drop& drop, const QMimeData& data,
                 text::Position position) {
  const text::Span selection = document.SelectedSpan();
  switch (drop.kind) {
    case DropKind::kNone:
      break;
    case DropKind::kMoveHere:
      document.Move(selection, position);
      break;
    case DropKind::kCopyHere:
      // Sealing keeps the copy from merging with typing before it, so one undo takes back just the
      // drop.
      document.SealHistory();
      document.InsertPieces(position, document.Pieces(selection.start, selection.Length()));
      break;
    case DropKind::kText:
      document.Select(position, position);
      WriteInPlace(document, data);
      // Selects from the drop point to where the caret stands after the writing.
      document.Select(position, document.Caret());
      break;
    case DropKind::kFile: {
      const FileText file = ReadFileText(drop.file);
      // Returns before the document is touched, so an unreadable file leaves the text and
      // selection as they were.
      if (!file.text) return file.refusal;
      document.SealHistory();
      document.Select(0, document.Length());
      document.ReplaceSelection(file.text, UnitsOf(*file.text), text::EditKind::kOther);
      document.Select(0, 0);
      break;
    }
  }
  return {};
}

bool DragStart::FarEnough(QPoint point) const {
  // Without a press the answer is false. Distance is horizontal plus vertical: with a start
  // distance of 10, 6 across and 4 down is enough.
  return pressed_at_ &&
         (point - *pressed_at_).manhattanLength() >= QApplication::startDragDistance();
}

}  // namespace corvuna
