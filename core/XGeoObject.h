// Common base of everything geographic: sources, vector objects, layers, classes, the
// data base and queries. It carries a bounding frame, a word of state bits and the
// virtual operations for names, style, XML, hit testing and the information page.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "XFrame.h"
#include "XPt2D.h"

class XParserXML;
class XError;
class XGeoRepres;

// Kind answered by XGeoObject::ObjectType.
enum XGeoObjectType : int {
  XGeoObjectPlain = 0,   // plain object, the data base, a query
  XGeoObjectMap = 1,     // a source (XGeoMap)
  XGeoObjectVector = 2,  // a vector object (XGeoVector)
  XGeoObjectLayer = 3,   // a layer (XGeoLayer)
  XGeoObjectClass = 4    // a class (XGeoClass)
};

// State bits of XGeoObject::State.
enum XGeoStateBit : uint32_t {
  XGeoStateDetail = 0x02,      // show the full vertex list rather than a summary
  XGeoStateVisible = 0x04,     // drawn
  XGeoStateSelected = 0x08,    // selected
  XGeoStateSelectable = 0x10,  // selectable
  XGeoStateMarker = 0x20       // marker of the in-memory objects
};

// Every kind starts with detail, drawn and selectable set.
constexpr uint32_t XGeoStateInitial = 22;

class XGeoObject {
 public:
  virtual ~XGeoObject();

  virtual int ObjectType() const { return XGeoObjectPlain; }
  virtual bool Selectable() const { return (State & XGeoStateSelectable) != 0; }
  virtual void SetStateBit1(bool on) { SetBit(XGeoStateDetail, on); }
  virtual void SetVisible(bool on) { SetBit(XGeoStateVisible, on); }
  virtual void SetSelected(bool on) { SetBit(XGeoStateSelected, on); }
  virtual void SetSelectable(bool on) { SetBit(XGeoStateSelectable, on); }
  virtual void SetStateBit5(bool on) { SetBit(XGeoStateMarker, on); }

  virtual XFrame Frame() const { return Bounds; }
  // Frame overlap, touching bounds included.
  virtual bool Intersect(const XFrame& f) const;
  virtual double XMin() const { return Bounds.Xmin; }
  virtual double XMax() const { return Bounds.Xmax; }
  virtual double YMin() const { return Bounds.Ymin; }
  virtual double YMax() const { return Bounds.Ymax; }
  virtual double ZMin() const;
  virtual double ZMax() const;

  virtual void SetName(const std::string&) {}
  virtual std::string Name() const { return std::string(); }
  virtual void SetFilename(const std::string&) {}
  virtual std::string Filename() const { return std::string(); }
  virtual void SetRepres(XGeoRepres*) {}
  virtual XGeoRepres* Repres() { return nullptr; }

  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  virtual bool XmlWrite(std::ostream& out) const;
  // Click test of the point p at distance d.
  virtual bool IsNear(const XPt2D& p, double d);
  // The information page shown by the information panel.
  virtual bool WriteHtml(std::ostream& out);

  bool IsVisible() const { return (State & XGeoStateVisible) != 0; }
  bool IsSelected() const { return (State & XGeoStateSelected) != 0; }

  XFrame Bounds;                      // bounding frame in data units
  uint32_t State = XGeoStateInitial;  // state bits (XGeoStateBit)

 protected:
  XGeoObject() = default;
  XGeoObject(const XGeoObject&) = default;
  XGeoObject& operator=(const XGeoObject&) = default;

 private:
  void SetBit(uint32_t bit, bool on) { State = on ? (State | bit) : (State & ~bit); }
};
