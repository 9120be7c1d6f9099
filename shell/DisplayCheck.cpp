#include "shell/DisplayCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace corvuna {
namespace {

struct HeldMessage {
  QtMsgType type;
  QByteArray file;
  int line;
  QByteArray function;
  QByteArray category;
  QString text;
};

QList<HeldMessage> held;
QtMessageHandler qt_handler = nullptr;
bool display_refused = false;

// What Qt's X11 and Wayland platforms report when they cannot reach a display.
bool TellsOfNoDisplay(const QString& text) {
  return text.contains(QLatin1String("could not connect to display")) ||
         text.contains(QLatin1String("Failed to create wl_display"));
}

bool NoDisplayNamed() {
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void Replay(const HeldMessage& message) {
  const QMessageLogContext context(message.file.constData(), message.line,
                                   message.function.constData(), message.category.constData());
  qt_handler(message.type, context, message.text);
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && (display_refused || NoDisplayNamed())) {
    std::fputs(kNoDisplayMessage, stderr);
    std::fflush(stderr);
    // Nothing has started that needs an orderly end, and Qt is half made.
    std::_Exit(1);
  }
  display_refused = display_refused || TellsOfNoDisplay(text);
  held.append({type, context.file, context.line, context.function, context.category, text});
  if (type == QtFatalMsg) {
    // Another failure: Qt tells it, with what led up to it.
    for (const HeldMessage& message : std::exchange(held, {})) Replay(message);
  }
}

}  // namespace

DisplayCheck::DisplayCheck() { qt_handler = qInstallMessageHandler(Hold); }

DisplayCheck::~DisplayCheck() {
  qInstallMessageHandler(qt_handler);
  for (const HeldMessage& message : std::exchange(held, {})) Replay(message);
}

}  // namespace corvuna
