// Printing, PDF export, full screen, side panels, About and help.
//
// Every print path draws through TMapView::PrintView on an A4 portrait page with 10 mm
// margins, the printer set to 192 dots per inch just before drawing, so that the page
// looks the same whatever the printer's own resolution.
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

#include <memory>

#include "TAnaglyphDlg.h"
#include "TFilePrompter.h"
#include "TMapMainWin.h"
#include "TMapView.h"

namespace {

// The program's web site, shown in the About box.
const char* const SiteAddress = "https://velmor.fr";

const int PrintResolution = 192;

// A4 portrait, 10 mm margins on every side.
void SetPage(QPrinter& printer) {
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

bool ExecPrintDialog(QDialog* dialog) { return dialog->exec() == QDialog::Accepted; }

}  // namespace

bool (*TMapMainWin::AcceptPrintDialog)(QDialog* dialog) = ExecPrintDialog;

QString TMapMainWin::PdfFileName(const QString& answer) {
  if (answer.isEmpty()) return answer;
  // A suffix is a dot in the last component of the name.
  if (QFileInfo(answer).fileName().contains('.')) return answer;
  return answer + ".pdf";
}

void TMapMainWin::filePrint() {
  auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
  SetPage(*printer);
  auto dialog = std::make_unique<QPrintDialog>(printer.get(), this);
  dialog->setWindowTitle(tr("Impression de la vue"));
  if (!AcceptPrintDialog(dialog.get())) return;
  printer->setResolution(PrintResolution);
  View->PrintView(printer.get());
}

void TMapMainWin::filePrintPreview() {
  QPrinter printer(QPrinter::ScreenResolution);
  SetPage(printer);
  QPrintPreviewDialog preview(&printer, this);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, &TMapMainWin::printPreview);
  preview.exec();
}

void TMapMainWin::printPreview(QPrinter* printer) {
  printer->setResolution(PrintResolution);
  View->PrintView(printer);
}

void TMapMainWin::filePrintPDF() {
  const QString file =
      PdfFileName(AppFilePrompter().SaveFile(this, "Export PDF", QString(), "*.pdf"));
  if (file.isEmpty()) return;
  // The printer fails silently on a file it cannot write: try the file first, and check
  // the finished file.
  bool written = false;
  {
    QFile probe(file);
    written = probe.open(QIODevice::WriteOnly);
  }
  if (written) {
    {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(file);
      SetPage(printer);
      printer.setResolution(PrintResolution);
      View->PrintView(&printer);
    }
    QFile pdf(file);
    written = pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-";
  }
  if (!written) {
    QMessageBox::warning(this, "Velmor", tr("Impossible d'écrire le fichier %1.").arg(file),
                         QMessageBox::Ok);
  }
}

void TMapMainWin::FullScreen(bool on) {
  if (on) {
    showFullScreen();
  } else {
    showNormal();
  }
}

void TMapMainWin::SetFullScreen() {
  if (isFullScreen()) {
    showNormal();
  } else {
    showFullScreen();
  }
}

void TMapMainWin::HideSidebar(bool hide) {
  for (QDockWidget* dock : Docks()) {
    if (dock != nullptr) dock->setVisible(!hide);
  }
}

void TMapMainWin::ShowAnaglyph() {
  if (AnaglyphDlg == nullptr) return;
  AnaglyphDlg->setVisible(!AnaglyphDlg->isVisible());
}

void TMapMainWin::about() {
  QMessageBox::about(
      this, tr("A propos d'Velmor"),
      tr("<b>Velmor</b> version 2 développée avec Qt<br>Release numéro : 05/07/2023<br>") +
          QString("<center><a href=\"%1\">%1</a></center><br>").arg(SiteAddress) +
          tr("<i>Développement : équipe Velmor</i>"));
}

void TMapMainWin::help() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(
      QFile::decodeName(QByteArray::fromStdString(AppDir)) + "/Documentation Velmor v2.pdf"));
}
