// Our text box beside what a person expects of a standard one: a new window
// with nothing to undo, and the caret kept in view when an edit brings a
// scroll bar. (What screen readers hear and the primary selection, which
// the offscreen platform lacks, are checked end to end in a real X server.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "WindowTest.h"
#include "textbox/TMemo.h"

namespace corvuna {
namespace {

using TextBoxTest = WindowTest;

TEST_F(TextBoxTest, ANewWindowHasNothingToUndo) {
  TMemo* input = form->Memo1;
  input->setFocus();
  QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(input->Text(), "http://");
  EXPECT_FALSE(input->Document().CanUndo());
  // What the type switch writes stays undoable.
  Click(form->RadioButton1);
  ASSERT_EQ(input->Text(), "");
  input->setFocus();
  QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(input->Text(), "http://");
}

TEST_F(TextBoxTest, TheCaretStaysInViewWhenAPasteBringsAScrollBar) {
  TMemo* input = form->Memo1;
  input->setFocus();
  // A box where four lines fit, and only three once the scroll bar is there.
  const int line = input->CharacterRect(0).height();
  const int bar = input->horizontalScrollBar()->sizeHint().height();
  const int frame = input->height() - input->viewport()->height();
  input->resize(input->width(), frame + 2 + 4 * line + bar / 2);
  QApplication::processEvents();
  input->SetText(u"");
  QApplication::clipboard()->setText("one\r\ntwo, " + QString(200, u'w') +
                                     "\r\nthree\r\nfour\r\nfive");
  QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_TRUE(input->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(input->viewport()->rect().contains(input->CaretRect()))
      << "caret at " << input->CaretRect().y() << " in " << input->viewport()->height();
}

}  // namespace
}  // namespace corvuna
