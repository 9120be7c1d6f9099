// The layout's push and radio buttons. A focused button is pressed by Enter
// (the keypad's too) as by Space, with the same pressed look and the click on
// release; Qt presses a button on Enter only when it is a dialog's default.
// A radio button takes a click anywhere in its box, not only on its mark
// and its text.
#pragma once

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace corvuna {

template <typename Button>
class PressedByEnter : public Button {
 public:
  using Button::Button;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!IsEnter(*event)) return Button::keyPressEvent(event);
    QKeyEvent space = AsSpace(*event);
    Button::keyPressEvent(&space);
    event->setAccepted(space.isAccepted());
  }

  void keyReleaseEvent(QKeyEvent* event) override {
    if (!IsEnter(*event)) return Button::keyReleaseEvent(event);
    QKeyEvent space = AsSpace(*event);
    Button::keyReleaseEvent(&space);
    event->setAccepted(space.isAccepted());
  }

 private:
  static bool IsEnter(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  }

  static QKeyEvent AsSpace(const QKeyEvent& enter) {
    return QKeyEvent(enter.type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                     enter.isAutoRepeat());
  }
};

class TButton : public PressedByEnter<QPushButton> {
 public:
  using PressedByEnter::PressedByEnter;
};

class TRadioButton : public PressedByEnter<QRadioButton> {
 public:
  using PressedByEnter::PressedByEnter;

 protected:
  bool hitButton(const QPoint& point) const override { return rect().contains(point); }
};

}  // namespace corvuna
