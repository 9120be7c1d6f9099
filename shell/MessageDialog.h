// The program's one message dialog: the text, an "OK" button, no icon, no
// title. The text is as wide as its longest line, up to half the screen's
// width, where it wraps; the dialog grows in height as far as the screen
// lets it, and beyond that the text scrolls.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;

namespace corvuna {

// Who draws the dialog's border and title bar.
enum class DialogFrame { kDesktop, kOwn };

// The frame the running platform calls for.
DialogFrame PlatformDialogFrame();

class TMessageDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TMessageDialog(const QString& text, DialogFrame frame = PlatformDialogFrame());

  // Modal to the whole application; returns once the dialog is closed, by
  // "OK", Enter, Escape or the close box alike.
  void Execute();
  // What it says.
  QString Text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FitText();
  void CentreOnScreen();

  const DialogFrame frame_;
  QLayout* content_ = nullptr;
  QLabel* text_;
  QScrollArea* text_area_;
  QPushButton* ok_;
};

// Shows text in the message dialog and returns when the user has closed it.
void ShowMessage(const QString& text);

}  // namespace corvuna
