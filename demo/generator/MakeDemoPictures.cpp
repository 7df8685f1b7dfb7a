// Draws the demo pictures (company logos, signatures, watermark, header,
// footer, employee photographs) into demo/pictures/. Not part of the build:
// the pictures are committed; run it again only to change them.
//
//   g++ -std=c++20 -fPIC MakeDemoPictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make-pictures ../pictures
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>

namespace {

QString gOut;

void Save(const QImage& img, const QString& name, int quality = -1) {
  if (!img.save(gOut + "/" + name, nullptr, quality)) qFatal("cannot write %s", qPrintable(name));
}

QImage Logo(const QColor& main, const QColor& accent, const QString& initials, const QString& line1,
            const QString& line2) {
  QImage img(600, 200, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(main);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(20, 20, 160, 160));
  p.setBrush(accent);
  QPainterPath leaf;
  leaf.moveTo(100, 40);
  leaf.cubicTo(160, 70, 150, 140, 100, 160);
  leaf.cubicTo(50, 140, 40, 70, 100, 40);
  p.drawPath(leaf);
  p.setPen(Qt::white);
  QFont f("DejaVu Sans", 40, QFont::Bold);
  p.setFont(f);
  p.drawText(QRectF(20, 20, 160, 160), Qt::AlignCenter, initials);
  p.setPen(main.darker(130));
  p.setFont(QFont("DejaVu Sans", 30, QFont::Bold));
  p.drawText(QRectF(200, 40, 390, 60), Qt::AlignLeft | Qt::AlignVCenter, line1);
  p.setPen(accent.darker(120));
  p.setFont(QFont("DejaVu Sans", 14));
  p.drawText(QRectF(200, 105, 390, 50), Qt::AlignLeft | Qt::AlignVCenter, line2);
  return img;
}

QImage Signature(const QString& name, const QString& role, quint32 seed) {
  QImage img(500, 180, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRandomGenerator rnd(seed);
  // A slanted cursive line: loops whose height and width wander, then a flourish.
  QPainterPath stroke;
  const double phase = rnd.bounded(100) / 30.0;
  bool first = true;
  for (double t = 0; t <= 1.0; t += 0.002) {
    const double x = 50 + 380 * t + 14 * std::cos(t * 70 + phase);
    const double amp = 18 + 16 * std::sin(t * 9 + phase);
    const double y = 92 - amp * std::sin(t * 70 + phase) - 10 * std::sin(t * 3.1);
    if (first) stroke.moveTo(x, y), first = false;
    else stroke.lineTo(x, y);
  }
  stroke.cubicTo(470, 70, 300, 130, 60, 118);
  p.setPen(QPen(QColor(20, 30, 110), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(stroke);
  p.setPen(QPen(Qt::black, 1.5));
  p.drawLine(30, 135, 470, 135);
  p.setFont(QFont("DejaVu Sans", 13, QFont::Bold));
  p.drawText(QRectF(30, 138, 440, 22), Qt::AlignCenter, name);
  p.setFont(QFont("DejaVu Sans", 11));
  p.drawText(QRectF(30, 158, 440, 20), Qt::AlignCenter, role);
  return img;
}

QImage Watermark(const QString& text) {
  QImage img(1000, 1300, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(500, 650);
  p.rotate(-40);
  p.setPen(QColor(225, 225, 225));
  p.setFont(QFont("DejaVu Sans", 90, QFont::Bold));
  p.drawText(QRectF(-700, -120, 1400, 240), Qt::AlignCenter, text);
  return img;
}

QImage Band(const QColor& main, const QColor& accent, const QString& left, const QString& right, bool header) {
  QImage img(2000, 180, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const int y = header ? 130 : 20;
  p.fillRect(QRect(0, y, 2000, 14), main);
  p.fillRect(QRect(0, header ? y + 18 : y - 12, 1300, 6), accent);
  p.setPen(main.darker(140));
  p.setFont(QFont("DejaVu Sans", 34, QFont::Bold));
  p.drawText(QRect(40, header ? 20 : 50, 1400, 100), Qt::AlignLeft | Qt::AlignVCenter, left);
  p.setFont(QFont("DejaVu Sans", 24));
  p.drawText(QRect(1000, header ? 20 : 50, 960, 100), Qt::AlignRight | Qt::AlignVCenter, right);
  return img;
}

QImage Photo(const QColor& background, const QColor& shirt, const QColor& skin, const QColor& hair, bool longHair) {
  QImage img(240, 300, QImage::Format_RGB32);
  img.fill(background);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (longHair) {
    p.setBrush(hair);
    p.drawRoundedRect(QRectF(62, 60, 116, 150), 50, 50);
  }
  p.setBrush(shirt);
  p.drawEllipse(QRectF(30, 210, 180, 180));
  p.setBrush(skin);
  p.drawRect(QRectF(102, 170, 36, 50));
  p.drawEllipse(QRectF(75, 70, 90, 115));
  p.setBrush(hair);
  QPainterPath top;
  top.moveTo(72, 118);
  top.cubicTo(70, 50, 170, 50, 168, 118);
  top.cubicTo(150, 90, 90, 90, 72, 118);
  p.drawPath(top);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  gOut = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  const QColor coffee(92, 58, 33), green(46, 125, 50), blue(21, 67, 140), orange(230, 126, 34);
  Save(Logo(coffee, green, "CA", "Café Andino", "Industrias Andinas del Café S.A.S."), "logo_cafe_andino.png");
  Save(Logo(blue, orange, "TL", "Transportes del Llano", "Transporte de carga y pasajeros C.A."), "logo_transllano.png");
  Save(Logo(QColor(120, 40, 30), QColor(200, 150, 60), "TM", "La Montaña", "Tostadora La Montaña S.A.S."), "logo_tostadora.png");
  Save(Signature("Martha Lucía Restrepo Gómez", "Representante Legal", 7), "firma_representante_andino.png");
  Save(Signature("Jorge Iván Cardona Ruiz", "Director de Gestión Humana", 11), "firma_gestion_humana_andino.jpg");
  Save(Signature("Luis Alberto Briceño Pérez", "Presidente", 23), "firma_presidente_transllano.png");
  Save(Signature("Carmen Elena Rondón Silva", "Gerente de Recursos Humanos", 31), "firma_rrhh_transllano.jpg");
  Save(Watermark("CAFÉ ANDINO"), "marca_agua_andino.jpg", 85);
  Save(Watermark("TRANSLLANO"), "marca_agua_transllano.jpg", 85);
  Save(Band(coffee, green, "Industrias Andinas del Café S.A.S.", "NIT 900.123.456-7", true), "encabezado_andino.png");
  Save(Band(coffee, green, "Carrera 7 No. 71-21 Piso 12, Bogotá D.C.", "PBX (601) 345 6789 · www.cafeandino.com.co", false),
       "pie_pagina_andino.png");
  Save(Band(blue, orange, "Transportes del Llano C.A.", "RIF J-30123456-7", true), "encabezado_transllano.png");
  Save(Band(blue, orange, "Av. Francisco de Miranda, Torre Europa, Caracas", "(0212) 263 4455", false),
       "pie_pagina_transllano.png");
  Save(Photo(QColor(200, 215, 230), QColor(40, 60, 90), QColor(224, 172, 130), QColor(40, 25, 15), false), "foto_01.jpg");
  Save(Photo(QColor(230, 220, 200), QColor(150, 30, 60), QColor(198, 140, 100), QColor(30, 20, 10), true), "foto_02.jpg");
  Save(Photo(QColor(210, 230, 210), QColor(30, 90, 60), QColor(141, 85, 36), QColor(15, 10, 5), false), "foto_03.jpg");
  Save(Photo(QColor(235, 215, 225), QColor(60, 60, 140), QColor(234, 192, 160), QColor(120, 70, 30), true), "foto_04.jpg");
  return 0;
}
