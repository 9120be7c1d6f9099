// Helpers for tests that meet a modal dialog: the code under test waits in
// the dialog's event loop while the test looks at it and closes it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace corvuna {

// Once a modal dialog is open and active, runs act on it (act must close it).
// Acting only once it is active keeps a loaded machine from racing the
// activation the platform posts after showing it, which is what moves the
// keyboard focus into the dialog. A dialog that never becomes active is acted
// on after about a second, and a missing one is given up after about five, so
// that either fails the test instead of hanging it.
inline void WhenModalDialogOpens(std::function<void(QWidget&)> act) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
    ++*tries;
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog != nullptr && (dialog->isActiveWindow() || *tries > 100)) {
      poll->deleteLater();
      poll->stop();
      act(*dialog);
    } else if (*tries > 500) {
      poll->deleteLater();
      poll->stop();
    }
  });
  poll->start(10);
}

}  // namespace corvuna
