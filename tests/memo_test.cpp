// Our text box on Qt's offscreen platform, driven with keys and the mouse as
// a person would: the text it holds, how the caret moves, the clipboard,
// input methods, the read-only box and what a screen reader gets, at small
// sizes and at 100 MB on one line.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "MemoTest.h"
#include "textbox/TMemo.h"

namespace corvuna {
namespace {

using Position = TMemo::Position;

// Passes the length along, so a U+0000 inside the text does not end the string early. QChar and
// char16_t are both one UTF-16 unit, which is what the cast relies on.
QString Q(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// One key press from a caret without a selection. Positions count UTF-16 units, so stepping over
// the pair in the first case goes from 1 to 3. After the key, anchor and caret differ just in the
// Shift cases, where the anchor stays at from.
struct MoveCase {
  std::u16string text;
  Position from;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  Position anchor;
  Position caret;
  const char* why;
};

// GoogleTest finds this by argument lookup and prints the reason for a failing case instead of the
// struct's raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.why; }

// For the vertical moves, take the text with three lines: they start at 0, 8 and 12. Position 5 is
// column 5, the middle line has two units, so Down stops at 8 + 2 = 10. With a lone CR the second
// line starts at 4, so column 1 lands on 5.
const MoveCase kMoves[] = {
    {u"a\U0001F600b", 1, Qt::Key_Right, {}, 3, 3, "a pair is one step"},
    {u"e\u0301x", 0, Qt::Key_Right, {}, 2, 2, "a letter and its accent are one step"},
    {u"a\r\nb", 1, Qt::Key_Right, {}, 3, 3, "CR LF is one step"},
    {u"a\r\nb", 3, Qt::Key_Left, {}, 1, 1, "back over CR LF"},
    {u"hello world", 0, Qt::Key_Right, Qt::ControlModifier, 6, 6, "to the next word"},
    {u"hello world", 11, Qt::Key_Left, Qt::ControlModifier, 6, 6, "to the word's start"},
    {u"ab\r\ncd\r\nef", 5, Qt::Key_Home, {}, 4, 4, "Home: the line's start"},
    {u"ab\r\ncd\r\nef", 4, Qt::Key_End, {}, 6, 6, "End: before the line break"},
    {u"ab\r\ncd", 5, Qt::Key_Home, Qt::ControlModifier, 0, 0, "Ctrl+Home"},
    {u"ab\r\ncd", 1, Qt::Key_End, Qt::ControlModifier, 6, 6, "Ctrl+End"},
    {u"abc", 1, Qt::Key_Right, Qt::ShiftModifier, 1, 2, "Shift extends"},
    {u"abc", 1, Qt::Key_End, Qt::ShiftModifier, 1, 3, "Shift+End"},
    {u"abcdef\r\nab\r\nabcdef", 5, Qt::Key_Down, {}, 10, 10, "down to a shorter line's end"},
    {u"abc\rdef", 1, Qt::Key_Down, {}, 5, 5, "a lone CR is a line break"},
    {u"abc\ndef", 6, Qt::Key_Up, {}, 2, 2, "a lone LF is a line break"},
    {u"abc\u2028def", 0, Qt::Key_End, {}, 7, 7, "U+2028 is a character, not a break"},
};

class MemoMoveTest : public MemoTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MemoMoveTest, MovesTheCaret) {
  const MoveCase& c = GetParam();
  memo->SetText(std::u16string(c.text));
  // Equal ends make a bare caret. It must come after SetText, since the position refers to the new
  // text.
  memo->Select(c.from, c.from);
  Key(c.key, c.modifiers);
  EXPECT_EQ(memo->AnchorPosition(), c.anchor);
  EXPECT_EQ(memo->CaretPosition(), c.caret);
  EXPECT_EQ(memo->Text(), Q(c.text));  // moving changes nothing
}

INSTANTIATE_TEST_SUITE_P(Keys, MemoMoveTest, testing::ValuesIn(kMoves));

TEST_F(MemoTest, UpAndDownKeepTheColumn) {
  memo->SetText(std::u16string(u"abcdef\r\nab\r\nabcdef"));
  memo->Select(5, 5);
  Key(Qt::Key_Down);
  EXPECT_EQ(memo->CaretPosition(), 10);
  Key(Qt::Key_Down);
  // The third line starts at 12, so 17 is column 5 again. A box that took the column from the
  // caret's stop at 10 would give 14. The way back passes the short line too and still has to end
  // at 5.
  EXPECT_EQ(memo->CaretPosition(), 17);
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  EXPECT_EQ(memo->CaretPosition(), 5);
}

// One key press on a selection or a bare caret. The anchor may lie after the caret, as in the case
// with 3 and 1, which stands for a selection made backwards. The test compares the text
// afterwards, not where the caret ends up.
struct EditCase {
  std::u16string text;
  Position anchor;
  Position caret;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  std::u16string after;
  const char* why;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.why; }

// Backspace and Delete treat a letter with an accent differently on purpose: from 2, Backspace
// removes the accent and leaves "e", while Delete from 0 removes both units. Surrogate pairs and
// CR LF go as a whole, since half of one would be a broken character or a different line break.
const EditCase kEdits[] = {
    {u"a\U0001F600", 3, 3, Qt::Key_Backspace, {}, u"a", "Backspace takes a whole pair"},
    {u"ab\r\n", 4, 4, Qt::Key_Backspace, {}, u"ab", "Backspace takes a whole CR LF"},
    {u"e\u0301", 2, 2, Qt::Key_Backspace, {}, u"e", "Backspace takes an accent alone"},
    {u"e\u0301x", 0, 0, Qt::Key_Delete, {}, u"x", "Delete takes a letter and its accent"},
    {u"hello world", 11, 11, Qt::Key_Backspace, Qt::ControlModifier, u"hello ", "by word back"},
    {u"hello world", 0, 0, Qt::Key_Delete, Qt::ControlModifier, u"world", "by word forward"},
    {u"ab", 1, 1, Qt::Key_Return, {}, u"a\r\nb", "Enter writes CR LF"},
    {u"ab", 1, 1, Qt::Key_Return, Qt::ShiftModifier, u"a\r\nb", "so does Shift+Enter"},
    {u"ab", 1, 1, Qt::Key_Enter, Qt::KeypadModifier, u"a\r\nb", "and the keypad's Enter"},
    {u"abcd", 1, 3, Qt::Key_Delete, {}, u"ad", "Delete takes the selection"},
    {u"abcd", 3, 1, Qt::Key_Backspace, {}, u"ad", "so does Backspace"},
    {u"ab", 1, 1, Qt::Key_Tab, {}, u"ab", "Tab writes nothing"},
};

class MemoEditTest : public MemoTest, public testing::WithParamInterface<EditCase> {};

TEST_P(MemoEditTest, EditsTheText) {
  const EditCase& c = GetParam();
  memo->SetText(std::u16string(c.text));
  memo->Select(c.anchor, c.caret);
  Key(c.key, c.modifiers);
  EXPECT_EQ(memo->Text(), Q(c.after));
}

INSTANTIATE_TEST_SUITE_P(Keys, MemoEditTest, testing::ValuesIn(kEdits));

TEST_F(MemoTest, TypingReplacesTheSelectionAndUndoesAsOne) {
  memo->SetText(std::u16string(u"xAy"));
  memo->Select(1, 2);
  // Five separate key presses, which one undo has to take back together with the deletion of "A".
  // An undo step for each letter would leave "xhelly" or the like after the first Ctrl+Z.
  QTest::keyClicks(memo, "hello");
  EXPECT_EQ(memo->Text(), "xhelloy");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(memo->Text(), "xAy");
  // Back after the restored "A", where Select had put the caret.
  EXPECT_EQ(memo->CaretPosition(), 2);
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(memo->Text(), "xhelloy");
  // Undoes again so that Ctrl+Y, the second shortcut for redo, has something to bring back.
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(memo->Text(), "xhelloy");
}

TEST_F(MemoTest, TabMovesTheFocusOn) {
  Key(Qt::Key_Tab);
  // The case table checks that Tab writes nothing; this checks that the key is passed on to move
  // the focus instead of being swallowed.
  EXPECT_EQ(QApplication::focusWidget(), other);
}

TEST_F(MemoTest, CopiesAndPastesExactly) {
  // Line breaks of every kind, U+2029, U+0000 and a lone surrogate.
  const std::u16string tricky = std::u16string(u"a\nb\rc\r\nd\u2029e") + u'\0' + u'\xD800';
  QApplication::clipboard()->setText(Q(tricky));
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(memo->Text(), Q(tricky));
  // The brackets show whether the copy and the cut keep to the selection. With "[" at 0 the tricky
  // text begins at 1 and ends at its size plus 1, and after the cut just "[]" may remain.
  memo->SetText(std::u16string(u"[") + tricky + u"]");
  memo->Select(1, static_cast<Position>(tricky.size()) + 1);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), Q(tricky));
  // Without this, the text left by Ctrl+C would make the next check pass even if the cut put
  // nothing on the clipboard.
  QApplication::clipboard()->clear();
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), Q(tricky));
  EXPECT_EQ(memo->Text(), "[]");
  // The cut leaves the caret between the brackets, so pasting with the other shortcut must rebuild
  // the whole text.
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(memo->Text(), Q(u"[" + tricky + u"]"));
}

