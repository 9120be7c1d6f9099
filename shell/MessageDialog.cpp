#include "shell/MessageDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/Program.h"

namespace corvuna {

// The dialog belongs to the window it speaks for, so that the desktop keeps
// it above that window and gives the window back its focus when it closes.
TMessageDialog::TMessageDialog(const QString& text)
    : QDialog(QApplication::activeWindow(), Qt::Dialog | Qt::WindowTitleHint |
                                                Qt::WindowCloseButtonHint |
                                                Qt::MSWindowsFixedSizeDialogHint),
      text_(new QLabel(text)),
      text_area_(new QScrollArea(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
  setWindowTitle(QString());
  setFont(DefaultFont());
  setWindowModality(Qt::ApplicationModal);

  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_area_->setWidget(text_);
  text_area_->setFrameShape(QFrame::NoFrame);
  text_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_area_->viewport()->setAutoFillBackground(false);
  text_->setAutoFillBackground(false);

  // OK is both the default (Enter) and, through QDialog, what Escape does.
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_area_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  FitText();
}

QString TMessageDialog::Text() const { return text_->text(); }

void TMessageDialog::Execute() {
  CentreOnScreen();
  ok_->setFocus();
  exec();
}

// The text's width is that of its longest line, up to half the screen's;
// its height that of the lines it wraps to, up to what the screen leaves.
void TMessageDialog::FitText() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  text_->setWordWrap(false);
  const int natural = text_->sizeHint().width();
  text_->setWordWrap(true);
  const int width = std::min(natural, screen->geometry().width() / 2);
  const int height = text_->heightForWidth(width);
  text_->setFixedSize(width, height);

  // What the rest of the dialog and a title bar take of the screen's height.
  const QMargins margins = layout()->contentsMargins();
  const int rest = margins.top() + margins.bottom() + layout()->spacing() +
                   ok_->sizeHint().height() + 2 * style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const int room =
      std::max(screen->availableGeometry().height() - rest, text_->fontMetrics().height());
  if (text_->height() <= room) {
    text_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_area_->setFixedSize(text_->size());
  } else {
    text_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_area_->setFixedSize(width + text_area_->verticalScrollBar()->sizeHint().width(), room);
  }
}

// Qt would place the dialog by a guess at its frame, which is off when no
// window manager draws one; the dialog's own area is centred instead, and
// kept within the part of the screen that panels leave.
void TMessageDialog::CentreOnScreen() {
  adjustSize();
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect area({}, size());
  area.moveCenter(screen->geometry().center());
  const QRect available = screen->availableGeometry();
  area.moveTop(std::clamp(area.top(), available.top(),
                          std::max(available.top(), available.bottom() + 1 - area.height())));
  setGeometry(area);
}

void ShowMessage(const QString& text) {
  TMessageDialog dialog(text);
  dialog.Execute();
}

}  // namespace corvuna
