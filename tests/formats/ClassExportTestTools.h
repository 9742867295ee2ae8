// A data base for the tests of the class exports' visibility rules: the drawn layer
// "A" holds the class "a/b" (a drawn point "un" and a hidden point "deux") and the
// hidden class "b" (the point "q"); the hidden layer "Cache" holds the class "c". Every
// point carries the attribute n.
#pragma once

#include "../core/XGeoFixtures.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"

namespace ftest {

struct VisibilityBase {
  VisibilityBase() {
    XGeoClass* a = base.AddClass("A", "a/b");
    XGeoClass* b = base.AddClass("A", "b");
    XGeoClass* c = base.AddClass("Cache", "c");
    a->AddVector(&shown);
    a->AddVector(&hidden);
    b->AddVector(&inHiddenClass);
    c->AddVector(&inHiddenLayer);
    base.FindLayer("Cache")->SetVisible(false);
    b->SetVisible(false);
    hidden.SetVisible(false);
    base.SortClass();
  }
  XGeoBase base;
  XAttrPoint<> shown{1, 1, {"n", "un"}};
  XAttrPoint<> hidden{2, 2, {"n", "deux"}};
  XAttrPoint<> inHiddenClass{3, 3, {"n", "q"}};
  XAttrPoint<> inHiddenLayer{4, 4, {"n", "h"}};
};

}  // namespace ftest
