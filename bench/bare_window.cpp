// The bound for the start-up benchmark: a Qt window of the same title and
// size as ours, with nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Form1"));
  window.resize(440, 197);
  window.show();
  return QApplication::exec();
}
