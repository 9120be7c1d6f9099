/*
 * Carries text between a document and the clipboard, the primary selection or a drag. Going out,
 * the document's pieces are wrapped in a TextMimeData, which makes a QString or UTF-8 from them
 * only when a reader asks. Coming in, WriteInPlace recognises such an object and puts its pieces
 * straight into the document; text from elsewhere is read as a string.
 */
#include "textbox/TextTransfer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringEncoder>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/Utf8.h"
#include "platform/QtText.h"

namespace corvuna {
namespace {

const QString& PlainText() {
  static const QString plain = QStringLiteral("text/plain");
  return plain;
}

}  // namespace

// The limit counts UTF-16 units over all pieces together. With pieces of 5 and 8 units and a limit
// of 9, it takes 5, then min(8, 4) = 4, and stops.
QString TextOf(std::span<const text::Piece> pieces, qsizetype limit) {
  const auto length = static_cast<qsizetype>(text::LengthOf(pieces));
  QString text;
  text.reserve(std::min(length, limit));
  for (const text::Piece& piece : pieces) {
    const text::Run run = piece.View();
    const qsizetype taken = std::min(static_cast<qsizetype>(run.size()), limit - text.size());
    if (run.IsLatin1()) {
      text.append(QLatin1StringView(reinterpret_cast<const char*>(run.Latin1Units()), taken));
    } else {
      text.append(QStringView(run.Utf16().data(), taken));
    }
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
  // A reader inside the program that does not ask for bytes gets a QString.
  if (preferred != QMetaType::fromType<QByteArray>()) return TextOf(pieces_);
  // Another program reading the text gets UTF-8, made straight from the
  // pieces rather than through a QString of the whole text; the encoder
  // keeps a surrogate pair that two pieces split.
  QStringEncoder encoder(QStringEncoder::Utf8);
  // Room for the worst case, left uninitialised; the final truncate cuts it to the bytes really
  // written.
  QByteArray utf8(encoder.requiredSpace(static_cast<qsizetype>(text::LengthOf(pieces_))),
                  Qt::Uninitialized);
  char* out = utf8.data();
  for (const text::Piece& piece : pieces_) {
    const text::Run run = piece.View();
    if (!run.IsLatin1()) {
      const std::u16string_view units = run.Utf16();
      out = encoder.appendToBuffer(out,
                                   QStringView(units.data(), static_cast<qsizetype>(units.size())));
      continue;
    }
    // Its first unit through the encoder, which ends a pair the run before
    // left open; the rest straight from Latin-1, one or two bytes a unit.
    if (run.empty()) continue;
    // If the run before ended in half a pair, the encoder must settle that half before this unit
    // is written, or the bytes would be out of order.
    const char16_t first = run[0];
    out = encoder.appendToBuffer(out, QStringView(&first, 1));
    out = Latin1ToUtf8(run.Latin1Units() + 1, run.size() - 1, out);
  }
  utf8.truncate(out - utf8.data());
  return utf8;
}

void CopyToClipboard(std::vector<text::Piece> pieces) {
  // The clipboard takes ownership of the object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(new TextMimeData(std::move(pieces)),
                                            QClipboard::Clipboard);
}

void SetPrimarySelection(std::vector<text::Piece> pieces) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Some platforms have no primary selection; there nothing is done.
  if (!clipboard->supportsSelection()) return;
  clipboard->setMimeData(new TextMimeData(std::move(pieces)), QClipboard::Selection);
}

QString PrimarySelectionText() { return QGuiApplication::clipboard()->text(QClipboard::Selection); }

bool ClipboardHasText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr) return false;
  // The box's own data is measured by its pieces, without building a string of the whole text just
  // to see whether it is empty.
  if (const auto* own = qobject_cast<const TextMimeData*>(data))
    return text::LengthOf(own->Pieces()) > 0;
  return !data->text().isEmpty();
}

// Returns false for empty text, before the history is sealed or the selection replaced, so an
// empty paste deletes nothing.
bool WriteInPlace(text::TextDocument& document, const QMimeData& data) {
  if (const auto* own = qobject_cast<const TextMimeData*>(&data)) {
    if (text::LengthOf(own->Pieces()) == 0) return false;
    document.SealHistory();
    document.ReplaceSelection(own->Pieces(), text::EditKind::kOther);
    return true;
  }
  // Beyond this, text is kept in its own string.
  constexpr qsizetype kLargeText = 4096;
  const QString text = data.text();
  if (text.isEmpty()) return false;
  document.SealHistory();
  if (text.size() > kLargeText) {
    auto owner = std::make_shared<const QString>(text);
    // The view is taken before owner is moved, since a moved-from pointer can't be read. It stays
    // valid because the string itself does not move, only its ownership. Text of 4097 units goes
    // this way, text of 4096 the other.
    const std::u16string_view units = UnitsOf(*owner);
    document.ReplaceSelection(std::move(owner), units, text::EditKind::kOther);
  } else {
    document.ReplaceSelection(UnitsOf(text), text::EditKind::kOther);
  }
  return true;
}

bool PasteClipboard(text::TextDocument& document) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  // The clipboard can give no data at all, and then the document is left untouched.
  return data != nullptr && WriteInPlace(document, *data);
}

}  // namespace corvuna
