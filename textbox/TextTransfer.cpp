/*
 * Moves text between documents and the clipboard, X11 primary selection or drags. Outgoing text
 * stays a list of pieces inside a TextMimeData, which builds a QString or UTF-8 bytes only when a
 * reader asks for plain text. Incoming text is read as a QString, and WriteInPlace puts such a
 * string over a document's selection.
 */
#include "textbox/TextTransfer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringEncoder>
#include <algorithm>

#include "platform/QtText.h"

namespace corvuna {
namespace {

const QString& PlainText() {
  static const QString plain = QStringLiteral("text/plain");
  return plain;
}

}  // namespace

QString TextOf(std::span<const text::Piece> pieces, qsizetype limit) {
  qsizetype length = 0;
  for (const text::Piece& piece : pieces) length += static_cast<qsizetype>(piece.length);
  QString text;
  text.reserve(std::min(length, limit));
  for (const text::Piece& piece : pieces) {
    const std::u16string_view run = piece.View();
    // The limit can fall inside a piece: with pieces of 5 and 4 units and a limit of 7, the loop
    // takes 5, then 2, and stops.
    const qsizetype taken = std::min(static_cast<qsizetype>(run.size()), limit - text.size());
    text.append(QStringView(run.data(), taken));
    if (text.size() == limit) break;
  }
  return text;
}

TextMimeData::TextMimeData(std::vector<text::Piece> pieces, const QObject* origin)
    : pieces_(std::move(pieces)), origin_(origin) {}

QStringList TextMimeData::formats() const { return {PlainText()}; }

bool TextMimeData::hasFormat(const QString& type) const { return type == PlainText(); }

QVariant TextMimeData::retrieveData(const QString& type, QMetaType preferred) const {
  if (type != PlainText()) return {};
  if (preferred != QMetaType::fromType<QByteArray>()) return TextOf(pieces_);
  // Another program reading the text gets UTF-8, made straight from the
  // pieces rather than through a QString of the whole text; the encoder
  // keeps a surrogate pair that two pieces split.
  qsizetype length = 0;
  for (const text::Piece& piece : pieces_) length += static_cast<qsizetype>(piece.length);
  QStringEncoder encoder(QStringEncoder::Utf8);
  // requiredSpace gives the worst case for length units, so the buffer never has to grow while the
  // pieces are written. Each appendToBuffer returns the new end, and truncate cuts off the unused
  // tail.
  QByteArray utf8(encoder.requiredSpace(length), Qt::Uninitialized);
  char* out = utf8.data();
  for (const text::Piece& piece : pieces_) {
    const std::u16string_view run = piece.View();
    out = encoder.appendToBuffer(out, QStringView(run.data(), static_cast<qsizetype>(run.size())));
  }
  utf8.truncate(out - utf8.data());
  return utf8;
}

void CopyToClipboard(std::vector<text::Piece> pieces) {
  // The clipboard takes ownership of the object, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(new TextMimeData(std::move(pieces)),
                                            QClipboard::Clipboard);
}

void SetPrimarySelection(std::vector<text::Piece> pieces) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection()) return;
  clipboard->setMimeData(new TextMimeData(std::move(pieces)), QClipboard::Selection);
}

QString ClipboardText() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

QString PrimarySelectionText() { return QGuiApplication::clipboard()->text(QClipboard::Selection); }

void WriteInPlace(text::TextDocument& document, const QString& text) {
  // Beyond this, text is kept in its own string.
  constexpr qsizetype kLargeText = 4096;
  document.SealHistory();
  if (text.size() > kLargeText) {
    auto owner = std::make_shared<const QString>(text);
    // The view is taken before owner is moved from, as owner is null afterwards. The move passes
    // on only the pointer, so the string under the view stays where it is.
    const std::u16string_view units = UnitsOf(*owner);
    document.ReplaceSelection(std::move(owner), units, text::EditKind::kOther);
  } else {
    document.ReplaceSelection(UnitsOf(text), text::EditKind::kOther);
  }
}

}  // namespace corvuna
