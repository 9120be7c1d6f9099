#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>

#include "WindowTest.h"
#include "shell/MessageDialog.h"
#include "shell/Program.h"
#include "textbox/TMemo.h"
#include "ui/Unit1.h"

namespace corvuna {
namespace {

TEST_F(WindowTest, StartsWithCaptionPrefixAndUrlSelected) {
  EXPECT_EQ(form->windowTitle(), "Corvuna - Quenmark");
  EXPECT_EQ(form->size(), QSize(440, 197));
  EXPECT_TRUE(form->RadioButton2->isChecked());
  EXPECT_FALSE(form->RadioButton1->isChecked());
  EXPECT_EQ(form->Memo1->Text(), "http://");
  // The prefix is seven units long, so the caret stands at its end.
  EXPECT_EQ(form->Memo1->CaretPosition(), 7);
  EXPECT_EQ(form->Memo2->Text(), "");
}

TEST_F(WindowTest, ApplicationIsKnownByVersionAndDesktopId) {
  EXPECT_EQ(QCoreApplication::applicationVersion(), "1.0.7.20");
  EXPECT_EQ(QGuiApplication::desktopFileName(), "com.quenmark.Corvuna");
  // Qt falls back on the application name when no display name is set, and on some platforms adds
  // the display name to window titles. An empty one keeps the caption as it is.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "");
}

TEST_F(WindowTest, LayoutPlacesTheControls) {
  EXPECT_EQ(form->Memo1->geometry(), QRect(8, 72, 337, 57));
  EXPECT_EQ(form->Memo2->geometry(), QRect(8, 136, 337, 57));
  EXPECT_EQ(form->btnEncode->geometry(), QRect(352, 72, 80, 22));
  EXPECT_EQ(form->Button3->geometry(), QRect(384, 40, 49, 17));
  EXPECT_EQ(form->GroupBox1->title(), "Type");
  EXPECT_EQ(form->Label1->text(), "Corvuna");
  EXPECT_EQ(form->Label1->font().pixelSize(), 28);
  EXPECT_TRUE(form->Label1->font().bold());
  EXPECT_EQ(form->Label2->text(), "by Tavrin");
  EXPECT_EQ(form->Label2->font().pixelSize(), 12);
  EXPECT_EQ(form->Image1->pixmap().size(), QSize(48, 48));
}

TEST_F(WindowTest, OnlyThePanelFollowsTheWindowsWidth) {
  form->resize(600, 300);
  // Lets the events that the resize left waiting run, so that the geometry read below is the
  // settled one.
  QApplication::processEvents();
  EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 600, 65));
  EXPECT_EQ(form->Button2->geometry(), QRect(384, 8, 49, 25));
  EXPECT_EQ(form->Memo1->geometry(), QRect(8, 72, 337, 57));
  EXPECT_EQ(form->GroupBox1->geometry(), QRect(352, 128, 81, 65));
}

TEST_F(WindowTest, TypicalRequestEncodesAndDecodes) {
  TypeInput("example");
  Click(form->btnEncode);
  EXPECT_EQ(form->Memo1->Text(), "http://example");
  // Encode first puts the missing prefix into the input, then encodes the whole of it: the colon
  // becomes %3A and the two slashes %2F each.
  EXPECT_EQ(form->Memo2->Text(), "http%3A%2F%2Fexample");
  Click(form->btnDecode);
  EXPECT_EQ(form->Memo2->Text(), "http://example");
}

TEST_F(WindowTest, ThePrefixEncodeAddsIsOneUndoStepAndTheSelectionStaysOnItsText) {
  TypeInput("example");
  // Units 2 to 5 of "example" are "amp". With seven units put in front, the same letters stand at
  // 9 to 12, so the selection has to move with them, and back again when the prefix is undone.
  form->Memo1->Select(2, 5);
  Click(form->btnEncode);
  EXPECT_EQ(form->Memo1->Text(), "http://example");
  EXPECT_EQ(form->Memo1->SelectedText(), "amp");
  form->Memo1->setFocus();
  QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->Memo1->Text(), "example");
  EXPECT_EQ(form->Memo1->SelectedText(), "amp");
}

TEST_F(WindowTest, StringTypeFromAClickEncodesSpacesAsPlus) {
  Click(form->RadioButton1);
  EXPECT_TRUE(form->RadioButton1->isChecked());
  EXPECT_FALSE(form->RadioButton2->isChecked());
  EXPECT_EQ(form->Memo1->Text(), "");  // the bare prefix went away
  TypeInput("a b+c");
  Click(form->btnEncode);
  EXPECT_EQ(form->Memo1->Text(), "a b+c");
  // A space turns into a plus here, so a plus in the input has to become %2B, or decoding could
  // not tell the two apart.
  EXPECT_EQ(form->Memo2->Text(), "a+b%2Bc");
}

