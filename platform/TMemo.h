// A multi-line text box that keeps every character it is given: what it
// reads back is what was typed, pasted or written, lines joined with CR LF.
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace corvuna {

class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TMemo(QWidget* parent = nullptr);

  QString Text() const;
  // Holds exactly text afterwards; an equal text changes nothing.
  void SetText(const QString& text);
  void Clear();
  // For an empty box: it then holds exactly line, with the caret after it.
  void AddLine(const QString& line);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace corvuna
