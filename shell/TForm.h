// A window whose layout is data: a Qt Designer file stored as the Qt resource
// named after the window's class ("TForm1" loads ":/TFORM1"). The layout names
// each event's handler (dynamic properties OnCreate, OnClick, OnChange); the
// names are bound to the window's slots of the form Name(QObject* Sender).
#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <utility>

#include "failure/Exception.h"

namespace corvuna {

// What shows a failure that a handler let through.
using FailureHandler = std::function<void(std::exception_ptr failure)>;

class TForm : public QWidget {
  Q_OBJECT
 public:
  // Where the failures of the window's handlers go once Qt has returned.
  void SetFailureHandler(FailureHandler handler) { failure_handler_ = std::move(handler); }

  // Loads the layout into this window, binds its events, then runs its
  // OnCreate handler. Throws Exception when the layout cannot be loaded or
  // bound, and passes on whatever OnCreate throws.
  void Create();

 protected:
  explicit TForm(QWidget* parent = nullptr);

  // A handler's body runs through this, so that no failure unwinds through
  // Qt: it is held and handed on once Qt has returned.
  template <typename Body>
  void Guard(Body&& body) noexcept {
    try {
      std::forward<Body>(body)();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  // The control of the layout named name; throws Exception when there is none.
  template <typename Control>
  Control* FindControl(const char* name) {
    if (auto* control = findChild<Control*>(QString::fromLatin1(name))) return control;
    throw Exception(MissingControlMessage(name));
  }

  // Called after the layout is loaded and before events are bound.
  virtual void BindControls() = 0;
  // Called once a failure that a handler let through has been shown.
  virtual void FailureShown(const std::exception_ptr& failure) { static_cast<void>(failure); }

  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void LoadLayout();
  void BindEvents();
  int HandlerIndex(const QObject& control, const char* event, const QString& name) const;
  void Fire(int handler, QObject* sender);
  void AlignControls();
  std::string MissingControlMessage(const char* name) const;
  QString LayoutName() const;

  std::exception_ptr failure_;
  FailureHandler failure_handler_;
  bool creating_ = false;
  int on_create_ = -1;
};

}  // namespace corvuna
