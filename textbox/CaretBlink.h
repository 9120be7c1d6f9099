// The caret's blinking: shown at once whenever it moves, then off and on at
// the desktop's rate while its box has the focus, steady where the desktop
// asks for no blinking.
#pragma once

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>
#include <functional>
#include <utility>

namespace corvuna {

class CaretBlink {
 public:
  // changed runs whenever the caret turns on or off.
  explicit CaretBlink(std::function<void()> changed) : changed_(std::move(changed)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      shown_ = !shown_;
      changed_();
    });
  }

  bool Shown() const { return shown_; }

  void Restart(bool focused) {
    shown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (focused && flash > 0) {
      timer_.start(flash / 2);
    } else {
      timer_.stop();
    }
    changed_();
  }

  void Stop() { timer_.stop(); }

 private:
  QTimer timer_;
  bool shown_ = true;
  std::function<void()> changed_;
};

}  // namespace corvuna
