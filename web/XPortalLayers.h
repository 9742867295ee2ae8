// The portal layers shown when a thematic service is first added: every other layer's
// class starts hidden. The identifiers are our placeholders for the portal's catalogue,
// in the order of their roles: the current orthophotos, the orthophotos of 1950-1965, the
// SPOT orthoimagery of 2020, the maps, the plan map, the agricultural land use of 2019,
// the latest administrative boundaries, the forest land cover and the cadastral parcels.
// The first, the orthophotos, is also the one layer the data platform shows at first.
#pragma once

#include <array>
#include <string>

class XPortalLayers {
 public:
  XPortalLayers() = delete;

  static constexpr std::array<const char*, 9> Default = {"orthophotos",
                                                         "orthophotos-1950-1965",
                                                         "spot-2020",
                                                         "cartes",
                                                         "plan",
                                                         "occupation-agricole-2019",
                                                         "limites-admin",
                                                         "occupation-forestiere",
                                                         "parcelles-cadastrales"};
  static constexpr const char* Orthophotos = Default[0];

  // Whether a layer identifier is one of the default layers (compared byte for byte).
  static bool IsDefault(const std::string& identifier) {
    for (const char* layer : Default)
      if (identifier == layer) return true;
    return false;
  }
};
