// The warning boxes that tell which outputs could not be written: one image of a view
// export, or the files a batch (converter, cut-out, reprojection) failed on. Every
// command that writes files reports its failures through these, so that a failure is
// never silent and the texts stay the same everywhere.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

class TFailureBox {
 public:
  // At most this many paths are listed; "…" follows when there are more.
  static constexpr int MaxListed = 20;

  // "L'image n'a pas pu être écrite :" and the path, titled "Velmor".
  static void ImageNotWritten(QWidget* parent, const QString& path);
  // Nothing for an empty list; else the count, the first MaxListed paths one a line,
  // and "…" when there are more, under the given title.
  static void FilesNotWritten(QWidget* parent, const QString& title, const QStringList& paths);
  // The text of that box.
  static QString FilesNotWrittenText(const QStringList& paths);

 private:
  // A modal warning box of plain text (a path holding '<' shows as written).
  static void Warn(QWidget* parent, const QString& title, const QString& text);
};
