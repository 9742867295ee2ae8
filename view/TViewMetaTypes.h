// Meta-types of the pointers that the view's signals carry and its item models hold.
// Every header whose signals or slots take one of them includes this one, so that the
// declarations come before any use.
#pragma once

#include <QMetaType>

#include <string>
#include <vector>

#include "XAnnotation.h"
#include "XFrame.h"
#include "XGeoRepres.h"

Q_DECLARE_METATYPE(XGeoRepres*)
Q_DECLARE_METATYPE(XAnnotation*)
Q_DECLARE_METATYPE(std::vector<std::string>*)
Q_DECLARE_METATYPE(XFrame)
