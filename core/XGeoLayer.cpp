#include "XGeoLayer.h"

XGeoLayer::XGeoLayer() = default;

XGeoLayer::~XGeoLayer() = default;
