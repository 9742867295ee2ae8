/*
 * Builds the failure messages as plain text and shows them through one shared modal box, so a
 * caller continues once the user has closed it.
 */
#include "TFailureBox.h"

#include <QMessageBox>

void TFailureBox::Warn(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TFailureBox::ImageNotWritten(QWidget* parent, const QString& path) {
  Warn(parent, QStringLiteral("Velmor"),
       QString::fromUtf8("L'image n'a pas pu être écrite :") + '\n' + path);
}

QString TFailureBox::FilesNotWrittenText(const QStringList& paths) {
  QString text = QString::fromUtf8("%1 fichier(s) n'ont pas pu être écrits :").arg(paths.size());
  for (int i = 0; i < paths.size() && i < MaxListed; i++) text += '\n' + paths[i];
  // With 21 paths the heading says 21, the loop stops after the twentieth and the ellipsis stands
  // for the last; with exactly 20 no ellipsis is added.
  if (paths.size() > MaxListed) text += QString::fromUtf8("\n…");
  return text;
}

void TFailureBox::FilesNotWritten(QWidget* parent, const QString& title, const QStringList& paths) {
  if (paths.isEmpty()) return;
  Warn(parent, title, FilesNotWrittenText(paths));
}
