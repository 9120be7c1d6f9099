/*
 * Leaves painting to QLabel unless a vector source is set, a bitmap is present and the device
 * pixel ratio is above 1.
 */
#include "controls/TImage.h"

#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

namespace corvuna {

TImage::TImage(QWidget* parent) : QLabel(parent) {}

void TImage::paintEvent(QPaintEvent* event) {
  const QPixmap picture = pixmap();
  if (vector_picture_.isEmpty() || picture.isNull() || devicePixelRatioF() <= 1) {
    QLabel::paintEvent(event);
    return;
  }
  // The place QLabel gives the bitmap, in logical pixels.
  const QRect place = QStyle::alignedRect(layoutDirection(), alignment(),
                                          picture.deviceIndependentSize().toSize(), contentsRect());
  // The bitmap still decides size and position; the SVG is only scaled into its place.
  QSvgRenderer renderer(vector_picture_);
  QPainter painter(this);
  renderer.render(&painter, place);
}

}  // namespace corvuna