TEST_F(WindowTest, TypeSwitchingAddsAndRemovesTheBarePrefix) {
  Click(form->RadioButton1);
  EXPECT_EQ(form->Memo1->Text(), "");
  Click(form->RadioButton2);
  EXPECT_EQ(form->Memo1->Text(), "http://");

  // Clicking the selected button changes nothing.
  form->Memo1->SetText("");
  // The box was emptied first because a click that ran the switch again would show itself by
  // putting the prefix back.
  Click(form->RadioButton2);
  EXPECT_TRUE(form->RadioButton2->isChecked());
  EXPECT_EQ(form->Memo1->Text(), "");

  // Space on the focused button selects it.
  form->Memo1->SetText("http://");
  form->RadioButton1->setFocus();
  QTest::keyClick(form->RadioButton1, Qt::Key_Space);
  EXPECT_TRUE(form->RadioButton1->isChecked());
  EXPECT_EQ(form->Memo1->Text(), "");

  // This is more than the bare prefix, so neither switch may touch it: going to RadioButton2 adds
  // no second prefix, and going back takes none away.
  form->Memo1->SetText("http://x");
  Click(form->RadioButton2);
  Click(form->RadioButton1);
  EXPECT_EQ(form->Memo1->Text(), "http://x");
}

TEST_F(WindowTest, DecodeErrorIsShownAndTheWindowGoesOn) {
  TypeInput("%41");
  Click(form->btnDecode);
  // The A has to be there before the failing decode, because the checks further down show that a
  // failure leaves the earlier output standing. Without it they would prove nothing, so the test
  // stops here.
  ASSERT_EQ(form->Memo2->Text(), "A");

  TypeInput("%zz");
  const SeenDialog seen = ClickAndCloseDialog(form->btnDecode, Qt::Key_Return);
  EXPECT_EQ(seen.text, "String to be decoded contains invalid % escape sequence.");
  EXPECT_EQ(seen.title, "");
  EXPECT_EQ(seen.buttons, QStringList{"OK"});
  EXPECT_TRUE(seen.ok_has_focus);
  EXPECT_TRUE(seen.ok_is_default);
  // One pixel of play allows for rounding when an odd difference in size is halved.
  EXPECT_LE(seen.offset_from_screen_centre.manhattanLength(), 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(form->Memo1->Text(), "%zz");
  EXPECT_EQ(form->Memo2->Text(), "A");

  // Again, closed with Escape this time; then the window still works.
  EXPECT_EQ(ClickAndCloseDialog(form->btnDecode, Qt::Key_Escape).text,
            "String to be decoded contains invalid % escape sequence.");
  TypeInput("%42");
  Click(form->btnDecode);
  EXPECT_EQ(form->Memo2->Text(), "B");
}

struct BadEscapeCase {
  std::u16string input;
  TMemo::Position from;
  TMemo::Position to;
};

TEST_F(WindowTest, AfterTheDecodeErrorTheInputSelectsTheBadEscape) {
  // Positions count UTF-16 units, and the selection runs from the percent sign over three units or
  // to the end of the text. The emoji takes two units and the space one, so its escape is at 3 to
  // 6. In the last case "line", the line break and the good %41 take 4 + 2 + 3 units, which puts
  // %g1 at 9 to 12.
  const BadEscapeCase cases[] = {
      {u"%", 0, 1},
      {u"abc%", 3, 4},
      {u"%4", 0, 2},
      {u"%zz", 0, 3},
      {u"%4g", 0, 3},
      {u"ok %2 then more", 3, 6},
      {u"\U0001F600 %zz", 3, 6},
      {u"line\r\n%41%g1", 9, 12},
  };
  // Each way of closing the dialog: Enter, Escape, OK, the close box.
  const std::function<void(QWidget&)> closers[] = {
      [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); },
      [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
      [](QWidget& dialog) { dialog.findChild<QPushButton*>()->click(); },
      [](QWidget& dialog) { dialog.close(); },
  };
  for (const BadEscapeCase& c : cases) {
    for (const auto& close : closers) {
      form->Memo1->SetText(std::u16string(c.input));
      // Focus starts on the button, so finding it in Memo1 afterwards shows that the error moved
      // it there.
      form->btnDecode->setFocus();
      WhenModalDialogOpens(close);
      Click(form->btnDecode);
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      EXPECT_EQ(form->Memo1->AnchorPosition(), c.from) << form->Memo1->Text().toStdString();
      EXPECT_EQ(form->Memo1->CaretPosition(), c.to) << form->Memo1->Text().toStdString();
      // The window's focus; the desktop gives the window itself back its own.
      EXPECT_EQ(form->focusWidget(), form->Memo1);
    }
  }
  // Typing mends the escape in place.
  form->Memo1->SetText(u"ab%zzcd");
  ClickAndCloseDialog(form->btnDecode, Qt::Key_Return);
  // The keys go to whatever has the focus in the window, not to Memo1 by name. The selected %zz is
  // replaced by the X, which needs both the focus and the selection to be right.
  QTest::keyClicks(form->focusWidget(), "X");
  EXPECT_EQ(form->Memo1->Text(), "abXcd");
}

TEST_F(WindowTest, ABadEscape99MegabytesIntoALineIsSelectedAndShown) {
  constexpr std::size_t kUnits = std::size_t{100} << 20;
  constexpr std::size_t kBad = std::size_t{99} << 20;
  std::u16string text(kUnits, u'a');
  // Three units replace three, so the text stays one unbroken line of 100 Mi units with the escape
  // at unit 103,809,024.
  text.replace(kBad, 3, u"%zz");
  form->Memo1->SetText(std::move(text));
  ClickAndCloseDialog(form->btnDecode, Qt::Key_Return);
  EXPECT_EQ(form->Memo1->AnchorPosition(), static_cast<TMemo::Position>(kBad));
  EXPECT_EQ(form->Memo1->CaretPosition(), static_cast<TMemo::Position>(kBad + 3));
  const QRect in_view = form->Memo1->viewport()->rect();
  // A right selection is not enough, as the view could still show the start of the line. Both ends
  // of the escape must lie in the viewport.
  EXPECT_TRUE(in_view.contains(form->Memo1->CharacterRect(static_cast<TMemo::Position>(kBad))));
  EXPECT_TRUE(in_view.contains(form->Memo1->CaretRect()));
}

TEST_F(WindowTest, TheMessageFitsOnOneLine) {
  TypeInput("%zz");
  int label_width = 0;
  int label_height = 0;
  int dialog_width = 0;
  // The sizes are copied out while the dialog is open. The Return comes last because it closes the
  // dialog and lets the click below return.
  WhenModalDialogOpens([&](QWidget& dialog) {
    const QLabel* text = dialog.findChild<QLabel*>();
    label_width = text->width();
    label_height = text->height();
    dialog_width = dialog.width();
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  Click(form->btnDecode);
  const QFontMetrics metrics(DefaultFont());
  const QString message = "String to be decoded contains invalid % escape sequence.";
  EXPECT_GE(label_width, metrics.horizontalAdvance(message));
  EXPECT_LT(label_height, 2 * metrics.lineSpacing());  // one line
  EXPECT_LE(dialog_width, form->screen()->geometry().width() / 2 + 50);
}

// Where the program draws the dialog's frame itself (Wayland): a fixed size,
// no frame from the desktop, and in its title bar the close box alone,
// which closes the dialog as Escape does.
TEST_F(WindowTest, AnOwnFrameHasTheCloseBoxAloneAndItCloses) {
  TMessageDialog dialog(QStringLiteral("a message"), DialogFrame::kOwn);
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  QStringList buttons;
  QAbstractButton* close_box = nullptr;
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    // OK is a QPushButton and the close box is some other kind of button, which has no text to go
    // by and is listed by its accessible name.
    const bool is_ok = qobject_cast<QPushButton*>(button) != nullptr;
    buttons << (is_ok ? button->text() : button->accessibleName());
    if (!is_ok) close_box = button;
  }
  // Sorted, so that the comparison does not depend on the order in which the children were made.
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"Close", "OK"}));
  ASSERT_NE(close_box, nullptr);

  bool was_fixed = false;
  WhenModalDialogOpens([&](QWidget& shown) {
    // A window is of fixed size when its minimum and maximum are the same. This is read while the
    // dialog is shown, before the click on the close box ends Execute.
    was_fixed = shown.minimumSize() == shown.maximumSize() && shown.size() == shown.minimumSize();
    QTest::mouseClick(close_box, Qt::LeftButton);
  });
  dialog.Execute();
  EXPECT_TRUE(was_fixed);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(WindowTest, ALongMessageWrapsAtHalfTheScreenAndNeverPassesIt) {
  const QRect screen = form->screen()->geometry();
  // The message is 420 characters long, then 140,000. The first has to wrap, and the second would
  // be far taller than the screen if nothing held its height back.
  for (const int words : {60, 20000}) {
    QString message;
    for (int i = 0; i < words; ++i) message += QStringLiteral("memory ");
    QRect dialog_geometry;
    int label_width = 0;
    WhenModalDialogOpens([&](QWidget& dialog) {
      dialog_geometry = dialog.geometry();
      label_width = dialog.findChild<QLabel*>()->width();
      QTest::keyClick(&dialog, Qt::Key_Return);
    });
    ShowMessage(message);
    EXPECT_LE(label_width, screen.width() / 2) << words;
    // Lines break between words, so the label may fall short of half the screen, but by no more
    // than the word that did not fit.
    EXPECT_GE(label_width,
              screen.width() / 2 - QFontMetrics(DefaultFont()).horizontalAdvance("memory "))
        << words;
    EXPECT_LE(dialog_geometry.height(), screen.height()) << words;
    EXPECT_TRUE(screen.contains(dialog_geometry)) << words;
  }
}

