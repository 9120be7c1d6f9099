// The window for keyboard and screen-reader users: Enter and Space on the
// buttons, the radio buttons' whole box, the fonts, what a screen reader is
// told, and a dark palette.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "ModalDialog.h"
#include "WindowTest.h"
#include "controls/TImage.h"
#include "shell/MessageDialog.h"

namespace corvuna {
namespace {

// A key as the keyboard sends it, with the name that failure messages print for it.
struct PressKey {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* name;
};

// Qt has separate codes for the two Enter keys: Key_Return is the main one, and Key_Enter is the
// keypad's, which arrives with KeypadModifier set.
const PressKey kPressKeys[] = {{Qt::Key_Return, Qt::NoModifier, "Enter"},
                               {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
                               {Qt::Key_Space, Qt::NoModifier, "Space"}};

// Presses key on the focused control; the button looks pressed while it is down.
bool PressAndRelease(QAbstractButton* button, const PressKey& key) {
  button->setFocus();
  QTest::keyPress(button, key.key, key.modifiers);
  // Read between press and release, since the release lets the button up again.
  const bool looked_pressed = button->isDown();
  // The release comes before returning, so that the click is complete when the caller reads the
  // text boxes.
  QTest::keyRelease(button, key.key, key.modifiers);
  return looked_pressed;
}

using AccessTest = WindowTest;

TEST_F(AccessTest, EnterAndSpacePressEncodeAndDecode) {
  for (const PressKey& key : kPressKeys) {
    TypeInput("a b");
    EXPECT_TRUE(PressAndRelease(form->btnEncode, key)) << key.name;
    EXPECT_EQ(form->Memo2->Text(), "http%3A%2F%2Fa%20b") << key.name;
    EXPECT_TRUE(PressAndRelease(form->btnDecode, key)) << key.name;
    EXPECT_EQ(form->Memo2->Text(), "http://a b") << key.name;
  }
}

TEST_F(AccessTest, EnterAndSpaceSelectARadioButtonAndItsHandlersRun) {
  for (const PressKey& key : kPressKeys) {
    // Each round needs the bare prefix in the input and URL selected. The round before leaves URL
    // selected, so pressing String is a real change and its handler runs.
    form->Memo1->SetText(u"http://");
    PressAndRelease(form->RadioButton1, key);
    EXPECT_TRUE(form->RadioButton1->isChecked()) << key.name;
    EXPECT_FALSE(form->RadioButton2->isChecked()) << key.name;
    EXPECT_EQ(form->Memo1->Text(), "") << key.name;  // String's handler removed the bare prefix
    PressAndRelease(form->RadioButton2, key);
    EXPECT_TRUE(form->RadioButton2->isChecked()) << key.name;
    EXPECT_EQ(form->Memo1->Text(), "http://") << key.name;  // and URL's put it back
  }
}

TEST_F(AccessTest, AClickAnywhereInARadioButtonsBoxSelectsIt) {
  // The right-hand part of the 56 x 19 box, past the text "URL".
  QTest::mouseClick(form->RadioButton1, Qt::LeftButton, {}, QPoint(52, 10));
  EXPECT_TRUE(form->RadioButton1->isChecked());
  // Row 17 is near the bottom edge of the 19 pixel high box, below the middle row tried above.
  QTest::mouseClick(form->RadioButton2, Qt::LeftButton, {}, QPoint(52, 17));
  EXPECT_TRUE(form->RadioButton2->isChecked());
  // Clicking the selected one changes nothing and runs no handler.
  form->Memo1->SetText(u"");
  QTest::mouseClick(form->RadioButton2, Qt::LeftButton, {}, QPoint(52, 10));
  EXPECT_EQ(form->Memo1->Text(), "");
}

TEST_F(AccessTest, EnterInTheOutputPressesNothing) {
  const QString output = form->Memo2->Text();
  // The spy watches Encode alone. A press of Decode would show in the comparison of the output's
  // text.
  QSignalSpy encoded(form->btnEncode, &QAbstractButton::clicked);
  form->Memo2->setFocus();
  QTest::keyClick(form->Memo2, Qt::Key_Return);
  EXPECT_EQ(encoded.count(), 0);
  EXPECT_EQ(form->Memo2->Text(), output);
}

TEST_F(AccessTest, TextIsElevenPixelsInTheDesktopsFamily) {
  // Asked of Qt at run time, so the test holds on a desktop with any default font.
  const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  const QList<QWidget*> controls = {form->Memo1,     form->Memo2,        form->btnEncode,
                                    form->btnDecode, form->Button2,      form->Button3,
                                    form->GroupBox1, form->RadioButton1, form->RadioButton2};
  for (QWidget* control : controls) {
    // pixelSize() is -1 for a font whose size was set in points, so this also checks that the size
    // is given in pixels.
    EXPECT_EQ(control->font().pixelSize(), 11) << control->objectName().toStdString();
    EXPECT_EQ(control->font().family(), family) << control->objectName().toStdString();
  }
  EXPECT_EQ(form->Label1->font().pixelSize(), 28);
  EXPECT_EQ(form->Label2->font().pixelSize(), 12);
}

// What a screen reader should be told about one control.
struct Spoken {
  QWidget* control;
  QAccessible::Role role;
  QString name;
};

TEST_F(AccessTest, EveryControlHasANameAndARoleAScreenReaderSpeaks) {
  // Named even while the application name is empty, as it is once the
  // window shows, so that the message dialog's title stays empty.
  const QString name = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QString());
  QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(application->text(QAccessible::Name), "Corvuna");
  QCoreApplication::setApplicationName(name);

  // The window is announced by its caption, the text that the creation command sets.
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "Corvuna - Quenmark");