TEST_F(MemoTest, ReadOnlySelectsAndCopiesButNothingChanges) {
  memo->SetReadOnly(true);
  // Set after the box became read-only: the program may still replace the text, and the limit
  // applies to what the person does.
  memo->SetText(std::u16string(u"fixed\r\ntext"));
  QApplication::clipboard()->setText("pasted");
  QTest::keyClicks(memo, "typed");
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete}) Key(key);
  Key(Qt::Key_V, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  QInputMethodEvent commit;
  commit.setCommitString("ime");
  QApplication::sendEvent(memo, &commit);
  EXPECT_EQ(memo->Text(), "fixed\r\ntext");
  // Selecting exactly "fixed" also shows that the caret is still at 0 after all the refused keys,
  // and that the selection stops before the CR LF.
  Key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(memo->SelectedText(), "fixed");
  // The clipboard held "pasted" until now, so finding "fixed" there proves that a cut in a
  // read-only box still copies, though it removes nothing.
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "fixed");
  EXPECT_EQ(memo->Text(), "fixed\r\ntext");
  EXPECT_FALSE(memo->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(MemoTest, TheMouseSetsTheCaretAndSelects) {
  memo->SetText(std::u16string(u"hello world\r\nsecond line"));
  const QPoint w = PointOf(7);  // in "world"
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, w);
  EXPECT_EQ(memo->AnchorPosition(), memo->CaretPosition());
  // A click on a character may put the caret on either side of it, hence 7 or 8.
  EXPECT_GE(memo->CaretPosition(), 7);
  EXPECT_LE(memo->CaretPosition(), 8);
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ShiftModifier, PointOf(19));
  // From 7 or 8 to about 19, across the line break, whose CR and LF count as two units. The bound
  // leaves room for the rounding at both ends.
  EXPECT_GE(memo->SelectedText().size(), 10);

  QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, w);
  EXPECT_EQ(memo->SelectedText(), "world");
  // A third click soon after selects the line, its break included.
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, w);
  EXPECT_EQ(memo->SelectedText(), "hello world\r\n");

  // Dragging selects from where the button went down (outside the
  // selection: on it, a press may start dragging the selection).
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, PointOf(19));
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, PointOf(0));
  QTest::mouseMove(memo->viewport(), PointOf(5));
  // Built by hand so that it surely says the left button is held. A move has no button that caused
  // it, hence NoButton for the first of the two.
  QMouseEvent move(QEvent::MouseMove, PointOf(5), memo->viewport()->mapToGlobal(PointOf(5)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(memo->viewport(), &move);
  QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, PointOf(5));
  EXPECT_EQ(memo->SelectedText(), "hello");
}

