#pragma once
// Helpers of the GUI tests: acting on a modal dialog once it is open, and
// keeping screenshots as test artifacts.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "TestSupport.h"

namespace quelvo::test {

// Runs act on the next modal widget of type T (and object name, when given)
// as soon as it is the active modal widget. The caller then opens it (exec).
template <typename T = QWidget>
void AlAbrirModal(std::function<void(T*)> act, const QString& objectName = QString()) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act, objectName]() {
    T* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!w || !w->isVisible() || (!objectName.isEmpty() && w->objectName() != objectName)) return;
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

// Types text into a widget one character at a time, as key presses that
// carry the character (any letter, "ñ" and accents included).
inline void Teclear(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// Saves a grab of the widget under a temporary folder and copies it into
// $QUELVO_ARTIFACTS/screen/ when that is set; returns the picture.
inline QImage GuardarCaptura(QWidget* widget, const QString& fileName) {
  QApplication::processEvents();
  const QImage image = widget->grab().toImage();
  const QString path = QDir(NewTempDir(QStringLiteral("capturas"))).filePath(fileName);
  image.save(path);
  const QString dir = qEnvironmentVariable("QUELVO_ARTIFACTS");
  if (!dir.isEmpty()) {
    const QString target = QDir(dir).filePath(QStringLiteral("screen/") + fileName);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    QFile::copy(path, target);
  }
  return image;
}

}  // namespace quelvo::test
