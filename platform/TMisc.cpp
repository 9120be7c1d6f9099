#include "platform/TMisc.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/QtText.h"

namespace corvuna {

// Starts the desktop's URL opener (xdg-open on Linux) detached from the window.
void TMisc::Open(std::u16string_view sCommand) {
  QDesktopServices::openUrl(QUrl(ToQString(sCommand)));
}

}  // namespace corvuna
