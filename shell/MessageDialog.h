// The program's one message dialog: the text, an "OK" button, no icon, no title.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace corvuna {

class TMessageDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TMessageDialog(const QString& text);

  // Modal to the whole application; returns once the dialog is closed, by
  // "OK", Enter, Escape or the close box alike.
  void Execute();

 private:
  void CentreOnScreen();

  QLabel* text_;
  QPushButton* ok_;
};

// Shows text in the message dialog and returns when the user has closed it.
void ShowMessage(const QString& text);

}  // namespace corvuna
