// The icons of the state cells of the panels: drawn or hidden (state bit 0x04),
// selectable or not (state bit 0x10). Loaded once per process, at the first request.
#pragma once

#include <QIcon>

class XGeoObject;

namespace TStateIcons {

enum Bit { Drawn, Selectable };

// The icon showing that bit of the object.
const QIcon& Of(const XGeoObject* object, Bit bit);

}  // namespace TStateIcons
