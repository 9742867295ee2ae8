/*
 * Picks a state icon from a shared table where each bit's set icon comes just before its unset
 * one, reading the object's state at every call.
 */
#include "TStateIcons.h"

#include "XGeoObject.h"

namespace TStateIcons {

const QIcon& Of(const XGeoObject* object, Bit bit) {
  static const QIcon icons[4] = {QIcon(QStringLiteral(":/images/vector_view.png")),
                                 QIcon(QStringLiteral(":/images/vector_noview.png")),
                                 QIcon(QStringLiteral(":/images/vector_sel.png")),
                                 QIcon(QStringLiteral(":/images/vector_nosel.png"))};
  if (bit == Drawn) return icons[object->IsVisible() ? 0 : 1];
  return icons[(object->State & XGeoStateSelectable) != 0 ? 2 : 3];
}

}  // namespace TStateIcons
