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
QString ClipboardText();
QString PrimarySelectionText();

// Writes text in place of document's selection as one edit; a large text
// is kept in its own string rather than copied.
void WriteInPlace(text::TextDocument& document, const QString& text);

}  // namespace corvuna