// A press on any part of a selected character may start dragging the
// selection, as in Qt's own boxes, a selection of one character too: the
// selection stays through the press, and a release without a move puts
// the caret where the press was.
TEST_F(MemoTest, APressOnASelectedCharacterKeepsTheSelectionForADrag) {
  memo->SetText(std::u16string(u"hello world"));
  for (const TMemo::Position first : {TMemo::Position{6}, TMemo::Position{0}}) {
    // Gives selections of one and of four characters, at the start of the text and inside it. last
    // is the final selected character, so the selection ends at last + 1: 6 and 9 select 6 to 10,
    // "worl".
    for (const TMemo::Position last : {first, TMemo::Position{first + 3}}) {
      const QRect start = memo->CharacterRect(first);
      const QRect end = memo->CharacterRect(last);
      // One pixel inside the selection's left and right edges. There the nearest caret position is
      // the selection's own end, so a test on that position alone could take the press for one
      // outside.
      for (const QPoint press : {QPoint(start.left() + 1, start.center().y()),
                                 QPoint(end.right() - 1, end.center().y())}) {
        memo->Select(first, last + 1);
        QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, press);
        EXPECT_EQ(memo->SelectedText(),
                  QString::fromUtf16(u"hello world").mid(first, last + 1 - first))
            << "pressed at " << press.x() << " on a selection " << first << ".." << last + 1;
        QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, press);
        EXPECT_EQ(memo->AnchorPosition(), memo->CaretPosition());
        // Keeps the next round's press from being taken as a double click, which would select a
        // word.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
      }
    }
  }
}

