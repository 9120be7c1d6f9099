#include "shell/TApplication.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

#include "failure/Exception.h"
#include "platform/FontWarmUp.h"
#include "shell/Accessibility.h"
#include "shell/DisplayCheck.h"
#include "shell/MessageDialog.h"
#include "shell/Program.h"
#include "shell/TForm.h"

namespace corvuna {
namespace {

// The command line Qt is given, for as long as the application lives. Qt
// names the application after argv[0] and puts that name in every window
// title left empty, so it is given no name: the message dialog's title stays
// empty. On X11 the windows' class is named through -name and Run instead.
int qt_argc = 3;
char qt_program_name[] = "";
char qt_name_option[] = "-name";
char qt_instance_name[] = "corvuna";
char* qt_argv[] = {qt_program_name, qt_name_option, qt_instance_name, nullptr};

// The executable's icon, every size of it: the images of the resource MAINICON.
QIcon MainIcon() {
  QIcon icon;
  const QDir images(QStringLiteral(":/MAINICON"));
  for (const QString& image : images.entryList(QDir::Files)) icon.addFile(images.filePath(image));
  return icon;
}

}  // namespace

TApplication* Application = nullptr;

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
  main_form_.reset();
  qt_.reset();
  Application = nullptr;
}

void TApplication::Initialize() {
  const FontWarmUp fonts;
  {
    const DisplayCheck display_check;
    qt_ = std::make_unique<QApplication>(qt_argc, qt_argv);
  }
  // Nor is the display name added to any title.
  QGuiApplication::setApplicationDisplayName(QString());
  // X11 takes the windows' class from the name when the first window
  // appears; Run empties the name again once the main window is shown.
  QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
  QCoreApplication::setApplicationVersion(QStringLiteral(CORVUNA_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral(CORVUNA_APP_ID));
  QApplication::setWindowIcon(MainIcon());
  InstallAccessibility();
}

int TApplication::Run() {
  try {
    main_form_ = create_main_form_();
  } catch (const std::exception& failure) {
    ShowStartupFailure(failure);
    return 1;
  }
  main_form_->show();
  QCoreApplication::setApplicationName(QString());
  return QApplication::exec();
}

void TApplication::Terminate() { QCoreApplication::quit(); }

void TApplication::HandleException(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& known) {
    ShowException(known);
  } catch (...) {
    ShowException(Exception("Unknown failure"));
  }
}

void TApplication::ShowException(const std::exception& failure) {
  ShowMessage(QString::fromStdString(ErrorDisplayText(ExceptionMessage(failure))));
}

void ShowStartupFailure(const std::exception& failure) {
  const QString text = QString::fromStdString(ClassName(failure)) + QStringLiteral(": ") +
                       QString::fromStdString(ExceptionMessage(failure));
  QMessageBox::critical(nullptr, QStringLiteral("Application Error"), text);
}

}  // namespace corvuna