  // Built inside the test because the pointers belong to the form that SetUp makes anew for each
  // test.
  const Spoken spoken[] = {
      {form->Memo1, QAccessible::EditableText, "Text to encode or decode"},
      {form->Memo2, QAccessible::EditableText, "Result"},
      {form->btnEncode, QAccessible::Button, "Encode"},
      {form->btnDecode, QAccessible::Button, "Decode"},
      {form->Button2, QAccessible::Button, "Home"},
      {form->Button3, QAccessible::Button, "Email"},
      {form->GroupBox1, QAccessible::Grouping, "Type"},
      {form->RadioButton1, QAccessible::RadioButton, "String"},
      {form->RadioButton2, QAccessible::RadioButton, "URL"},
      {form->Image1, QAccessible::Graphic, "Quenmark"},
      {form->Panel1, QAccessible::Pane, "Header"},
      {form->Label1, QAccessible::StaticText, "Corvuna"},
      {form->Label2, QAccessible::StaticText, "by Tavrin"},
  };
  for (const Spoken& expected : spoken) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(expected.control);
    // Stops the test here, as the lines below would dereference a null interface.
    ASSERT_NE(control, nullptr);
    const std::string which = expected.control->objectName().toStdString();
    EXPECT_EQ(control->role(), expected.role) << which;
    EXPECT_EQ(control->text(QAccessible::Name), expected.name) << which;
  }
  // Both boxes have the role EditableText, so this state is what tells the result from the input.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(form->Memo2)->state().readOnly);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(form->Memo1)->state().readOnly);
  // The radio buttons sit within the "Type" group.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form->RadioButton1)->parent()->object(),
            form->GroupBox1);
}

// The message dialog is an alert named by its text, as a stock message
// box is, so that a screen reader speaks the message when it opens.
TEST_F(AccessTest, TheMessageDialogIsAnAlertNamedByItsText) {
  QString role_and_name;
  WhenModalDialogOpens([&role_and_name](QWidget& dialog) {
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&dialog);
    role_and_name = alert == nullptr
                        ? QString("none")
                        : QString::number(alert->role()) + " " + alert->text(QAccessible::Name);
    dialog.close();
  });
  ShowMessage(QStringLiteral("Something to say."));
  EXPECT_EQ(role_and_name, QString::number(QAccessible::AlertMessage) + " Something to say.");
}

// Whether image holds a pixel much lighter than the darkest one: text drawn
// light on a dark ground.
bool HasLightInk(const QImage& image) {
  // The extremes start reversed so that the first pixel replaces both. An image without pixels
  // keeps them and gives false.
  int darkest = 255;
  int lightest = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int lightness = QColor(image.pixel(x, y)).lightness();
      darkest = std::min(darkest, lightness);
      lightest = std::max(lightest, lightness);
    }
  }
  // Lightness runs from 0 to 255. With the dark palette below, the grounds are 43, 30 and 53 and
  // the text is 238, so both limits leave room for blended glyph edges. Dark text on a dark ground
  // fails the second half.
  return darkest < 80 && lightest > 170;
}

TEST_F(AccessTest, ADarkPaletteKeepsTextReadableAndTheLogoItsColours) {
  const QPoint tile_centre(28, 32);
  // Taken before the palette changes, as the reference for the last check. The point is (28 - 15,
  // 32 + 15) = (13, 47).
  const QColor logo_light = form->grab().toImage().pixelColor(tile_centre + QPoint(-15, 15));
  // The palette belongs to the whole application, so it is kept here and put back at the end for
  // the tests that follow. The checks in between are EXPECT, which carry on after a failure and so
  // reach that line.
  const QPalette light = QApplication::palette();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
  QApplication::setPalette(dark);
  TypeInput("readable");
  // Lets pending palette and repaint events arrive before the controls are drawn into images.
  QApplication::processEvents();
  for (QWidget* control : QList<QWidget*>{form->Label1, form->Label2, form->Memo1, form->btnEncode,
                                          form->RadioButton1, form->GroupBox1}) {
    EXPECT_TRUE(HasLightInk(control->grab().toImage())) << control->objectName().toStdString();
  }
  // The colour must match exactly, so a logo tinted by the palette at this point fails.
  EXPECT_EQ(form->grab().toImage().pixelColor(tile_centre + QPoint(-15, 15)), logo_light);
  QApplication::setPalette(light);
}

}  // namespace
}  // namespace corvuna
