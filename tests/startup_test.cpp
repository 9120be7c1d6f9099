/*
 * Checks that a main window which cannot be built ends the start-up with an error box and exit
 * code 1. One template runs the application for whichever form it is given, while a handler armed
 * beforehand reads the modal box and closes it; the box's contents then go back to the test, which
 * compares the message. The handler must be armed before the form is asked for, because an open
 * modal box would otherwise hold up the run.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <stdexcept>

#include "ModalDialog.h"
#include "shell/TApplication.h"
#include "shell/TForm.h"
#include "ui/Unit1.h"

namespace corvuna {

// Windows whose layouts (tests/layouts) are broken in one way each.
class TUnknownHandlerForm : public TForm {
  Q_OBJECT
 protected:
  void BindControls() override {}
};

class TGarbledForm : public TForm {
  Q_OBJECT
 protected:
  void BindControls() override {}
};

class TFailingCreateForm : public TForm {
  Q_OBJECT
 public slots:
  void FormCreate(QObject*) {
    // The throw happens inside Guard, and the last test expects its type and text in the error
    // box.
    Guard([] { throw std::runtime_error("Creation failed"); });
  }

 protected:
  void BindControls() override {}
};

// Keeps the BindControls it inherits from TForm1, where the other forms replace theirs with an
// empty one, so binding runs and misses Memo2.
class TMissingMemoForm : public TForm1 {
  Q_OBJECT
};

class TNoLayoutForm : public TForm {
  Q_OBJECT
 protected:
  void BindControls() override {}
};

namespace {

struct SeenBox {
  QString title;
  QString text;
  bool critical = false;
};

// Runs the application with Form as its main window, expecting start-up to fail.
template <typename Form>
SeenBox RunExpectingStartupFailure() {
  SeenBox seen;
  WhenModalDialogOpens([&seen](QWidget& dialog) {
    // A cast to a reference throws std::bad_cast if the dialog is no message box.
    auto& box = dynamic_cast<QMessageBox&>(dialog);
    seen = {box.windowTitle(), box.text(), box.icon() == QMessageBox::Critical};
    box.accept();
  });
  Form* reference = nullptr;
  Application->CreateForm(reference);
  EXPECT_EQ(Application->Run(), 1);
  EXPECT_EQ(reference, nullptr);
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_TRUE(seen.critical);
  EXPECT_EQ(seen.title, "Application Error");
  return seen;
}

TEST(Startup, UnknownHandlerNameFailsTheStart) {
  EXPECT_EQ(RunExpectingStartupFailure<TUnknownHandlerForm>().text,
            "corvuna::Exception: Layout TUNKNOWNHANDLERFORM: OnClick of Button1 names the handler "
            "NoSuchClick, which corvuna::TUnknownHandlerForm does not have");
}

TEST(Startup, GarbledLayoutFailsTheStart) {
  EXPECT_TRUE(RunExpectingStartupFailure<TGarbledForm>().text.startsWith(
      "corvuna::Exception: Layout TGARBLEDFORM could not be loaded"));
}

TEST(Startup, MissingLayoutFailsTheStart) {
  EXPECT_EQ(RunExpectingStartupFailure<TNoLayoutForm>().text,
            "corvuna::Exception: Resource TNOLAYOUTFORM not found");
}

TEST(Startup, MissingControlFailsTheStart) {
  EXPECT_EQ(RunExpectingStartupFailure<TMissingMemoForm>().text,
            "corvuna::Exception: Layout TMISSINGMEMOFORM has no control Memo2");
}

TEST(Startup, FailureInOnCreateFailsTheStart) {
  EXPECT_EQ(RunExpectingStartupFailure<TFailingCreateForm>().text,
            "std::runtime_error: Creation failed");
}

}  // namespace
}  // namespace corvuna

#include "startup_test.moc"
