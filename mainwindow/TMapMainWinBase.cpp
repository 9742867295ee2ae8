// Base refresh, selection, visibility and class removal: what follows every change of the
// data base. The standard styles and the query runners are in TMapMainWinQueries.cpp.
#include <QAction>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <sstream>
#include <unordered_set>

#include "T3DViewDlg.h"
#include "TAnaglyphDlg.h"
#include "TBaseDlg.h"
#include "TClassDlg.h"
#include "TDataAnalyst.h"
#include "TGammaDlg.h"
#include "TInfoDlg.h"
#include "TMapDlg.h"
#include "TMapMainWin.h"
#include "TMapView.h"
#include "TMntDlg.h"
#include "TProfilDlg.h"
#include "TQuickLookDlg.h"
#include "TRepresDlg.h"
#include "TSegmentationDlg.h"
#include "TSelectionDlg.h"
#include "TSentinelDlg.h"
#include "TSylvaneDlg.h"
#include "TWaitCursor.h"
#include "XAppPref.h"
#include "XGeoInfo.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XNavigator.h"

namespace {

// A null action is skipped, so the selection methods can run before the action catalogue has
// filled the window's pointers.
void Enable(QAction* action, bool on) {
  if (action != nullptr) action->setEnabled(on);
}

// Tile layers cover the whole base: each object of the map, and its class, take the frame.
void SpreadOverFrame(XGeoMap* map, const XFrame& frame) {
  // Each object takes the new frame before its class is emptied and handed the object again. The
  // class's own bounds are set last, so they equal the frame whatever the refill did to them. The
  // type test must precede the cast, because the map's list holds plain XGeoObject pointers.
  for (XGeoObject* o : map->Objects) {
    if (o == nullptr || o->ObjectType() != XGeoObjectVector) continue;
    auto* object = static_cast<XGeoVector*>(o);
    object->Bounds = frame;
    XGeoClass* cls = object->OwnerClass;
    if (cls == nullptr) continue;
    cls->ClearVector();
    cls->AddVector(object);
    cls->Bounds = frame;
  }
}

// Hiding against the selection needs a vector object: an image or a terrain grid is not one.
bool IsVectorObject(const XGeoVector* object) {
  // Null answers false, so the hide commands do nothing when no object is selected.
  if (object == nullptr) return false;
  const int type = object->TypeVector();
  return type != XGeoVectorRaster && type != XGeoVectorDtm;
}

// The two item types name their layer field differently; this pair of overloads lets DeleteNaming
// handle both.
const std::string& LayerOf(const XGeoQuery* query) { return query->layer; }
const std::string& LayerOf(const XGeoAnalyst* analyst) { return analyst->layer_name; }

// Deletes the queries or analyses that name the class, keeping the others in order.
template <class Item>
void DeleteNaming(std::vector<Item*>& list, const std::string& layer, const std::string& cls) {
  // Layer and class must both match exactly: an item with an empty layer survives the removal of a
  // class in a named layer.
  std::vector<Item*> kept;
  for (Item* item : list) {
    if (LayerOf(item) == layer && item->class_name == cls) {
      delete item;
    } else {
      kept.push_back(item);
    }
  }
  list.swap(kept);
}

}  // namespace

// Traced: a frame of 2..3 by 48..49 gives 0 whatever the code was, and the northing tests below
// cannot then match. With code 0, a north edge at 6,860,000 gives 6 and one at 2,400,000 gives 5;
// one at 4,000,000 matches neither test and keeps 0.
int TMapMainWin::GuessProjection(const XFrame& frame, int code) {
  const bool degrees = frame.Width() <= 400. && frame.Height() <= 400. && frame.Xmin >= -180. &&
                       frame.Xmax <= 180. && frame.Ymin >= -90. && frame.Ymax <= 90.;
  // A small projected plan keeps its code: only a frame that can be in degrees is one.
  if (degrees) {
    code = 0;
  } else if (code > 6) {
    return code;
  }
  if (frame.Ymax > 5e6) {
    code = 6;
  } else if (frame.Ymax > 1e6 && frame.Ymax < 3e6) {
    code = 5;
  }
  return code;
}

