// What every dock panel of this folder shares: the meta-types of the model pointers that
// panel signals carry and item models return under Qt::UserRole, the rule that turns the
// data model's names and texts into display text, and the number rules of the table
// cells and of their copies.
//
// A panel whose command frees or replaces what a render pass may be drawing with (an
// object's own representation, a class, a source) declares the signal
//   void sgStopRender();
// and emits it once per command, before its first such change. The main window connects
// it with Qt::DirectConnection to its render-stop function (TMapMainWin::StopRendering),
// so that the pass has ended when the emission returns.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <string>

#include "XFrame.h"
#include "XGeoClass.h"
#include "XGeoInfo.h"
#include "XGeoVector.h"
#include "XPt2D.h"

Q_DECLARE_METATYPE(XGeoVector*)
Q_DECLARE_METATYPE(XGeoClass*)
Q_DECLARE_METATYPE(XGeoInfo*)

namespace TPanelTools {

// Registers, once per process, the pointer meta-types above under their names, and those
// of the frames and points that panel signals carry ("XFrame*", "XPt2D"), so that queued
// connections and signal spies know them. Every panel constructor calls it.
void RegisterMetaTypes();

// A layer, class or source name: names made from file paths are UTF-8, names read from
// the texts of a file are Latin-1; what is valid UTF-8 shows as UTF-8, anything else as
// Latin-1. Panels that list names keep the bytes themselves as item data (NameBytes) and
// look them up by those bytes, never by the shown text.
QString ShownName(const std::string& bytes);
QByteArray NameBytes(const std::string& bytes);

// A text of the data model that belongs to an object (attribute value, object name):
// UTF-8 when the object's source marks its texts as UTF-8, else Latin-1.
QString ObjectText(const std::string& bytes, const XGeoVector* object);
bool SourceIsUtf8(const XGeoVector* object);

// A table cell from a text: the number (a double) when the whole text, outer blanks
// ignored, reads as a finite number in the C notation (point as decimal separator,
// exponent allowed, no group separator), else the text itself.
QVariant NumberCell(const QString& text);

// A cell as copied to the clipboard: a double in the general format with at most 15
// significant digits (1000000, 0.333333333333333), an integer in decimal, anything else
// as its text.
QString CopyText(const QVariant& cell);
QString NumberText(double value);

}  // namespace TPanelTools
