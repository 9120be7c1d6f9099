/*
 * Presses the window's two header buttons by mouse and keyboard and checks the URLs they hand to
 * QDesktopServices. InterceptedLinksTest routes the web and mail schemes to its recorder, so a
 * press starts no program and the tests read the list of opened URLs instead. LinksTest alone
 * leaves the schemes to the desktop. Both fixtures fill the two memos beforehand, and the tests
 * end by checking that neither the window nor its texts changed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "WindowTest.h"
#include "commands/Links.h"

namespace corvuna {

// Stands in for the desktop's URL opener.
class LinkRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;

 public slots:
  // Has to be a slot: QDesktopServices calls it by the name given as a string, through the
  // meta-object.
  void Open(const QUrl& url) { opened << url; }
};

namespace {

class LinksTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    form->Memo1->SetText("typed");
    form->Memo2->SetText("output");
  }

  void ExpectWindowUntouched() {
    EXPECT_EQ(form->Memo1->Text(), "typed");
    EXPECT_EQ(form->Memo2->Text(), "output");
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A message box that is not modal would pass the check above but still raise this count.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 1);
  }
};

class InterceptedLinksTest : public LinksTest {
 protected:
  void SetUp() override {
    LinksTest::SetUp();
    for (const char* scheme : {"http", "https", "mailto"}) {
      QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
    }
  }
  void TearDown() override {
    // Handlers hold for the whole process, so a later test would otherwise still have its links
    // caught.
    for (const char* scheme : {"http", "https", "mailto"}) {
      QDesktopServices::unsetUrlHandler(scheme);
    }
  }

  LinkRecorder recorder;
};

TEST_F(InterceptedLinksTest, HomeHandsOverTheHomePageOnEachPress) {
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  ASSERT_EQ(recorder.opened.size(), 1);
  EXPECT_EQ(recorder.opened[0].toString(), "http://www.example.com/");
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  EXPECT_EQ(recorder.opened.size(), 2);
  ExpectWindowUntouched();
}

TEST_F(InterceptedLinksTest, EmailHandsOverTheMailtoLink) {
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  ASSERT_EQ(recorder.opened.size(), 1);
  EXPECT_EQ(recorder.opened[0].toString(), "mailto:feedback@example.com?Subject=Corvuna");
  EXPECT_EQ(recorder.opened[0].toString(),
            QString::fromUtf16(kFeedbackLink.data(), qsizetype(kFeedbackLink.size())));
  ExpectWindowUntouched();
}

TEST_F(InterceptedLinksTest, EnterAndSpacePressTheFocusedHeaderButtons) {
  for (QAbstractButton* button : {form->Button2, form->Button3}) {
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
          std::pair{Qt::Key_Space, Qt::KeyboardModifiers()}}) {
      button->setFocus();
      QTest::keyPress(button, key, modifiers);
      EXPECT_TRUE(button->isDown());  // the pressed look, until the key comes up
      QTest::keyRelease(button, key, modifiers);
    }
  }
  // Two buttons times three keys: entries 0 to 2 come from Button2, 3 to 5 from Button3.
  ASSERT_EQ(recorder.opened.size(), 6);
  EXPECT_EQ(recorder.opened[0].toString(), "http://www.example.com/");
  EXPECT_EQ(recorder.opened[5].toString(), "mailto:feedback@example.com?Subject=Corvuna");
  ExpectWindowUntouched();
}

TEST_F(LinksTest, WithoutAnOpenerNothingHappens) {
  // Where Qt opens links through a program found on PATH, an empty directory leaves it none to
  // start.
  QTemporaryDir empty;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", empty.path().toLocal8Bit());
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  qputenv("PATH", path);
  // Lets a window that was queued by the presses appear before the check counts windows.
  QApplication::processEvents();
  ExpectWindowUntouched();
}

}  // namespace
}  // namespace corvuna

#include "links_test.moc"
