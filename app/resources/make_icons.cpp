// Renders the one drawing of the icon to every image the program and the
// desktop need:
//   make_icons DRAWING.svg OUTDIR [LOGO_SIZE...]
// writes OUTDIR/corvuna.ico (the Windows icon: 48, 32, 24, 16 pixels at 256
// colours, then 128, 48, 32, 24, 16 pixels with alpha, all as bitmaps),
// OUTDIR/N.png for N in 16, 24, 32, 48, 128, and the Windows window's logo
// as OUTDIR/logo-N.bmp for each LOGO_SIZE N in pixels (32-bit, alpha
// premultiplied, as AlphaBlend draws it).
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

QImage Render(QSvgRenderer& drawing, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  drawing.render(&painter);
  return image;
}

// Rows of a bitmap are stored bottom-up, each padded to four bytes.
int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// The 1-bit mask that hides the transparent pixels (set = transparent).
QByteArray AndMask(const QImage& image) {
  const int stride = Stride(image.width(), 1);
  QByteArray mask(stride * image.height(), '\0');
  for (int y = 0; y < image.height(); ++y) {
    char* row = mask.data() + (image.height() - 1 - y) * stride;
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) < 128) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    }
  }
  return mask;
}

// One icon image: a BITMAPINFOHEADER of twice the height (image and mask),
// the palette for 8 bits, the pixels, then the mask.
QByteArray IconImage(const QImage& argb, int bits) {
  const int size = argb.width();
  QByteArray pixels;
  QList<QRgb> palette;
  if (bits == 8) {
    // Opaque colours only: transparency is the mask's.
    QImage opaque(argb.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, argb);
    const QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    palette = indexed.colorTable();
    palette.resize(256, qRgb(0, 0, 0));
    const int stride = Stride(size, 8);
    pixels.fill('\0', stride * size);
    for (int y = 0; y < size; ++y) {
      std::copy_n(indexed.constScanLine(y), size, pixels.data() + (size - 1 - y) * stride);
    }
  } else {
    for (int y = size - 1; y >= 0; --y) {
      for (int x = 0; x < size; ++x) {
        const QRgb p = argb.pixel(x, y);
        pixels.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        pixels.append(char(qAlpha(p)));
      }
    }
  }
  const QByteArray mask = AndMask(argb);

  QByteArray image;
  QDataStream out(&image, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out << quint32(40) << qint32(size) << qint32(2 * size) << quint16(1) << quint16(bits)
      << quint32(0) << quint32(pixels.size() + mask.size()) << qint32(0) << qint32(0)
      << quint32(bits == 8 ? 256 : 0) << quint32(0);
  for (const QRgb colour : palette) {
    out << quint8(qBlue(colour)) << quint8(qGreen(colour)) << quint8(qRed(colour)) << quint8(0);
  }
  out.writeRawData(pixels.constData(), int(pixels.size()));
  out.writeRawData(mask.constData(), int(mask.size()));
  return image;
}

bool WriteBmp(const QImage& argb, const QString& path) {
  const QImage image = argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int size = image.width();
  const quint32 pixels = quint32(4 * size * size);
  QByteArray bitmap;
  QDataStream out(&bitmap, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out << quint16(0x4D42) << quint32(14 + 40 + pixels) << quint32(0) << quint32(14 + 40);
  out << quint32(40) << qint32(size) << qint32(size) << quint16(1) << quint16(32) << quint32(0)
      << pixels << qint32(0) << qint32(0) << quint32(0) << quint32(0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const QRgb p = image.pixel(x, y);
      out << quint8(qBlue(p)) << quint8(qGreen(p)) << quint8(qRed(p)) << quint8(qAlpha(p));
    }
  }
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bitmap) == bitmap.size();
}

bool WriteIco(QSvgRenderer& drawing, const QString& path) {
  const std::vector<std::pair<int, int>> entries = {
      {48, 8}, {32, 8}, {24, 8}, {16, 8}, {128, 32}, {48, 32}, {32, 32}, {24, 32}, {16, 32}};
  QByteArray directory;
  QByteArray images;
  QDataStream dir(&directory, QIODevice::WriteOnly);
  dir.setByteOrder(QDataStream::LittleEndian);
  dir << quint16(0) << quint16(1) << quint16(entries.size());
  quint32 offset = quint32(6 + 16 * entries.size());
  for (const auto& [size, bits] : entries) {
    const QByteArray image = IconImage(Render(drawing, size), bits);
    dir << quint8(size) << quint8(size) << quint8(0) << quint8(0) << quint16(1) << quint16(bits)
        << quint32(image.size()) << offset;
    offset += quint32(image.size());
    images += image;
  }
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(directory + images) == offset;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons DRAWING.svg OUTDIR [LOGO_SIZE...]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
  if (!drawing.isValid()) {
    std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  for (const int size : {16, 24, 32, 48, 128}) {
    if (!Render(drawing, size).save(QStringLiteral("%1/%2.png").arg(out).arg(size))) return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = QByteArray(argv[i]).toInt();
    if (size <= 0) return 2;
    if (!WriteBmp(Render(drawing, size), QStringLiteral("%1/logo-%2.bmp").arg(out).arg(size))) {
      return 1;
    }
  }
  return WriteIco(drawing, out + QStringLiteral("/corvuna.ico")) ? 0 : 1;
}