TEST_F(WindowTest, TabVisitsEveryControlInOrder) {
  // Memo1 stands at both ends, so the last step also shows that Tab wraps round to the start.
  const QList<QWidget*> order = {form->Memo1,        form->Memo2,        form->btnEncode,
                                 form->btnDecode,    form->Button2,      form->Button3,
                                 form->RadioButton1, form->RadioButton2, form->Memo1};
  form->Memo1->setFocus();
  for (qsizetype i = 1; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << "step " << i;
  }
  // The forward pass ended on the last entry, so the way back starts at the one before it. The
  // index must be signed, or it would never fall below zero and end the loop.
  for (qsizetype i = order.size() - 2; i >= 0; --i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << "back to " << i;
  }
  EXPECT_EQ(form->Memo1->Text(), "http://");  // Tab inserted nothing
}

TEST_F(WindowTest, EnterInTheInputBreaksTheLineAndPressesNoButton) {
  TypeInput("a");
  QTest::keyClick(form->Memo1, Qt::Key_Return);
  QTest::keyClicks(form->Memo1, "b");
  QTest::keyClick(form->Memo1, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(form->Memo1, "c");
  // Return and Shift+Return both have to give a full \r\n, not a line separator for the second.
  EXPECT_EQ(form->Memo1->Text(), "a\r\nb\r\nc");
  EXPECT_EQ(form->Memo2->Text(), "");
}

TEST_F(WindowTest, OutputIsReadOnlyButCopies) {
  TypeInput("a b");
  Click(form->btnEncode);
  // The output is read, not spelled out, because the test asks just that it stays the same.
  const QString output = form->Memo2->Text();
  form->Memo2->setFocus();
  QApplication::clipboard()->setText("pasted");
  QTest::keyClicks(form->Memo2, "typed");
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete}) {
    QTest::keyClick(form->Memo2, key);
  }
  QTest::keyClick(form->Memo2, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(form->Memo2, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(form->Memo2, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), output);
  // Cutting from the read-only box only copies, by Ctrl+X and by Shift+Delete.
  for (const auto& [key, modifier] :
       {std::pair{Qt::Key_X, Qt::ControlModifier}, std::pair{Qt::Key_Delete, Qt::ShiftModifier}}) {
    // Puts something else on the clipboard in each round, so that the output found there must come
    // from this cut and not from an earlier copy.
    QApplication::clipboard()->setText("other");
    QTest::keyClick(form->Memo2, key, modifier);
    EXPECT_EQ(QApplication::clipboard()->text(), output);
    EXPECT_EQ(form->Memo2->Text(), output);
  }
}

