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

#include "text/PieceTable.h"

namespace corvuna {

// The text of pieces, or of its first limit units.
QString TextOf(std::span<const text::Piece> pieces,
               qsizetype limit = std::numeric_limits<qsizetype>::max());

class TextMimeData : public QMimeData {
  Q_OBJECT
 public:
  explicit TextMimeData(std::vector<text::Piece> pieces);

  QStringList formats() const override;
  bool hasFormat(const QString& type) const override;

 protected:
  QVariant retrieveData(const QString& type, QMetaType preferred) const override;

 private:
  std::vector<text::Piece> pieces_;
};

// Puts pieces on the clipboard.
void CopyToClipboard(std::vector<text::Piece> pieces);
// Makes pieces the primary selection, where the desktop has one.
void SetPrimarySelection(std::vector<text::Piece> pieces);
QString ClipboardText();
QString PrimarySelectionText();

}  // namespace corvuna