TEST_F(MemoTest, DraggingPastTheEdgeScrollsOn) {
  // One line far wider than the box, so that there is something to scroll to on the right.
  memo->SetText(std::u16string(3000, u'x'));
  QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, PointOf(0));
  const QPoint outside(memo->viewport()->width() + 30, PointOf(0).y());
  QMouseEvent move(QEvent::MouseMove, outside, memo->viewport()->mapToGlobal(outside), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(memo->viewport(), &move);
  // Where the single move left the caret. No mouse event follows during the wait, so the caret can
  // get further only if the box keeps scrolling by itself.
  const Position first = memo->CaretPosition();
  QTest::qWait(300);  // the button is held past the edge
  EXPECT_GT(memo->CaretPosition(), first);
  EXPECT_GT(memo->HorizontalOffset(), 0);
  QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, outside);
  EXPECT_EQ(memo->AnchorPosition(), 0);
}

TEST_F(MemoTest, TheContextMenuOffersTheEditingCommands) {
  memo->SetText(std::u16string(u"menu"));
  QApplication::clipboard()->setText("something to paste");
  // Returning the menu while it is open requires that the box shows it without blocking; a menu
  // run in its own event loop would hold up sendEvent until closed. The menu is looked up as a
  // child of memo, so an earlier one has to be gone before the next call.
  const auto open_menu = [this]() -> QMenu* {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            memo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(memo->viewport(), &event);
    return memo->findChild<QMenu*>();
  };
  QMenu* menu = open_menu();
  ASSERT_NE(menu, nullptr);
  QStringList offered;
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) offered << action->text() + (action->isEnabled() ? "" : " (off)");
  }
  // Cut, Copy and Delete are off because nothing is selected, and Paste is on because of the
  // clipboard text set above. Undo is on although this test typed nothing.
  EXPECT_EQ(offered, QStringList({"&Undo", "&Redo (off)", "Cu&t (off)", "&Copy (off)", "&Paste",
                                  "Delete (off)", "Select All"}));
  EXPECT_TRUE(menu->isVisible());
  // The last entry is "Select All", as the list just checked shows.
  menu->actions().last()->trigger();
  menu->close();
  QApplication::processEvents();
  EXPECT_EQ(memo->SelectedText(), "menu");

  memo->SetReadOnly(true);
  menu = open_menu();
  ASSERT_NE(menu, nullptr);
  offered.clear();
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) offered << action->text();
  }
  // In a read-only box the commands that would change the text are left out, not merely turned
  // off.
  EXPECT_EQ(offered, QStringList({"&Copy", "Select All"}));
  menu->close();
  QApplication::processEvents();
}

TEST_F(MemoTest, InputMethodsComposeInPlaceAndCommit) {
  memo->SetText(std::u16string(u"ab"));
  memo->Select(1, 1);
  QInputMethodEvent preedit(QStringLiteral("ni"), {});
  QApplication::sendEvent(memo, &preedit);
  EXPECT_EQ(memo->Text(), "ab");  // composing writes nothing yet
  EXPECT_TRUE(memo->inputMethodQuery(Qt::ImEnabled).toBool());
  // The composition is not counted: the position is the caret's place in "ab", and matches the
  // surrounding text asked for next.
  EXPECT_EQ(memo->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
  EXPECT_EQ(memo->inputMethodQuery(Qt::ImSurroundingText).toString(), "ab");
  // Input methods place their list of candidates by this rectangle, so it has to agree with the
  // caret that is drawn.
  EXPECT_EQ(memo->inputMethodQuery(Qt::ImCursorRectangle).toRect(), memo->CaretRect());
  memo->viewport()->grab();  // paints the composition in place

  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf16(u"\u4F60"));
  QApplication::sendEvent(memo, &commit);
  EXPECT_EQ(memo->Text(), QString::fromUtf16(u"a\u4F60b"));
  // One unit was committed at 1, so the caret stands after it, at 2.
  EXPECT_EQ(memo->CaretPosition(), 2);

  // A commit may replace text around the caret.
  QInputMethodEvent replace;
  // Replaces one unit starting one before the caret. With the caret at 2 that is unit 1, the
  // character just committed.
  replace.setCommitString("X", -1, 1);
  QApplication::sendEvent(memo, &replace);
  EXPECT_EQ(memo->Text(), "aXb");
}

