// The radiometry panel: the raster object selected in the main window, its georeference
// (west edge, north edge, pixel size, rotation), its display settings per channel (gamma,
// minimum, maximum, source channel), its display filters, its palette, the raw values of
// the pixels around a clicked point and its statistics per channel.
//
// The panel edits the raster's display context, which the drawing applies; it never
// changes the image file. It keeps working values, shown by its controls, that outlive a
// change of raster; what Update does not read back from a context (source channels,
// gradient and palette switches, the palette text) carries over to the next raster.
//
// The raster is drawn by the render threads while the panel writes into it: every use of
// its context, of its georeference and of its image holds the raster's lock, so that a
// drawing pass sees one whole setting. The lock is let go before any signal is emitted.
//
// The controls carry object names ("gamma0", "min1", "apply_image", ...) by which tests
// and style sheets find them.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

#include "XGeoRaster.h"

class QCheckBox;
class QDial;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class XGeoObject;
class XGeoRasterContext;

class TGammaDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TGammaDlg(QWidget* parent = nullptr);

  // The raster shown, or null.
  XGeoRaster* Raster() const { return m_Raster; }
  // The curve picture, as last drawn (129 x 129 pixels).
  const QImage& Curves() const { return m_Curves; }

  // The 768 bytes of a palette written as lines "index,red,green,blue" (or separated by
  // blanks): every entry white, then each line of four numbers of at most 255 sets its
  // entry; other lines are ignored, and a later line for an index wins.
  static void ParsePalette(const QString& text, uint8_t* rgb);
  // The dial position that shows a rotation, and the rotation that a position gives: the
  // dial's values run clockwise from the bottom (0 and 4), a rotation anticlockwise.
  static int DialPosition(int rotation);
  static int DialRotation(int position);
  // Paints the curve picture of the three channels' gamma, minimum and maximum: black
  // axes on white, then per channel the output level reached by each input level.
  static void PaintCurves(QImage& picture, const double* gamma, const uint8_t* min,
                          const uint8_t* max);

 signals:
  // The raster whose georeference was changed.
  void sgUpdateGeoref(XGeoRaster*);
  // Always true: redraw with the changed display settings.
  void sgUpdateBase(bool);

 public slots:
  // Shows the object when it is a raster, else clears the panel (also the way the panel
  // lets go of a raster that leaves the data base).
  void Update(XGeoObject* object);
  // Moves the pixel spin boxes to the stored pixel under a ground point of the raster.
  void UpdatePix(double x, double y);
  // Reads the controls into the working values; applies them when "Appliquer à l'image"
  // is checked.
  void ChangeParameter(int);
  // Writes the working values into the raster's context, or removes it.
  void CheckApplyImage(int);
  // Writes the working values into the contexts of every raster of the raster's class,
  // or removes them.
  void CheckApplyClass(int);
  // Links channels 1 and 2 to channel 0 while checked (state not 0).
  void CheckSynchro(int state);
  // Sets the raster's georeference from the tab "Géo-référencement".
  void ApplyGeoref();
  void SpinChanged();
  // Fills the pixel table around a stored pixel (column, row).
  void UpdatePixValue(uint32_t column, uint32_t row);
  void AutoLevel();
  void ComputeStat();

 private:
  void BuildGeorefTab(QTabWidget* tabs);
  void BuildColourTab(QTabWidget* tabs);
  void BuildChannelTabs(QTabWidget* tabs);
  void BuildPixelTab(QTabWidget* tabs);
  void BuildStatTab(QTabWidget* tabs);

  void ResetValues();
  void ShowValues();
  void ShowLabels();
  void DrawCurves();
  // The palette switch and text into the context.
  void ApplyPalette(XGeoRasterContext* context);
  // The channels' levels and the filter, composition and gradient settings into a
  // context, made active.
  void WriteSettings(XGeoRasterContext* context);
  // Channels 1 and 2 take channel 0's gamma, minimum and maximum.
  void CopyFirstChannel();
  // The georeference fields and the dial from the raster.
  void ShowGeoref();

  XGeoRaster* m_Raster = nullptr;  // not owned

  // Working values.
  double m_Gamma[3];
  uint8_t m_Min[3];
  uint8_t m_Max[3];
  uint8_t m_Channel[3];
  bool m_RankOn;
  uint16_t m_RankWindow;
  uint16_t m_RankCentile;
  bool m_MatrixOn;
  int32_t m_Matrix[10];
  bool m_Additive;
  bool m_Magnitude;
  bool m_Direction;
  bool m_PaletteOn;
  bool m_Updating = false;  // set while ShowValues sets the controls

  // The georeference shown by Update: a field whose text is still the one shown gives
  // the raster's exact value, not its rounded display.
  double m_GeorefValue[3] = {0., 0., 0.};
  QString m_GeorefText[3];

  QImage m_Curves;

  QLineEdit* m_Name = nullptr;
  QLineEdit* m_Georef[3] = {nullptr, nullptr, nullptr};  // Xmin, Ymax, pixel size
  QDial* m_Dial = nullptr;
  QLabel* m_CurveLabel = nullptr;
  QCheckBox* m_Synchro = nullptr;
  QCheckBox* m_ApplyImage = nullptr;
  QCheckBox* m_ApplyClass = nullptr;
  QCheckBox* m_AdditiveBox = nullptr;
  QTabWidget* m_ChannelTabs = nullptr;
  QSlider* m_GammaSlider[3] = {nullptr, nullptr, nullptr};
  QSlider* m_MinSlider[3] = {nullptr, nullptr, nullptr};
  QSlider* m_MaxSlider[3] = {nullptr, nullptr, nullptr};
  QSlider* m_ChannelSlider[3] = {nullptr, nullptr, nullptr};
  QLabel* m_GammaLabel[3] = {nullptr, nullptr, nullptr};
  QLabel* m_MinLabel[3] = {nullptr, nullptr, nullptr};
  QLabel* m_MaxLabel[3] = {nullptr, nullptr, nullptr};
  QLabel* m_ChannelLabel[3] = {nullptr, nullptr, nullptr};
  QCheckBox* m_RankBox = nullptr;
  QSpinBox* m_WindowSpin = nullptr;
  QSpinBox* m_CentileSpin = nullptr;
  QCheckBox* m_MatrixBox = nullptr;
  QSpinBox* m_MatrixSpin[10] = {};
  QCheckBox* m_MagnitudeBox = nullptr;
  QCheckBox* m_DirectionBox = nullptr;
  QCheckBox* m_PaletteBox = nullptr;
  QTextEdit* m_PaletteText = nullptr;
  QSpinBox* m_ColumnSpin = nullptr;
  QSpinBox* m_RowSpin = nullptr;
  QTableWidget* m_PixelTable = nullptr;
  QTextEdit* m_StatText = nullptr;
};
