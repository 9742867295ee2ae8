/*
 * Turns the window's state into text that tests can compare, and watches or cancels its progress
 * dialogs. InputRecords and DumpBase only read what they are given; DumpBase walks the maps, then
 * the layers with their classes, then the drawing order. WaitWatch registers an observer that
 * fills its public fields as dialogs report events.
 */
#include "WindowHarness.h"

#include <cstdio>
#include <sstream>

#include "XGeoLayer.h"
#include "XGeoMap.h"

namespace vtest {

void MainWinTest::DeleteWindow(TMapMainWin* win) {
  win->StopRendering();
  delete win;
  // Objects handed to deleteLater normally wait for an event loop; this destroys them now, before
  // the test goes on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<std::string> InputRecords(const TMapMainWin& win) {
  std::vector<std::string> records;
  // Adding to i, not subtracting from the size, avoids unsigned wrap-around on an empty list. An
  // incomplete last group is left out: 7 entries give 2 records.
  for (size_t i = 0; i + 2 < win.InputData.size(); i += 3) {
    records.push_back(win.InputData[i] + "|" + win.InputData[i + 1] + "|" + win.InputData[i + 2]);
  }
  return records;
}

namespace {

void DumpMap(const XGeoMap& map, const std::string& indent, std::ostringstream& out) {
  size_t objects = 0;
  for (const XGeoObject* o : map.Objects) {
    // Sub-maps are not counted because the recursion below gives them lines of their own.
    if (o != nullptr && o->ObjectType() != XGeoObjectMap) objects++;
  }
  out << indent << "map " << map.Name() << " objects " << objects << "\n";
  for (uint32_t i = 0; i < map.NbMap(); i++) DumpMap(*map.SubMap(i), indent + "  ", out);
}

std::string Colour(int32_t colour) {
  // Any negative value prints as "none"; 255 prints as "0000FF".
  if (colour < 0) return "none";
  char text[16];
  std::snprintf(text, sizeof(text), "%06X", static_cast<unsigned>(colour));
  return text;
}

}  // namespace

std::string DumpBase(const XGeoBase& base) {
  std::ostringstream out;
  for (const XGeoMap* map : base.Maps) DumpMap(*map, "", out);
  for (const XGeoLayer* layer : base.Layers) {
    out << "layer " << layer->Name() << "\n";
    for (const XGeoClass* cls : layer->Classes) {
      const XGeoRepres& r = cls->ClassRepres;
      out << "  class " << cls->Name() << " objects " << cls->Objects.size() << " repres " << r.name
          << " pen " << Colour(r.color) << " fill " << Colour(r.fill_color) << " zorder "
          << r.zorder << " transparency " << static_cast<int>(r.transparency) << " schema "
          << cls->Schema.SchemaName << " attributes " << cls->Schema.Attributes.size() << "\n";
    }
  }
  out << "order";
  // Listed apart from the layers, so a change in drawing order alone also changes the text.
  for (const XGeoClass* cls : base.SortedClasses) out << " " << cls->Name();
  out << "\n";
  return out.str();
}

WaitWatch::WaitWatch() {
  TWinWait::SetTestObserver([this](TWinWait& wait, TWinWait::Event event) {
    switch (event) {
      case TWinWait::Event::Range:
        ranges.emplace_back(wait.Minimum(), wait.Maximum());
        break;
      case TWinWait::Event::Label:
        labels << wait.Label();
        // An empty m_CancelAt never cancels. The flag is set before the press, so a repeated label
        // cannot press twice.
        if (!pressed && !m_CancelAt.isEmpty() && wait.Label() == m_CancelAt) {
          pressed = true;
          wait.PressCancel();
        }
        break;
      case TWinWait::Event::Step:
        steps++;
        break;
    }
  });
}

// The observer captures this object, so it must be withdrawn before the object goes.
WaitWatch::~WaitWatch() { TWinWait::SetTestObserver(nullptr); }

}  // namespace vtest
