#include "shell/MessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "shell/Program.h"

namespace corvuna {

namespace {

// Drawn as the window's own title bar on Wayland draws its close box: a
// cross of two strokes, in the text's colour, on a square as high as the bar.
constexpr int kTitleBarHeight = 28;
constexpr int kCrossSize = 10;

class CloseBox : public QAbstractButton {
 public:
  explicit CloseBox(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kTitleBarHeight, kTitleBarHeight);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Close"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
      painter.fillRect(rect(), palette().color(isDown() ? QPalette::Dark : QPalette::Midlight));
    }
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
    QRectF cross(0, 0, kCrossSize, kCrossSize);
    cross.moveCenter(QRectF(rect()).center());
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
  }
};

// A title bar with no title and one button, the close box. A drag anywhere
// else on it hands the move to the compositor, as a drawn frame's bar does;
// only a drag, so that a click, quick enough to be over before the
// compositor hears of the move, leaves the dialog where it is.
class TitleBar : public QWidget {
 public:
  explicit TitleBar(QDialog* dialog) : QWidget(dialog) {
    auto* close = new CloseBox(this);
    connect(close, &QAbstractButton::clicked, dialog, &QWidget::close);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(close);
    setFixedHeight(kTitleBarHeight);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) press_ = event->position().toPoint();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    QWindow* window = this->window()->windowHandle();
    if (!(event->buttons() & Qt::LeftButton) || window == nullptr) return;
    if ((event->position().toPoint() - press_).manhattanLength() >=
        QApplication::startDragDistance()) {
      window->startSystemMove();
    }
  }

 private:
  QPoint press_;
};

Qt::WindowFlags FrameFlags(DialogFrame frame) {
  if (frame == DialogFrame::kOwn) return Qt::Dialog | Qt::FramelessWindowHint;
  return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
         Qt::MSWindowsFixedSizeDialogHint;
}

}  // namespace

DialogFrame PlatformDialogFrame() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
             ? DialogFrame::kOwn
             : DialogFrame::kDesktop;
}

// The dialog belongs to the window it speaks for, so that the desktop keeps
// it above that window and gives the window back its focus when it closes.
TMessageDialog::TMessageDialog(const QString& text, DialogFrame frame)
    : QDialog(QApplication::activeWindow(), FrameFlags(frame)),
      frame_(frame),
      text_(new QLabel(text)),
      text_area_(new QScrollArea(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
  setWindowTitle(QString());
  setFont(DefaultFont());
  setWindowModality(Qt::ApplicationModal);

  // An own frame: a one-pixel border (painted) around the title bar and the
  // dialog's body.
  QWidget* body = this;
  if (frame_ == DialogFrame::kOwn) {
    auto* border = new QVBoxLayout(this);
    border->setContentsMargins(1, 1, 1, 1);
    border->setSpacing(0);
    border->setSizeConstraint(QLayout::SetFixedSize);
    border->addWidget(new TitleBar(this));
    body = new QWidget(this);
    border->addWidget(body);
  }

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
  auto* layout = new QVBoxLayout(body);
  layout->addWidget(text_area_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  content_ = layout;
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
  const QMargins margins = content_->contentsMargins();
  const int rest = margins.top() + margins.bottom() + content_->spacing() +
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

void TMessageDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (frame_ != DialogFrame::kOwn) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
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
