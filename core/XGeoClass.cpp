#include "XGeoClass.h"

XGeoClass::XGeoClass() = default;

XGeoClass::~XGeoClass() = default;
