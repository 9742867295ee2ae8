/*
 * Shows and edits single style fields directly in the representation given by the caller. Cell
 * turns a field into what an item model returns for a role, and Edit picks the dialog for the
 * field and passes the member by reference to a helper, which writes it only on acceptance. No
 * state is kept between calls, so a table has to refresh its own cell when Edit returns true.
 */
#include "TStyleCells.h"

#include <QBrush>
#include <QColorDialog>
#include <QCoreApplication>
#include <QInputDialog>
#include <QString>

#include <algorithm>

#include "TDeviceContext.h"
#include "XGeoRepres.h"

namespace TStyleCells {

namespace {

// Free functions have no tr() of their own, so the translation context is named here.
QString Tr(const char* text) { return QCoreApplication::translate("TStyleCells", text); }

// An integer answer in [0, high]; false when cancelled or unchanged.
bool AskByte(QWidget* parent, const QString& title, const QString& label, uint8_t& value,
             int high) {
  bool ok = false;
  // The dialog works on an int, so the byte is written only after the answer is accepted and
  // differs from it.
  const int answer = QInputDialog::getInt(parent, title, label, value, 0, high, 1, &ok);
  if (!ok || answer == value) return false;
  value = uint8_t(std::clamp(answer, 0, high));
  return true;
}

bool AskColour(QWidget* parent, const QString& title, int32_t& word) {
  const QColor colour = QColorDialog::getColor(TDeviceContext::Opaque(word), parent, title);
  // A cancelled colour dialog returns an invalid colour, and the word stays as it was.
  if (!colour.isValid()) return false;
  word = TDeviceContext::ColourWord(colour);
  return true;
}

}  // namespace

QVariant Cell(const XGeoRepres* repres, Field field, int role) {
  if (repres == nullptr) return QVariant();
  if (role == Qt::DisplayRole) {
    switch (field) {
      case Width:
        return QStringLiteral("%1").arg(repres->size);
      case Pen:
        return repres->color == -1 ? QStringLiteral("X") : QString();
      case Fill:
        return repres->fill_color == -1 ? QStringLiteral("X") : QString();
      case Transparency:
        // Only %1 is replaced and the last percent sign stays: 40 shows as "40%".
        return QStringLiteral("%1%").arg(repres->transparency);
    }
  }
  if (role == Qt::BackgroundRole) {
    if (field == Pen) return QBrush(TDeviceContext::Opaque(repres->color));
    if (field == Fill) return QBrush(TDeviceContext::Opaque(repres->fill_color));
  }
  return QVariant();
}

bool Edit(QWidget* parent, XGeoRepres* repres, Field field) {
  if (repres == nullptr) return false;
  switch (field) {
    case Width:
      // The limits 20 and 100 equal the slider ranges in TRepresWidget, so both editors accept the
      // same values.
      return AskByte(parent, Tr("Epaisseur de trait"), Tr("Epaisseur"), repres->size, 20);
    case Pen:
      return AskColour(parent, Tr("Couleur de stylo"), repres->color);
    case Fill:
      return AskColour(parent, Tr("Couleur de fond"), repres->fill_color);
    case Transparency:
      return AskByte(parent, Tr("Transparence"), Tr("Transparence"), repres->transparency, 100);
  }
  return false;
}

}  // namespace TStyleCells
