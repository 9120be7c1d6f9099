#include "shell/MessageDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/Program.h"

namespace corvuna {

TMessageDialog::TMessageDialog(const QString& text)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      text_(new QLabel(text, this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
  setWindowTitle(QString());
  setFont(DefaultFont());
  setWindowModality(Qt::ApplicationModal);

  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    text_->setMaximumWidth(screen->geometry().width() / 2);
  }

  // OK is both the default (Enter) and, through QDialog, what Escape does.
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TMessageDialog::Execute() {
  CentreOnScreen();
  ok_->setFocus();
  exec();
}

// Qt would place the dialog by a guess at its frame, which is off when no
// window manager draws one; the dialog's own area is centred instead.
void TMessageDialog::CentreOnScreen() {
  adjustSize();
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect area({}, size());
  area.moveCenter(screen->geometry().center());
  setGeometry(area);
}

void ShowMessage(const QString& text) {
  TMessageDialog dialog(text);
  dialog.Execute();
}

}  // namespace corvuna
