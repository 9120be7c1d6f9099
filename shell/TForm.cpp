#include "shell/TForm.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QMetaMethod>
#include <QRadioButton>
#include <QUiLoader>

#include "controls/TButton.h"
#include "controls/TImage.h"
#include "shell/Program.h"
#include "textbox/TMemo.h"

namespace corvuna {
namespace {

// Creates the layout's top widget as the window itself, and our own controls
// by their class names.
class LayoutLoader : public QUiLoader {
 public:
  explicit LayoutLoader(QWidget& form) : form_(form) {}

  QWidget* createWidget(const QString& class_name, QWidget* parent, const QString& name) override {
    if (parent == nullptr && !root_created_) {
      root_created_ = true;
      return &form_;
    }
    QWidget* control = nullptr;
    if (class_name == QLatin1String("TMemo")) {
      control = new TMemo(parent);
    } else if (class_name == QLatin1String("TButton")) {
      control = new TButton(parent);
    } else if (class_name == QLatin1String("TRadioButton")) {
      control = new TRadioButton(parent);
    } else if (class_name == QLatin1String("TImage")) {
      control = new TImage(parent);
    } else {
      return QUiLoader::createWidget(class_name, parent, name);
    }
    control->setObjectName(name);
    return control;
  }

 private:
  QWidget& form_;
  bool root_created_ = false;
};

// QUiLoader loads every Designer plugin it finds when it is constructed; the
// layout uses none, so it is made to find none.
class NoPluginPaths {
 public:
  NoPluginPaths() : saved_(QCoreApplication::libraryPaths()) {
    QCoreApplication::setLibraryPaths({});
  }
  ~NoPluginPaths() { QCoreApplication::setLibraryPaths(saved_); }
  NoPluginPaths(const NoPluginPaths&) = delete;
  NoPluginPaths& operator=(const NoPluginPaths&) = delete;

 private:
  QStringList saved_;
};

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Qt takes the Tab stop away from the radio buttons of a group that do not
// hold the focus, so that Tab visits one of them only; they still take clicks.
bool TakesTabFocus(const QWidget& control) {
  const Qt::FocusPolicy policy = control.focusPolicy();
  if (qobject_cast<const QRadioButton*>(&control) != nullptr) return (policy & Qt::ClickFocus) != 0;
  return (policy & Qt::TabFocus) == Qt::TabFocus;
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {}

QString TForm::LayoutName() const {
  const QString class_name = QString::fromLatin1(metaObject()->className());
  return class_name.mid(class_name.lastIndexOf(QLatin1Char(':')) + 1).toUpper();
}

void TForm::Create() {
  setFont(DefaultFont());
  LoadLayout();
  BindControls();
  BindEvents();
  if (on_create_ >= 0) {
    creating_ = true;
    Fire(on_create_, nullptr);
    creating_ = false;
  }
}

void TForm::LoadLayout() {
  const QString resource = QStringLiteral(":/") + LayoutName();
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception("Resource " + Utf8(LayoutName()) + " not found");
  }
  std::unique_ptr<LayoutLoader> loader;
  {
    NoPluginPaths no_plugins;
    loader = std::make_unique<LayoutLoader>(*this);
  }
  if (loader->load(&file) != this) {
    throw Exception("Layout " + Utf8(LayoutName()) +
                    " could not be loaded: " + Utf8(loader->errorString()));
  }
  // The stored place is not used: the window manager places new windows.
  setAttribute(Qt::WA_Moved, false);
}

void TForm::BindEvents() {
  QList<QObject*> objects = findChildren<QObject*>();
  objects.prepend(this);
  for (QObject* object : objects) {
    for (const QByteArray& event : object->dynamicPropertyNames()) {
      if (!event.startsWith("On")) continue;
      const QString name = object->property(event.constData()).toString();
      const int handler = HandlerIndex(*object, event.constData(), name);
      auto* button = qobject_cast<QAbstractButton*>(object);
      if (object == this && event == "OnCreate") {
        on_create_ = handler;
      } else if (button != nullptr && event == "OnClick") {
        connect(button, &QAbstractButton::clicked, this, [=, this] { Fire(handler, button); });
      } else if (button != nullptr && event == "OnChange") {
        connect(button, &QAbstractButton::toggled, this, [=, this] { Fire(handler, button); });
      } else {
        throw Exception("Layout " + Utf8(LayoutName()) + ": " + Utf8(object->objectName()) +
                        " has no event " + event.toStdString());
      }
    }
  }
}

int TForm::HandlerIndex(const QObject& control, const char* event, const QString& name) const {
  const QByteArray signature = QMetaObject::normalizedSignature(
      (name + QStringLiteral("(QObject*)")).toLatin1().constData());
  const int index = metaObject()->indexOfMethod(signature.constData());
  if (index < 0) {
    throw Exception("Layout " + Utf8(LayoutName()) + ": " + event + " of " +
                    Utf8(control.objectName()) + " names the handler " + Utf8(name) + ", which " +
                    metaObject()->className() + " does not have");
  }
  return index;
}

void TForm::Fire(int handler, QObject* sender) {
  metaObject()->method(handler).invoke(this, Qt::DirectConnection, Q_ARG(QObject*, sender));
  std::exception_ptr failure = std::exchange(failure_, nullptr);
  if (!failure) return;
  // A failure while the window is created fails its creation, as does one
  // with nowhere to be shown.
  if (creating_ || !failure_handler_) std::rethrow_exception(failure);
  failure_handler_(failure);
  FailureShown(failure);
}

std::string TForm::MissingControlMessage(const char* name) const {
  return "Layout " + Utf8(LayoutName()) + " has no control " + name;
}

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignControls();
}

// Tab and Shift+Tab follow the layout's tab order through every control that
// takes the focus, both radio buttons of a group included.
bool TForm::focusNextPrevChild(bool next) {
  QWidget* current = focusWidget();
  if (current == nullptr) return QWidget::focusNextPrevChild(next);
  for (QWidget* candidate = current;;) {
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    if (candidate == current) return false;
    if (TakesTabFocus(*candidate) && candidate->isVisibleTo(this) && candidate->isEnabled() &&
        isAncestorOf(candidate)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
}

// A control whose layout property Align is "alTop" spans the window's width.
void TForm::AlignControls() {
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control->property("Align").toString() == QLatin1String("alTop")) {
      control->setGeometry(0, 0, width(), control->height());
    }
  }
}

}  // namespace corvuna
