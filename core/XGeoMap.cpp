#include "XGeoMap.h"

XGeoMap::XGeoMap(const std::string& name) : MapName(name) {}

XGeoMap::~XGeoMap() = default;
