#include "shell/Accessibility.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFrame>

#include "shell/MessageDialog.h"
#include "shell/Program.h"
#include "shell/TForm.h"
#include "textbox/MemoAccessible.h"
#include "textbox/TMemo.h"

namespace corvuna {
namespace {

// The message dialog as a stock message box is told: an alert, named by
// its text, which a screen reader speaks when it appears.
class AlertDialog : public QAccessibleWidget {
 public:
  explicit AlertDialog(TMessageDialog* dialog)
      : QAccessibleWidget(dialog, QAccessible::AlertMessage), dialog_(dialog) {}
  QString text(QAccessible::Text text) const override {
    if (text == QAccessible::Name) return dialog_->Text();
    return QAccessibleWidget::text(text);
  }

 private:
  TMessageDialog* dialog_;
};

class NamedApplication : public QAccessibleApplication {
 public:
  QString text(QAccessible::Text text) const override {
    if (text == QAccessible::Name) return QString::fromLatin1(kProgramName);
    return QAccessibleApplication::text(text);
  }
};

// Qt asks with each class name of object, the most derived first.
QAccessibleInterface* Interface(const QString& class_name, QObject* object) {
  if (object == nullptr) return nullptr;
  if (object == QCoreApplication::instance()) return new NamedApplication;
  if (class_name == QLatin1String("corvuna::TMemo")) {
    return new MemoAccessible(static_cast<TMemo*>(object));
  }
  if (auto* dialog = qobject_cast<TMessageDialog*>(object)) return new AlertDialog(dialog);
  if (auto* form = qobject_cast<TForm*>(object); form != nullptr && form->isWindow()) {
    return new QAccessibleWidget(form, QAccessible::Window);  // named by its title
  }
  // A plain frame of the layout is a panel that holds controls, not a window.
  if (object->metaObject() == &QFrame::staticMetaObject) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(Interface);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace corvuna
