// The layout's picture: a bitmap drawn at its own size, centred in the box,
// and, on a scaled screen, its vector source drawn in the same place instead,
// so that it stays sharp rather than being a bitmap scaled up.
#pragma once

#include <QLabel>
#include <QString>

namespace corvuna {

class TImage : public QLabel {
  Q_OBJECT
  // A Qt resource holding the picture as SVG.
  Q_PROPERTY(QString VectorPicture READ VectorPicture WRITE SetVectorPicture)

 public:
  explicit TImage(QWidget* parent = nullptr);

  QString VectorPicture() const { return vector_picture_; }
  void SetVectorPicture(const QString& resource) { vector_picture_ = resource; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString vector_picture_;
};

}  // namespace corvuna
