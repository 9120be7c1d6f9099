// Whatever a person pastes: megabytes, U+0000, lone surrogates, bidi
// controls, combining marks. No crash, no hang, and every result exact.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <random>

#include "WindowTest.h"
#include "codec/UURIEncode.h"
#include "codec/Utf8.h"
#include "platform/QtText.h"
#include "textbox/TMemo.h"
#include "ui/Unit1.h"

namespace corvuna {
namespace {

// About a megabyte of text mixing everything awkward, in lines ending CR LF.
QString HostileText(std::size_t units) {
  static const std::u16string kPieces[] = {
      u"plain words ",
      std::u16string(1, u'\0'),
      std::u16string(3, u'\0'),
      std::u16string(1, char16_t{0xD800}),
      std::u16string(1, char16_t{0xDFFF}),
      u"\U0001F600",
      u"\u202Eevil\u202C",
      u"\u200F\u061C",
      u"e\u0301\u0301\u0301",
      u"\u6771\u4EAC",
      u"\u00A0\u2028\u2029",
      u"%zz%41+",
      u"\uFEFF\uFFFF",
      u"\r\n",
  };
  std::mt19937 random(42);
  std::u16string text;
  while (text.size() < units) text += kPieces[random() % std::size(kPieces)];
  // U+2029 would start a new line in the box, read back as CR LF.
  for (char16_t& unit : text) {
    if (unit == 0x2029) unit = u' ';
  }
  return ToQString(text);
}

class HostileTextTest : public WindowTest {
 protected:
  void Paste(const QString& text) {
    QApplication::clipboard()->setText(text);
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
  }
};

TEST_F(HostileTextTest, AMegabytePasteEncodesAndDecodesExactly) {
  const QString text = HostileText(std::size_t{1} << 20);
  QElapsedTimer timer;
  timer.start();
  Paste(text);
  ASSERT_EQ(form->Memo1->Text(), text);
  const std::u16string expected_text = Utf8ToUtf16(Utf16ToUtf8(ToU16String(text)));

  QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
  QTest::mouseClick(form->btnEncode, Qt::LeftButton);
  const QString encoded = form->Memo2->Text();
  EXPECT_EQ(encoded, ToQString(FormEncode(ToU16String(text))));

  // Decoded, it lands in the output box as the text itself, lone surrogates
  // as U+FFFD.
  Paste(ToQString(URIEncode(ToU16String(text))));
  QTest::mouseClick(form->btnDecode, Qt::LeftButton);
  EXPECT_EQ(ToU16String(form->Memo2->Text()), expected_text);
  RecordProperty("milliseconds", static_cast<int>(timer.elapsed()));
}

TEST_F(HostileTextTest, MegabytesOfPercentGarbageFailOnce) {
  for (const QString& garbage :
       {QString(std::size_t{2} << 20, QLatin1Char('%')),
        QString(std::size_t{1} << 20, QLatin1Char('a')) + QStringLiteral("%4"),
        QStringLiteral("%41").repeated(1 << 19) + QStringLiteral("%zz")}) {
    form->Memo2->SetText("kept");
    Paste(garbage);
    QString shown;
    WhenModalDialogOpens([&shown](QWidget& dialog) {
      shown = dialog.findChild<QLabel*>()->text();
      QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(form->btnDecode, Qt::LeftButton);
    EXPECT_EQ(shown, "String to be decoded contains invalid % escape sequence.");
    EXPECT_EQ(form->Memo2->Text(), "kept");
    EXPECT_EQ(form->Memo1->Text().size(), garbage.size());
  }
}

}  // namespace
}  // namespace corvuna
