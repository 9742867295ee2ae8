// Turns the HTML user manual into the PDF that the help command opens:
//   make_manual <manual.html> <output.pdf>
// Run by the build (on the offscreen platform); the output appears only once complete.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_manual <manual.html> <output.pdf>\n");
    return 2;
  }
  const QString source = QFile::decodeName(argv[1]);
  const QString target = QFile::decodeName(argv[2]);
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "make_manual: cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument manual;
  manual.setDefaultFont(QFont(QStringLiteral("Arial"), 11));
  manual.setHtml(QString::fromUtf8(in.readAll()));

  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "make_manual: cannot write %s\n", argv[2]);
    return 1;
  }
  {
    // The writer completes the file when it is destroyed.
    QPdfWriter writer(&out);
    writer.setTitle(QStringLiteral("Documentation Velmor v2"));
    writer.setCreator(QStringLiteral("Velmor"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    manual.print(&writer);
  }
  if (!out.commit()) {
    std::fprintf(stderr, "make_manual: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