TEST_F(MemoTest, MarksShowCharactersThatDrawNothing) {
  // A NUL drawn alone must leave ink; the text keeps the NUL itself.
  memo->SetText(std::u16string(1, u'\0'));
  const QImage marked = memo->viewport()->grab().toImage();
  memo->SetText(std::u16string());
  const QImage blank = memo->viewport()->grab().toImage();
  EXPECT_NE(marked, blank);
  memo->SetText(std::u16string(1, u'\0'));
  // Built from a QChar, since a string literal would end at the NUL and compare as empty.
  EXPECT_EQ(memo->Text(), QString(QChar(u'\0')));
}

TEST_F(MemoTest, ScrollBarsShowOnlyWhenNeeded) {
  memo->SetText(std::u16string(u"short"));
  QApplication::processEvents();
  EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(memo->verticalScrollBar()->isVisible());
  // 500 wide letters overflow the width. The CR LF and 20 lone LFs make 21 breaks, so 22 lines, to
  // overflow the height.
  memo->SetText(std::u16string(500, u'w') + u"\r\n" + std::u16string(20, u'\n'));
  QApplication::processEvents();
  EXPECT_TRUE(memo->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(memo->verticalScrollBar()->isVisible());
}

// A tool's offsets never split a character: a caret inside a surrogate pair
// or a CR LF goes to the character's start, a span grows to whole ones.
TEST_F(MemoTest, AToolsOffsetsLandBetweenCharacters) {
  memo->SetText(std::u16string(u"a\U0001F600b\r\nc"));  // a, two units, b, CR LF, c
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo);
  QAccessibleTextInterface* text = accessible->textInterface();
  // The pair takes units 1 and 2, so offset 2 is inside it and the caret goes back to 1.
  text->setCursorPosition(2);
  EXPECT_EQ(memo->CaretPosition(), 1);
  QTest::keyClicks(memo, "X");
  EXPECT_EQ(memo->Text(), QString::fromUtf16(u"aX\U0001F600b\r\nc"));
  // With "X" typed, the pair is at 2 and 3, "b" at 4, CR at 5 and LF at 6. The start 3 moves back
  // to 2 and the end 6 moves on to 7, past the LF.
  text->setSelection(0, 3, 6);  // from inside the pair to between CR and LF
  int start = 0;
  int end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 7);
  // An insertion has no span to grow, so 6 goes back to 5 and "Y" lands before the CR, leaving the
  // line break whole.
  accessible->editableTextInterface()->insertText(6, "Y");
  EXPECT_EQ(memo->Text(), QString::fromUtf16(u"aX\U0001F600bY\r\nc"));
  // Asks for unit 3 alone. The span grows to 2 to 4, and the pair goes as a whole instead of
  // leaving a lone surrogate.
  accessible->editableTextInterface()->deleteText(3, 4);  // the pair's second half
  EXPECT_EQ(memo->Text(), QString::fromUtf16(u"aXbY\r\nc"));
}

TEST_F(MemoTest, AScreenReaderReadsTheTextTheCaretAndTheSelection) {
  memo->SetText(std::u16string(u"first line\r\nsecond"));
  // The first line has ten units and its CR LF two, so "second" is 12 to 18 and the text ends at
  // 18.
  memo->Select(12, 18);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::EditableText);
  EXPECT_TRUE(accessible->state().multiLine);
  EXPECT_FALSE(accessible->state().readOnly);
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), 18);
  EXPECT_EQ(text->cursorPosition(), 18);
  int start = 0;
  int end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 12);
  EXPECT_EQ(end, 18);
  // A line is read with its own break. The last line, asked for below as the one after, has none.
  EXPECT_EQ(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end), "first line\r\n");
  EXPECT_EQ(text->textAtOffset(14, QAccessible::WordBoundary, &start, &end), "second");
  EXPECT_EQ(text->textAfterOffset(3, QAccessible::LineBoundary, &start, &end), "second");
  text->setCursorPosition(2);
  EXPECT_EQ(memo->CaretPosition(), 2);
  ASSERT_NE(accessible->editableTextInterface(), nullptr);
  accessible->editableTextInterface()->insertText(0, "the ");
  EXPECT_EQ(memo->Text(), "the first line\r\nsecond");

  memo->SetReadOnly(true);
  // Asked through the interface obtained before the change, so the state has to be read from the
  // box at each call, not kept from the start.
  EXPECT_TRUE(accessible->state().readOnly);
  EXPECT_EQ(accessible->editableTextInterface(), nullptr);
}

