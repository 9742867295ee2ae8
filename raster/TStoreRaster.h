// A raster layer over a store of orthophoto tiles on a share, organised by department
// and year. It has no image of its own: it keeps a small data base whose one class
// lists the tiles opened so far, and each drawing opens the 1 km tiles of the view
// that are not open yet, as ordinary raster layers, and draws them.
//
// Store layout under the share root: "D001" to "D095", in each a folder per year (2016
// to 2022, the latest used), in it the product folder of edition E100 (tiles of 1 km)
// or E080 (tiles of 5 km), and in that the JPEG 2000 tiles, named after the department
// and year and the kilometres of their upper-left corner.
//
// Threads: Draw runs in the thread that draws and WriteHtml in the GUI thread; both
// hold the layer's lock (XGeoRaster::Lock) while they use the tile base.
#pragma once

#include <QDir>
#include <QString>

#include <cstddef>
#include <iosfwd>
#include <map>

#include "TFileTool.h"
#include "TGeoRaster.h"
#include "XGeoBase.h"

class XGeoClass;
class XGeoMap;

class TStoreRaster : public TGeoRaster {
 public:
  // The product folder found for a department.
  struct StoreDepartment {
    QString year;     // four digits
    QString edition;  // "E100" or "E080"
    QDir folder;
  };

  // The process-wide share root of the store ("" at start: no store is configured, and
  // no department is found).
  static void SetShareRoot(const QString& root);
  static QString ShareRoot();

  // At most this many tiles are open at once; past it the next drawing closes them all.
  static constexpr size_t MaxTiles = 50;

  // The store under the root, with the department frames of the file depFile (by
  // default "dep.txt" of the program's data files). Its frame is the Lambert-93 extent
  // of the store, its pixel size 0.2 m. PrepareDir, then PrepareDep.
  explicit TStoreRaster(const QString& root = ShareRoot(),
                        const QString& depFile = TFileTool::DataFile("dep.txt"));
  // Removes the tiles from their class and deletes them.
  ~TStoreRaster() override;

  // No file of its own to open or release.
  bool OpenImage() override { return true; }
  void CloseImage() override {}
  bool PrepareImage() override { return true; }
  void ReleaseImage() override {}
  // Opens the tiles of the view that are not open yet, then draws every open tile that
  // meets the view. True.
  bool Draw(TDeviceContext* dc, const XFrame& view, double k) override;
  // Theme and class, the departments found with their year and edition, the last tile
  // tried and the open tiles.
  bool WriteHtml(std::ostream& out) override;

  // Finds the latest product folder of each department under the root.
  void PrepareDir();
  // Reads the department frames: lines "number Xmin Xmax Ymin Ymax" (a repeated number
  // keeps its last frame). Without the file, the box "PrepareDep" "***" and false: every
  // tile is then searched in all the departments.
  bool PrepareDep();
  // Closes and deletes all the tiles when MaxTiles or more are open.
  void PurgeTiles();
  // Purges, then opens the tiles of the view that no open tile covers, from the top row
  // down and left to right, until MaxTiles are open or the stop flag is set.
  void LoadTiles(const XFrame& view);
  // Opens the tile of department d whose upper-left corner is (x, y) and adds it to the
  // tile class; false when the department is not in the store or the tile file is
  // absent or cannot be opened (it is tried again at the next drawing).
  bool LoadTile(double x, double y, int d);

  // The tile file name of an edition for a department, a year and an upper-left corner.
  static QString TileName(int d, const QString& year, const QString& edition, double x, double y);

  const std::map<int, StoreDepartment>& Departments() const { return m_Departments; }
  const std::map<int, XFrame>& DepartmentFrames() const { return m_DepartmentFrames; }
  const QString& LastTile() const { return m_LastTile; }
  // The class listing the open tiles.
  XGeoClass* Tiles() const { return m_Tiles; }
  size_t NbTiles() const;

 private:
  XGeoBase m_Base;
  XGeoMap* m_Map = nullptr;  // owns the open tiles; owned by the base
  XGeoClass* m_Tiles = nullptr;
  QString m_Root;
  QString m_DepFile;
  std::map<int, StoreDepartment> m_Departments;
  std::map<int, XFrame> m_DepartmentFrames;
  QString m_LastTile;
};
