// Our text box beside what a person expects of a standard one: a new window
// with nothing to undo, and the caret kept in view when an edit brings a
// scroll bar. (What screen readers hear and the primary selection, which
// the offscreen platform lacks, are checked end to end in a real X server.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "WindowTest.h"
#include "textbox/TMemo.h"
#include "textbox/TextTransfer.h"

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

// A drag over the box and a drop, as the platform delivers them; what the
// drag's source learns: the action taken, or IgnoreAction.
Qt::DropAction DragAndDrop(TMemo* memo, const QMimeData& data, QPoint at,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(memo->viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(memo->viewport(), &move);
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(memo->viewport(), &drop);
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Other programs read the text as UTF-8, made from the pieces themselves,
// a lone surrogate as U+FFFD (as Encode writes it); in the box's own process
// it is the text.
TEST_F(TextBoxTest, CopiedTextReadsTheSameAsTextAndAsUtf8) {
  TMemo* input = form->Memo1;
  std::u16string text = u"a\U0001F600 caf\u00E9 \u65E5 ? end";
  text[text.find(u'?')] = char16_t{0xD800};  // a lone surrogate
  input->SetText(std::u16string(text));
  // Pieces that cut the emoji's surrogate pair in two.
  std::vector<text::Piece> pieces = input->Document().Pieces(0, 2);
  for (text::Piece& piece : input->Document().Pieces(2, input->Length() - 2)) {
    pieces.push_back(std::move(piece));
  }
  const TextMimeData copied(std::move(pieces));
  const QString expected = QString::fromStdU16String(text);
  EXPECT_EQ(copied.text(), expected);
  EXPECT_EQ(copied.data("text/plain"),
            QByteArray("a\xF0\x9F\x98\x80 caf\xC3\xA9 \xE6\x97\xA5 \xEF\xBF\xBD end"));
}

// A paste of the box's own copy shares the copied text's storage, in
// either width, rather than making it again (a gigabyte pasted costs its
// pieces); it is one step to undo, and what is edited after changes neither.
TEST_F(TextBoxTest, PastingOurOwnCopySharesItsStorage) {
  TMemo* input = form->Memo1;
  input->setFocus();
  for (const std::u16string& text :
       {std::u16string(10000, u'a') + u"caf\u00E9", std::u16string(10000, u'b') + u"\u65E5"}) {
    input->SetText(std::u16string(text));
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
    input->Select(input->Length(), input->Length());
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    const QString twice = QString::fromStdU16String(text + text);
    EXPECT_EQ(input->Text(), twice);
    const std::vector<text::Run> runs = input->Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].IsLatin1(), runs[0].IsLatin1());
    EXPECT_EQ(runs[1].Latin1Units(), runs[0].Latin1Units());
    EXPECT_EQ(runs[1].Utf16().data(), runs[0].Utf16().data());
    QTest::keyClick(input, Qt::Key_X);
    input->Select(0, 0);
    QTest::keyClick(input, Qt::Key_Y);
    EXPECT_EQ(input->Text(), QString::fromStdU16String(u"y" + text + text + u"x"));
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(input->Text(), twice);
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(input->Text(), QString::fromStdU16String(text));
  }
}

// Text held a byte a unit reads as UTF-8 made from those bytes: ASCII
// around units beyond it at every place of an eight-unit step, in two
// pieces.
TEST_F(TextBoxTest, CopiedLatin1TextReadsAsItsUtf8) {
  TMemo* input = form->Memo1;
  for (const std::size_t at : {0U, 1U, 7U, 8U, 9U, 15U, 16U, 38U, 39U}) {
    std::u16string text(40, u'a');
    text[at] = u'\u00E9';
    text[39 - at / 2] = u'\u00FF';
    input->SetText(std::u16string(text));
    ASSERT_TRUE(input->Runs().front().IsLatin1());
    std::vector<text::Piece> pieces = input->Document().Pieces(0, 5);
    for (text::Piece& piece : input->Document().Pieces(5, 35)) pieces.push_back(std::move(piece));
    const TextMimeData copied(std::move(pieces));
    EXPECT_EQ(copied.data("text/plain"), QString::fromStdU16String(text).toUtf8()) << at;
  }
}