// 100 MB of text on one line: everything a person does still works, and
// what reaches the screen, the clipboard and a screen reader is the text.
class HugeMemoTest : public MemoTest {
 protected:
  // 104,857,600 units, at two bytes each 200 MiB in the string built below. The number still fits
  // the int offsets that Qt's accessibility interface uses.
  static constexpr Position kUnits = Position{100} << 20;

  void SetUp() override {
    MemoTest::SetUp();
    std::u16string text(static_cast<std::size_t>(kUnits), u'a');
    // A letter beyond ASCII at 0, 7919, 15838 and so on, so the text is neither uniform nor plain
    // ASCII, and later tests know what to expect at 7919. The "Z" marks the end.
    for (std::size_t i = 0; i < text.size(); i += 7919) text[i] = u'\u00E9';
    text.back() = u'Z';
    memo->SetText(std::move(text));
  }
};

TEST_F(HugeMemoTest, TypesAtTheEndScrollsThereAndReadsBack) {
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(memo->CaretPosition(), kUnits);
  EXPECT_EQ(memo->horizontalScrollBar()->value(), memo->horizontalScrollBar()->maximum());
  QTest::keyClicks(memo, "!?");
  EXPECT_EQ(memo->Length(), kUnits + 2);
  // The range leaves out its end, so it holds three units: the old last one and the two typed.
  EXPECT_EQ(memo->TextRange(kUnits - 1, kUnits + 2), "Z!?");
  // The caret is on screen, where the text ends.
  EXPECT_TRUE(memo->viewport()->rect().intersects(memo->CaretRect()));
  // A round trip from position to pixels and back. So far to the right, a coordinate kept with too
  // little precision would come back as a neighbouring position.
  EXPECT_EQ(memo->PositionAt(memo->CaretRect().center()), kUnits + 2);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(memo->Length(), kUnits);
}

TEST_F(HugeMemoTest, TheMiddleIsReachedPaintedAndClicked) {
  const Position middle = kUnits / 2;
  memo->Select(middle, middle);
  memo->EnsureVisible(middle);
  const QImage painted = memo->viewport()->grab().toImage();
  EXPECT_FALSE(painted.isNull());
  EXPECT_EQ(memo->PositionAt(memo->CaretRect().center()), middle);
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, PointOf(middle + 3));
  // A click may round to either side of the character, as on a short line, but must not drift
  // further. Doubles hold positions of this size exactly.
  EXPECT_NEAR(static_cast<double>(memo->CaretPosition()), static_cast<double>(middle + 3), 1);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(memo->SelectedText().size(), 1);
}

TEST_F(HugeMemoTest, SelectAllCopiesTheWholeText) {
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  const QString copied = QApplication::clipboard()->text();
  // Stops here on a wrong length, since the lines below index into the copy.
  ASSERT_EQ(copied.size(), kUnits);
  EXPECT_EQ(copied.back(), QChar(u'Z'));
  EXPECT_EQ(copied[7919], QChar(u'\u00E9'));
}

TEST_F(HugeMemoTest, AScreenReaderReadsAroundTheCaret) {
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(memo)->textInterface();
  EXPECT_EQ(text->characterCount(), kUnits);
  int start = 0;
  int end = 0;
  // The last character, next to the text's end, where there is nothing after it to read.
  EXPECT_EQ(
      text->textAtOffset(static_cast<int>(kUnits) - 1, QAccessible::CharBoundary, &start, &end),
      "Z");
  EXPECT_EQ(start, kUnits - 1);
  // Units 7918 to 7920, around the first accented letter after the one at 0.
  EXPECT_EQ(text->text(7918, 7921), QString::fromUtf16(u"a\u00E9a"));
}

}  // namespace
}  // namespace corvuna
