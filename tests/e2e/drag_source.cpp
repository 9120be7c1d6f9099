// Another program's window to drag from, for the end-to-end test: pressing
// and moving the mouse in it drags the text or the file it was given.
//   drag_source --text TEXT | --file PATH
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

class DragSource : public QWidget {
 public:
  DragSource(bool file, QString value) : file_(file), value_(std::move(value)) {
    setWindowTitle(QStringLiteral("drag source"));
    resize(160, 100);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { pressed_ = event->position().toPoint(); }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressed_).manhattanLength() <
            QApplication::startDragDistance()) {
      return;
    }
    auto* dragged = new QMimeData;
    if (file_) {
      dragged->setUrls({QUrl::fromLocalFile(value_)});
    } else {
      dragged->setText(value_);
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(dragged);
    const Qt::DropAction done = drag->exec(Qt::CopyAction);
    std::printf("dropped: %d\n", done == Qt::CopyAction ? 1 : 0);
    std::fflush(stdout);
  }

 private:
  bool file_;
  QString value_;
  QPoint pressed_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3 || (std::strcmp(argv[1], "--text") != 0 && std::strcmp(argv[1], "--file") != 0)) {
    std::fputs("usage: drag_source --text TEXT | --file PATH\n", stderr);
    return 2;
  }
  DragSource source(std::strcmp(argv[1], "--file") == 0, QString::fromLocal8Bit(argv[2]));
  source.show();
  return QApplication::exec();
}