// The projection guess and the centring happen once, at the first refresh that finds a frame other
// than all zeros. An empty base does not raise the count, so that first refresh is still to come
// when data arrives.
void TMapMainWin::UpdateBase(bool viewOnly) {
  const XFrame frame = Base.Frame();
  bool centre = false;
  if (!(frame.Xmin == 0. && frame.Ymin == 0. && frame.Xmax == 0. && frame.Ymax == 0.)) {
    if (Base.UpdateCount == 0) {
      XGeoPref::ProjDefault = GuessProjection(frame, XGeoPref::ProjDefault);
      centre = true;
    }
    ++Base.UpdateCount;
    if (XGeoMap* osm = Base.FindMap("OSM")) SpreadOverFrame(osm, frame);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    for (XGeoMap* map : Base.Maps)
      if (map != nullptr && map->MapName.rfind("SYLVANE_", 0) == 0) SpreadOverFrame(map, frame);
  }
  if (View != nullptr) {
    View->FitViewport();
    if (centre) {
      View->CenterView((frame.Xmin + frame.Xmax) * 0.5, (frame.Ymin + frame.Ymax) * 0.5);
    } else {
      View->update();
    }
  }
  // Hiding, showing and tone mapping stop here: they change what is drawn, not the lists that the
  // panels hold.
  if (viewOnly) return;
  if (ClassDlg != nullptr) ClassDlg->UpdateBase();
  if (QueryDlg != nullptr) QueryDlg->UpdateBase();
  if (AnalystDlg != nullptr) AnalystDlg->UpdateBase();
  if (BaseDlg != nullptr) BaseDlg->SetBase(&Base);
  if (MapDlg != nullptr) MapDlg->SetBase(&Base);
  if (RepresDlg != nullptr) RepresDlg->SetBase(&Base);
  if (QuickLookDlg != nullptr) QuickLookDlg->SetBase(&Base);
  if (SylvaneDlg != nullptr) SylvaneDlg->InitGeoBase();
}

// Moves the single current object and adds it to Selection, which accumulates: picking A, then B,
// leaves both in the list with B current. The previous object is dereferenced to clear its flag,
// so it must still exist; deselect before deleting.
void TMapMainWin::UpdateSelection(XGeoVector* object) {
  if (object == SelectedObject) return;
  if (SelectedObject != nullptr) SelectedObject->SetSelected(false);
  if (object != nullptr) object->SetSelected(true);
  SelectedObject = object;
  Enable(UndoAct, true);
  Enable(UpdateRepresAct, true);
  Enable(DeleteRepresAct, true);
  Enable(HideSelectOutAct, false);
  Enable(HideSelectOutStrictAct, false);

  if (View != nullptr) View->SetSelection(object, true, false);
  ShowInfo(object);
  if (GammaDlg != nullptr) GammaDlg->Update(object);
  if (MntDlg != nullptr) MntDlg->Update(object);
  if (ProfilDlg != nullptr) ProfilDlg->Update(object);
  if (AnaglyphDlg != nullptr) AnaglyphDlg->Update(object);
  if (View3DDlg != nullptr) View3DDlg->Update(object);
  if (SentinelDlg != nullptr) SentinelDlg->Update(object);

  if (object == nullptr) {
    // The list is emptied first because UpdateSelectionList publishes it. That call also enables
    // the undo action, so the disabling has to follow it.
    Selection.clear();
    UpdateSelectionList();
    Enable(UndoAct, false);
    Enable(UpdateRepresAct, false);
    Enable(DeleteRepresAct, false);
    return;
  }
  // Both hide commands were switched off above and come back only for a closed object, which
  // serves as the outline to hide against.
  if (object->IsClosed()) {
    Enable(HideSelectOutAct, true);
    Enable(HideSelectOutStrictAct, true);
  }
  // An object already in the list is not added twice, and the list panels are then left as they
  // are.
  if (std::find(Selection.begin(), Selection.end(), object) != Selection.end()) return;
  Selection.push_back(object);
  UpdateSelectionList();
}

// UpdateSelection returns at once when no object is current, yet Selection may have been filled
// through UpdateSelectionList; hence the explicit clearing and second publication.
void TMapMainWin::ClearAllSelection() {
  UpdateSelection(nullptr);
  Selection.clear();
  UpdateSelectionList();
}

void TMapMainWin::UndoSelection() {
  UpdateSelection(nullptr);
  XFrame none;
  if (View != nullptr) View->UpdateSelectionFrame(&none);
  Enable(UndoAct, false);
}

