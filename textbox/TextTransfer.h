// Text that leaves the box for other programs and places: the clipboard,
// the X11 primary selection and drags. What is handed over is the text's
// pieces, which never change once written: nothing is copied until someone
// reads it, and it stays the text that was selected whatever is edited after.
#pragma once

#include <QMimeData>
#include <QString>
#include <limits>
#include <span>
#include <vector>

#include "text/TextDocument.h"

namespace corvuna {

// The text of pieces, or of its first limit units.
QString TextOf(std::span<const text::Piece> pieces,
               qsizetype limit = std::numeric_limits<qsizetype>::max());

class TextMimeData : public QMimeData {
  Q_OBJECT
 public:
  // origin: the box the text comes from, when it is dragged.
  explicit TextMimeData(std::vector<text::Piece> pieces, const QObject* origin = nullptr);
  const QObject* Origin() const { return origin_; }
  const std::vector<text::Piece>& Pieces() const { return pieces_; }

  QStringList formats() const override;
  bool hasFormat(const QString& type) const override;

 protected:
  QVariant retrieveData(const QString& type, QMetaType preferred) const override;

 private:
  std::vector<text::Piece> pieces_;
  const QObject* origin_;
};

// Puts pieces on the clipboard.
void CopyToClipboard(std::vector<text::Piece> pieces);
// Makes pieces the primary selection, where the desktop has one.
void SetPrimarySelection(std::vector<text::Piece> pieces);
bool ClipboardHasText();
QString PrimarySelectionText();

// Writes the text of data in place of document's selection as one edit:
// the pieces of a box of this program as they are, sharing their storage;
// other text, when large, kept in its own string rather than copied. False,
// and nothing changed, when data holds no text.
bool WriteInPlace(text::TextDocument& document, const QMimeData& data);
// Pastes the clipboard's text so; false when it holds none.
bool PasteClipboard(text::TextDocument& document);

}  // namespace corvuna
