// The raster layer of one layer (with one style) of a WMS server. It keeps no image:
// every drawing computes the visible part of its frame, asks the server for exactly
// that area with a GetMap request at the size it covers on the screen (reduced to at
// most 2000 pixels a side, then to MaxSize), downloads the answer into a temporary
// file through a download thread, reads it into the calling thread's display buffer
// and paints it. It sits in the data base like any raster (layer "Raster", source
// "WMS"); the import dialog makes it from a row of the capabilities model.
//
// Threads: Draw runs in the thread that draws (the view's render thread, or the GUI
// thread for a printout) and holds the raster's lock for the whole request, so two
// drawings of one layer take turns on its temporary file and its image facade.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "TGeoRaster.h"
#include "XWmsServer.h"

class TWmsRaster : public TGeoRaster {
 public:
  // The GetMap base address (the server's address followed by "?" or "&"), a copy of
  // the capabilities layer and the index of its style (past the end: no style). The
  // frame is the layer's first box, or its geographic frame when it has none or that
  // box is all zeros.
  TWmsRaster(const std::string& server, const XWmsLayer& layer, uint32_t style);
  // Deletes the temporary file (normally already gone).
  ~TWmsRaster() override;

  std::string Name() const override { return m_Layer.Name; }
  // The information page: theme, class, frame, server, layer, system, format,
  // abstract and last request, every inserted text escaped.
  bool WriteHtml(std::ostream& out) override;
  // "Couche WMS", "Projection", "Xmin", "Ymin", "Xmax", "Ymax" and their values.
  bool ReadAttributes(std::vector<std::string>& list) const override;

  // Nothing to open or close: the image is the answer of each drawing.
  bool OpenImage() override { return true; }
  void CloseImage() override {}
  bool PrepareImage() override { return true; }

  // Takes the layer's box in a catalogue projection as the frame and its system as
  // the request's; false, nothing changed, when the layer does not offer it.
  bool SetCrs(int projection);
  // The GetMap query of a frame at w x h pixels, after the base address. Every text
  // that comes from the server's document is percent-encoded (",", ":" and "/"
  // kept), so that none of them adds, cuts or changes a parameter.
  std::string Request(const XFrame& frame, uint32_t w, uint32_t h) const;
  // Downloads the frame at w x h pixels into the calling thread's display buffer;
  // false, the temporary file deleted, on a time-out, an error answer, an answer
  // that is no image or a failed read. The facade is left open on success for the
  // drawing that follows.
  bool GetMap(const XFrame& frame, uint32_t w, uint32_t h);
  // Draws the visible part of the layer (view frame in map units, scale in pixels a
  // map unit); false, nothing painted, when the frame misses the view or the
  // request fails. The next drawing asks again.
  bool Draw(TDeviceContext* dc, const XFrame& view, double scale) override;

  const XWmsLayer& Layer() const { return m_Layer; }
  const std::string& Server() const { return m_Server; }
  uint32_t StyleIndex() const { return m_nStyle; }
  // "CRS=EPSG:2154" or "SRS=EPSG:2154": the system of the requests.
  const std::string& CrsParameter() const { return m_CrsParameter; }
  // The complete address of the last GetMap request; "" before the first.
  std::string LastRequest() const;

  // Largest side, in pixels, of a requested image.
  uint32_t MaxSize = 10000;

 private:
  // Whether the request's BBOX runs latitude first: geographic RGF93 in version 1.3.0.
  bool LatitudeFirst(const std::string& crs) const;
  // The frame of a box read from the document, in (longitude, latitude) when the
  // document writes it latitude first.
  XFrame BoxFrame(const XWmsBBox& box) const;
  void RemoveTempFile();

  XWmsLayer m_Layer;
  std::string m_Server;
  uint32_t m_nStyle = 0;
  std::string m_TempFile;  // the answer of the running request; "" between requests
  std::string m_CrsParameter;
  mutable std::mutex m_RequestLock;  // guards m_LastRequest, read by the GUI thread
  std::string m_LastRequest;
};
