// The real main window, created and shown for each test, with the ways a
// person uses it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "ModalDialog.h"
#include "controls/TImage.h"
#include "shell/TApplication.h"
#include "textbox/TMemo.h"
#include "ui/Unit1.h"

namespace corvuna {

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>();
    form->SetFailureHandler(
        [](std::exception_ptr failure) { Application->HandleException(failure); });
    form->Create();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // Types text into the input in place of what it holds, one key at a time.
  void TypeInput(const QString& text) {
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Memo1, Qt::Key_Delete);
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::Click, form->Memo1, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }

  struct SeenDialog {
    QString title;
    QString text;
    QStringList buttons;
    bool ok_has_focus = false;
    bool ok_is_default = false;
    QPoint offset_from_screen_centre;
  };

  // Clicks button and returns what the message dialog showed; closes it with key.
  SeenDialog ClickAndCloseDialog(QAbstractButton* button, Qt::Key key) {
    SeenDialog seen;
    WhenModalDialogOpens([&seen, key](QWidget& dialog) {
      seen.title = dialog.windowTitle();
      seen.text = dialog.findChild<QLabel*>()->text();
      seen.offset_from_screen_centre =
          dialog.geometry().center() - dialog.screen()->geometry().center();
      for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        seen.buttons << b->text();
        seen.ok_has_focus = b->hasFocus();
        seen.ok_is_default = b->isDefault();
      }
      QTest::keyClick(&dialog, key);
    });
    Click(button);
    return seen;
  }

  std::unique_ptr<TForm1> form;
};

}  // namespace corvuna