// Null, or Selection itself, republishes the current list; another list replaces it. Only pointers
// are copied, and SelectedObject is not changed.
void TMapMainWin::UpdateSelectionList(std::vector<XGeoVector*>* list) {
  TWaitCursor wait;
  Enable(UndoAct, true);
  if (list != nullptr && list != &Selection) Selection = *list;
  if (SelectionDlg != nullptr) SelectionDlg->SetSelection(&Selection);
  // The selection panel is expected at index 1 of the inspector tabs; moving it would put the
  // count on another tab.
  if (InspectorTabs != nullptr && InspectorTabs->count() > 1)
    InspectorTabs->setTabText(1, tr("Sélection - %1 objets").arg(Selection.size()));
  const XFrame frame = View != nullptr ? View->SelectionFrame() : XFrame();
  if (SelectionDlg != nullptr) SelectionDlg->SetFrame(frame);
  if (SentinelDlg != nullptr) SentinelDlg->UpdateFrame(frame);
  if (SegmentationDlg != nullptr) SegmentationDlg->SetFrame(frame);
  if (View3DDlg != nullptr) {
    View3DDlg->ClearVectors();
    for (XGeoVector* object : Selection) View3DDlg->AddVector(object, frame);
    View3DDlg->UpdateGL();
  }
  if (DataAnalyst != nullptr) DataAnalyst->SetClass(&Selection);
}

void TMapMainWin::ShowInfo(XGeoVector* object) {
  QString text;
  if (object == nullptr) {
    text = "<HTML><BODY>Pas de sélection</BODY></HTML>";
  } else {
    std::ostringstream out;
    object->WriteHtml(out);
    if (out.str().empty()) out << "<HTML><BODY>Pas d'informations disponibles</BODY></HTML>";
    const std::string html = out.str();
    // Sources flagged UTF-8 give their texts as they are; the others in 8 bits, which is
    // Latin-1 whatever the locale.
    const XGeoMap* map = object->Map();
    // The byte E9 reads as "é" in Latin-1, while a UTF-8 source writes the same letter as C3 A9.
    // An object without a map is read as Latin-1.
    text = map != nullptr && map->Utf8 ? QString::fromUtf8(html.data(), html.size())
                                       : QString::fromLatin1(html.data(), html.size());
  }
  if (InfoText != nullptr) InfoText->setHtml(text);
}

void TMapMainWin::RemoveClass(XGeoClass* cls) {
  // The render pass reads the class about to go.
  StopRendering();
  if (cls == nullptr) return;
  // The names are copied because the steps below, down to the final removal, find the class by
  // them.
  const std::string layerName = cls->OwnerLayer != nullptr ? cls->OwnerLayer->Name() : "";
  const std::string className = cls->ClassName;
  // Deselecting touches the current object, so it must come before the class's objects go.
  ClearAllSelection();
  // The routing results that refer to the class's objects go with it.
  XNavigator::RemoveDependents(&Base, cls);

  DeleteNaming(Queries, layerName, className);
  DeleteNaming(Analysts, layerName, className);

  // What remains may still point at the class's objects: a query with an empty layer or
  // class searches every class, and result rows name objects of any class.
  XGeoClass* gone = Base.FindClass(layerName, className);
  if (gone != nullptr) {
    const std::unordered_set<const XGeoObject*> leaving(gone->Objects.begin(), gone->Objects.end());
    for (XGeoQuery* query : Queries) {
      auto& found = query->results;
      found.erase(std::remove_if(found.begin(), found.end(),
                                 [&](XGeoVector* o) { return leaving.count(o) != 0; }),
                  found.end());
    }
    // Result rows stay in the list and only lose their object, unlike the query results above,
    // which are erased.
    for (XGeoInfo* info : Results)
      if (info != nullptr && leaving.count(info->InfoObject) != 0) info->InfoObject = nullptr;
    if (InfoDlg != nullptr) InfoDlg->SetInfo(&Results);
  }
  // The removal comes last: the cleaning above still reads the class's object list.
  Base.RemoveClass(layerName, className);
}

void TMapMainWin::showAll() {
  TWaitCursor wait;
  Base.ShowAll();
  UpdateBase(true);
}

void TMapMainWin::hideOut() {
  TWaitCursor wait;
  XFrame frame;
  // Without a selection frame, what the view currently shows decides what stays visible.
  if (View != nullptr) {
    frame = View->SelectionFrame();
    if (frame.Xmin == 0. && frame.Ymin == 0. && frame.Xmax == 0. && frame.Ymax == 0.)
      frame = View->GetViewFrame();
  }
  Base.HideOut(frame);
  UpdateBase(true);
}

void TMapMainWin::hideSelectOut() {
  if (!IsVectorObject(SelectedObject)) return;
  TWaitCursor wait;
  Base.HideSelectOut(SelectedObject);
  UpdateBase(true);
}

void TMapMainWin::hideSelectOutStrict() {
  if (!IsVectorObject(SelectedObject)) return;
  TWaitCursor wait;
  Base.HideSelectOutStrict(SelectedObject);
  UpdateBase(true);
}

void TMapMainWin::ToneMapping(bool on) {
  TWaitCursor wait;
  XAppPref::ToneMapping = on;
  UpdateBase(true);
}
