// The application object: starts Qt, creates the main window, runs the event
// loop, and shows every failure that no command handles itself.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QApplication;

namespace corvuna {

class TForm;

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Starts Qt. The command line is not passed on: the program takes no
  // arguments, and Qt would act on some (-style, -platform, -reverse...).
  void Initialize();

  // Records the main window to create when Run starts; reference is set to
  // the window before its layout loads, and emptied again if creation fails.
  template <typename Form>
  void CreateForm(Form*& reference) {
    create_main_form_ = [this, &reference]() -> std::unique_ptr<TForm> {
      auto form = std::make_unique<Form>();
      reference = form.get();
      form->SetFailureHandler([this](std::exception_ptr failure) { HandleException(failure); });
      try {
        form->Create();
      } catch (...) {
        reference = nullptr;
        throw;
      }
      return form;
    };
  }

  // Creates and shows the main window and runs the event loop until the
  // window is closed. Returns the process's exit code: 0, or 1 when the
  // window could not be created (the failure is shown first).
  int Run();
  void Terminate();

  TForm* MainForm() const { return main_form_.get(); }

  void HandleException(std::exception_ptr failure);
  void ShowException(const std::exception& failure);

 private:
  std::unique_ptr<QApplication> qt_;
  std::function<std::unique_ptr<TForm>()> create_main_form_;
  std::unique_ptr<TForm> main_form_;
};

// The one application object, as long as it exists.
extern TApplication* Application;

// Shows a failure that kept the program from starting, in the box titled
// "Application Error", naming the failure's class and message.
void ShowStartupFailure(const std::exception& failure);

}  // namespace corvuna
