// A text box alone in a window, with one other control to take the focus,
// and the ways a person uses it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "textbox/TMemo.h"

namespace corvuna {

class MemoTest : public testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(400, 200);
    memo = new TMemo(window.get());
    memo->setGeometry(8, 8, 337, 120);
    other = new QWidget(window.get());
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(360, 8, 20, 20);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    memo->setFocus();
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(memo, key, modifiers);
  }

  // Where the caret stands in the box, in viewport coordinates.
  QPoint PointOf(TMemo::Position position) const { return memo->CharacterRect(position).center(); }

  std::unique_ptr<QWidget> window;
  TMemo* memo = nullptr;
  QWidget* other = nullptr;
};

}  // namespace corvuna
