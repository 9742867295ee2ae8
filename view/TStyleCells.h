// The style cells shared by the tables that list representations (the annotation panel,
// the representation panel): the line width, the pen and fill colours and the
// transparency, as a table shows them and as a double-click edits them.
#pragma once

#include <QVariant>

class QWidget;
class XGeoRepres;

namespace TStyleCells {

// The four style fields that the tables show, each in a column of its own.
enum Field { Width, Pen, Fill, Transparency };

// The cell of the field for the role: the width as "%1", "X" in a colour cell whose
// colour is transparent (else empty), the transparency as "%1%"; the background of a
// colour cell is a solid brush of its colour (a transparent colour shows white). Any
// other role, or no style, gives an invalid value.
QVariant Cell(const XGeoRepres* repres, Field field, int role);

// Asks the user for a new value of the field and writes it: the width (0 to 20) and the
// transparency (0 to 100) in an integer dialog, a colour in the colour dialog, which
// never gives the transparent value. False, with nothing changed, when the user
// cancels or answers the current value.
bool Edit(QWidget* parent, XGeoRepres* repres, Field field);

}  // namespace TStyleCells