// Characters that QPlainTextEdit's own plain-text views change.
const QString kTricky = QString::fromUtf16(u"a\u00A0b\u2028c") + QChar(u'\0') +
                        QChar(char16_t{0xD800}) + QStringLiteral("d\r\ne");

TEST_F(WindowTest, TextBoxesKeepEveryCharacter) {
  // The sample holds a no-break space, a line separator, U+0000, half a surrogate pair and a \r\n.
  // A detour through UTF-8 would lose the lone surrogate, and a null-terminated string would end
  // at the U+0000.
  form->Memo1->SetText(kTricky);
  EXPECT_EQ(form->Memo1->Text(), kTricky);

  // Copied from the input exactly, and pasted back.
  form->Memo1->setFocus();
  QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), kTricky);
  // Emptied first, so that what is found after the paste came from the clipboard.
  form->Memo1->SetText("");
  QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form->Memo1->Text(), kTricky);

  // Typed one character at a time.
  TypeInput(QString::fromUtf16(u"x\u00A0y\u2028z"));
  EXPECT_EQ(form->Memo1->Text(), QString::fromUtf16(u"x\u00A0y\u2028z"));
}

TEST_F(WindowTest, NoBreakSpaceIsEncodedAsItself) {
  Click(form->RadioButton1);
  TypeInput(QString::fromUtf16(u"\u00A0 "));
  Click(form->btnEncode);
  // U+00A0 is the two bytes C2 A0 in UTF-8 and is escaped as such. Had the box turned it into a
  // plain space, the output would be two pluses.
  EXPECT_EQ(form->Memo2->Text(), "%C2%A0+");
  TypeInput("%00%C2%A0");
  Click(form->btnDecode);
  // Built from single QChars because a plain literal would end at the null character.
  EXPECT_EQ(form->Memo2->Text(), QString(QChar(u'\0')) + QChar(0x00A0));
}

}  // namespace
}  // namespace corvuna
