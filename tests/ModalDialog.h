// Helpers for tests that meet a modal dialog: the code under test waits in
// the dialog's event loop while the test looks at it and closes it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace corvuna {

// Once a modal dialog is open, runs act on it (act must close it). Gives up
// after about five seconds, so that a missing dialog fails the test instead
// of hanging it.
inline void WhenModalDialogOpens(std::function<void(QWidget&)> act) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      poll->deleteLater();
      poll->stop();
      act(*dialog);
    } else if (++*tries > 500) {
      poll->deleteLater();
      poll->stop();
    }
  });
  poll->start(10);
}

}  // namespace corvuna