TEST_F(TextBoxTest, ASelectionDraggedWithinTheBoxMovesAndWithCtrlIsCopied) {
  TMemo* input = form->Memo1;
  struct Case {
    Qt::KeyboardModifiers modifiers;
    QString after;
    TMemo::Position anchor;
    TMemo::Position caret;
  };
  for (const Case& c : {Case{Qt::NoModifier, " betaalpha", 5, 10},
                        Case{Qt::ControlModifier, "alpha betaalpha", 10, 15}}) {
    input->SetText(u"alpha beta");
    input->Select(0, 5);
    const TextMimeData dragged(input->Document().Pieces(0, 5), input);
    const QPoint end = input->CharacterRect(10).center() + QPoint(4, 0);
    DragAndDrop(input, dragged, end, c.modifiers);
    EXPECT_EQ(input->Text(), c.after);
    EXPECT_EQ(input->AnchorPosition(), c.anchor);
    EXPECT_EQ(input->CaretPosition(), c.caret);
    // One undo step each.
    input->Undo();
    EXPECT_EQ(input->Text(), "alpha beta");
  }
}

TEST_F(TextBoxTest, TextFromElsewhereGoesInWhereItIsDropped) {
  TMemo* input = form->Memo1;
  input->SetText(u"alpha beta");
  QMimeData data;
  data.setText(QString::fromUtf16(u"new é"));
  const QPoint between = input->CharacterRect(5).topLeft() + QPoint(0, 3);
  DragAndDrop(input, data, between);
  EXPECT_EQ(input->Text(), QString::fromUtf16(u"alphanew é beta"));
  EXPECT_EQ(input->SelectedText(), QString::fromUtf16(u"new é"));
  input->Undo();
  EXPECT_EQ(input->Text(), "alpha beta");
}

TEST_F(TextBoxTest, TheReadOnlyBoxTakesNoDrop) {
  TMemo* output = form->Memo2;
  output->SetText(u"result");
  QMimeData data;
  data.setText("new");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(output->viewport(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  DragAndDrop(output, data, QPoint(5, 5));
  EXPECT_EQ(output->Text(), "result");
}

TEST_F(TextBoxTest, AFileDroppedPutsItsTextInTheBoxOrSaysWhyNot) {
  TMemo* input = form->Memo1;
  input->SetText(u"before");
  QSignalSpy refused(input, &TMemo::Refused);
  QTemporaryDir directory;
  const auto write = [&directory](const char* name, const QByteArray& bytes) {
    QFile file(directory.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return QUrl::fromLocalFile(file.fileName());
  };
  QMimeData text_file;
  text_file.setUrls({write("text.txt",
                           "\xEF\xBB\xBF"
                           "caf\xC3\xA9\r\nline two")});
  EXPECT_EQ(DragAndDrop(input, text_file, QPoint(5, 5)), Qt::CopyAction);
  EXPECT_EQ(input->Text(), QString::fromUtf16(u"caf\u00E9\r\nline two"));  // as pasted: no BOM
  EXPECT_EQ(refused.count(), 0);
  input->Undo();
  EXPECT_EQ(input->Text(), "before");

  // Several files, or a folder, refused while the drag is over the box.
  QMimeData two_files;
  two_files.setUrls({write("one.txt", "one"), write("two.txt", "two")});
  QMimeData folder;
  folder.setUrls({QUrl::fromLocalFile(directory.path())});
  for (const QMimeData* refused_early : {&two_files, &folder}) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, refused_early, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(input->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(DragAndDrop(input, *refused_early, QPoint(5, 5)), Qt::IgnoreAction);
    EXPECT_EQ(input->Text(), "before");
  }

  QMimeData bytes_file;
  bytes_file.setUrls({write("bytes.bin", QByteArray("ab\xFF\xFE"
                                                    "cd",
                                                    6))});
  // Refused, and reported to the drag's source as not taken.
  EXPECT_EQ(DragAndDrop(input, bytes_file, QPoint(5, 5)), Qt::IgnoreAction);
  EXPECT_EQ(input->Text(), "before");
  ASSERT_EQ(refused.count(), 1);
  const QString reason = refused.at(0).at(0).toString();
  EXPECT_TRUE(reason.contains("bytes.bin") && reason.contains("not UTF-8") &&
              reason.contains("corvuna-cli"))
      << reason.toStdString();
}

TEST_F(TextBoxTest, TheDropPointShowsAsACaretWhileDragging) {
  TMemo* input = form->Memo1;
  input->SetText(u"alpha beta");
  form->Memo2->setFocus();  // no caret of the box's own
  const QImage still = input->viewport()->grab().toImage();
  QMimeData data;
  data.setText("x");
  const QPoint at = input->CharacterRect(3).topLeft() + QPoint(0, 3);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(input->viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(input->viewport(), &move);
  const QImage dragging = input->viewport()->grab().toImage();
  EXPECT_NE(dragging, still);
  QDragLeaveEvent leave;
  QApplication::sendEvent(input->viewport(), &leave);
  EXPECT_EQ(input->viewport()->grab().toImage(), still);
}

}  // namespace
}  // namespace corvuna
