// The radiometry panel's work on its raster: showing it, writing the working values into
// its display context or those of its class, its georeference, its pixels and its
// statistics. Each use of the raster holds its lock, let go before any signal.
#include <QCheckBox>
#include <QDial>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>

#include <cmath>
#include <vector>

#include "TGammaDlg.h"
#include "TGeoRaster.h"
#include "TWaitCursor.h"
#include "XBaseImage.h"
#include "XGeoClass.h"
#include "XGeoObject.h"
#include "XGeoRasterContext.h"

namespace {

// The raster that an object is, or null: a vector object of the raster geometry type.
XGeoRaster* AsRaster(XGeoObject* object) {
  if (object == nullptr || object->ObjectType() != XGeoObjectVector) return nullptr;
  XGeoVector* vector = static_cast<XGeoVector*>(object);
  if (vector->TypeVector() != XGeoVectorRaster) return nullptr;
  return dynamic_cast<XGeoRaster*>(vector);
}

// A number typed into a georeference field; a text that does not convert, or converts to
// no finite number, gives 0.
double FieldValue(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.;
}

// The stored pixel of a displayed one: the raster layer draws the stored image turned by
// its rotation, so a displayed position is turned back.
void StoredPixel(const XGeoRaster* raster, int column, int row, int* storedColumn, int* storedRow) {
  const int w = int(raster->Width()), h = int(raster->Height());
  switch (raster->Rotation()) {
    case 1:
      *storedColumn = w - 1 - row;
      *storedRow = column;
      break;
    case 2:
      *storedColumn = w - 1 - column;
      *storedRow = h - 1 - row;
      break;
    case 3:
      *storedColumn = row;
      *storedRow = h - 1 - column;
      break;
    default:
      *storedColumn = column;
      *storedRow = row;
  }
}

}  // namespace

void TGammaDlg::ShowGeoref() {
  m_GeorefValue[0] = m_Raster->XMin();
  m_GeorefValue[1] = m_Raster->YMax();
  m_GeorefValue[2] = m_Raster->PixelSize();
  m_GeorefText[0] = QString::number(m_GeorefValue[0], 'f', 2);
  m_GeorefText[1] = QString::number(m_GeorefValue[1], 'f', 2);
  m_GeorefText[2] = QString::number(m_GeorefValue[2]);
  for (int k = 0; k < 3; k++) m_Georef[k]->setText(m_GeorefText[k]);
  m_Dial->setValue(DialPosition(m_Raster->Rotation()));
}

void TGammaDlg::Update(XGeoObject* object) {
  m_Raster = AsRaster(object);
  if (m_Raster == nullptr) {
    m_Name->clear();
    ResetValues();
    ShowValues();
    DrawCurves();
    return;
  }
  XGeoRaster* raster = m_Raster;
  m_Name->setText(QFile::decodeName(QByteArray::fromStdString(raster->Name())));
  bool active = false;
  bool hasContext = false;
  {
    auto lock = raster->Lock();
    ShowGeoref();
    XGeoRasterContext* context = raster->Context();
    hasContext = context != nullptr;
    if (context != nullptr) {
      const int channels = context->NbChannel() == 3 ? 3 : 1;
      for (int c = 0; c < channels; c++)
        context->GetChannelInfo(uint16_t(c), &m_Gamma[c], &m_Min[c], &m_Max[c], nullptr);
      if (channels == 1) CopyFirstChannel();
      m_RankOn = context->RankOn;
      m_RankWindow = context->RankRadius;
      m_RankCentile = context->RankPercent;
      m_MatrixOn = context->KernelOn;
      m_Matrix[0] = context->KernelDivisor;
      for (int k = 0; k < 9; k++) m_Matrix[k + 1] = context->Kernel[k];
      m_Additive = context->ComposeOr;
      active = context->Active;
    }
  }
  if (!hasContext) {
    ResetValues();
    ShowValues();
    DrawCurves();
    m_ApplyImage->setChecked(false);
  } else {
    // The boxes' state changes run CheckApplyImage with the values just read.
    ShowValues();
    DrawCurves();
    if (active) {
      m_ApplyImage->setChecked(true);
      m_AdditiveBox->setChecked(m_Additive);
    }
  }
  // The raster may have gone meanwhile: a slot run above can lead to a new Update.
  if (m_Raster != raster) return;
  m_RowSpin->setRange(2, int(raster->Height()) - 3);
  m_ColumnSpin->setRange(2, int(raster->Width()) - 3);
}

void TGammaDlg::ApplyPalette(XGeoRasterContext* context) {
  if (!m_PaletteOn) {
    context->SetPalette(nullptr);
    return;
  }
  uint8_t rgb[768];
  ParsePalette(m_PaletteText->toPlainText(), rgb);
  context->SetPalette(rgb);
}

void TGammaDlg::WriteSettings(XGeoRasterContext* context) {
  const uint16_t channels = context->NbChannel() == 3 ? 3 : 1;
  for (uint16_t c = 0; c < channels; c++) context->SetGamma(c, m_Gamma[c], m_Min[c], m_Max[c]);
  context->RankOn = m_RankOn;
  context->RankRadius = m_RankWindow;
  context->RankPercent = m_RankCentile;
  context->KernelOn = m_MatrixOn;
  context->KernelDivisor = m_Matrix[0];
  for (int k = 0; k < 9; k++) context->Kernel[k] = m_Matrix[k + 1];
  context->ComposeOr = m_AdditiveBox->isChecked();
  context->MagnitudeOn = m_Magnitude;
  context->DirectionOn = m_Direction;
  context->Active = true;
}

void TGammaDlg::CheckApplyImage(int) {
  XGeoRaster* raster = m_Raster;
  if (raster == nullptr) return;
  {
    auto lock = raster->Lock();
    if (m_ApplyImage->isChecked()) {
      if (!raster->CreateContext()) return;
      XGeoRasterContext* context = raster->Context();
      WriteSettings(context);
      for (int c = 0; c < 3; c++) context->ChannelMap[c] = m_Channel[c];
      ApplyPalette(context);
    } else {
      raster->DeleteContext();
    }
  }
  if (m_ApplyClass->isChecked()) CheckApplyClass(0);
  {
    auto lock = raster->Lock();
    raster->ApplyContext();
  }
  emit sgUpdateBase(true);
}

void TGammaDlg::CheckApplyClass(int) {
  if (m_Raster == nullptr || m_Raster->OwnerClass == nullptr) return;
  const bool apply = m_ApplyClass->isChecked();
  for (XGeoVector* object : m_Raster->OwnerClass->Objects) {
    XGeoRaster* raster = AsRaster(object);
    if (raster == nullptr) continue;
    auto lock = raster->Lock();
    if (!apply) {
      raster->DeleteContext();
    } else {
      // A raster whose context cannot be made is skipped. Each keeps its own source
      // channels and palette.
      if (!raster->CreateContext()) continue;
      WriteSettings(raster->Context());
    }
    raster->ApplyContext();
  }
  emit sgUpdateBase(true);
}

void TGammaDlg::ApplyGeoref() {
  XGeoRaster* raster = m_Raster;
  if (raster == nullptr) return;
  // A field still showing what Update wrote keeps the raster's exact value: the origin
  // is shown rounded to 2 decimals, and applying that display would move the image.
  double value[3];
  for (int k = 0; k < 3; k++) {
    const QString text = m_Georef[k]->text();
    value[k] = text == m_GeorefText[k] ? m_GeorefValue[k] : FieldValue(text);
  }
  if (!(value[2] > 0.)) {
    // The raster model needs a positive pixel size: nothing is applied.
    auto lock = raster->Lock();
    ShowGeoref();
    return;
  }
  {
    auto lock = raster->Lock();
    raster->SetGeoref(value[0], value[1], value[2]);
    raster->SetRotation(int16_t(DialRotation(m_Dial->value())));
  }
  for (int k = 0; k < 3; k++) {
    m_GeorefValue[k] = value[k];
    m_GeorefText[k] = m_Georef[k]->text();
  }
  emit sgUpdateGeoref(raster);
}

void TGammaDlg::UpdatePix(double x, double y) {
  if (m_Raster == nullptr) return;
  int column = 0, row = 0, storedColumn = 0, storedRow = 0;
  {
    auto lock = m_Raster->Lock();
    if (!m_Raster->GroundToPixel(x, y, &column, &row)) return;
    StoredPixel(m_Raster, column, row, &storedColumn, &storedRow);
  }
  m_ColumnSpin->setValue(storedColumn);
  m_RowSpin->setValue(storedRow);
}

void TGammaDlg::SpinChanged() {
  UpdatePixValue(uint32_t(m_ColumnSpin->value()), uint32_t(m_RowSpin->value()));
}

void TGammaDlg::UpdatePixValue(uint32_t column, uint32_t row) {
  TGeoRaster* raster = dynamic_cast<TGeoRaster*>(m_Raster);
  if (raster == nullptr) return;
  std::vector<double> values;
  uint32_t samples = 0;
  {
    auto lock = raster->Lock();
    if (!raster->OpenImage() || raster->Image().Image() == nullptr) return;
    values.assign(25 * size_t(raster->Image().Image()->NbSample), 0.);
    const bool read = raster->GetRawPixel(column, row, 2, values.data(), &samples);
    raster->ReleaseImage();
    if (!read || size_t(samples) * 25 > values.size()) return;
  }
  for (int i = 0; i < 5; i++) {
    for (int j = 0; j < 5; j++) {
      QString text;
      const double* pixel = values.data() + size_t(i * 5 + j) * samples;
      for (uint32_t k = 0; k < samples; k++) text += QString("%1; ").arg(QString::number(pixel[k]));
      m_PixelTable->item(i, j)->setText(text);
    }
  }
}

void TGammaDlg::AutoLevel() {
  XGeoRaster* raster = m_Raster;
  if (raster == nullptr) return;
  raster->AutoLevel(0.001);
  Update(raster);
  emit sgUpdateBase(true);
}

void TGammaDlg::ComputeStat() {
  TGeoRaster* raster = dynamic_cast<TGeoRaster*>(m_Raster);
  if (raster == nullptr) return;
  TWaitCursor wait;
  // A failed run leaves no figures of an earlier one.
  m_StatText->clear();
  QString text;
  {
    auto lock = raster->Lock();
    if (!raster->OpenImage() || raster->Image().Image() == nullptr) return;
    const uint32_t n = raster->Image().Image()->NbSample;
    std::vector<double> min(n), max(n), mean(n);
    std::vector<int32_t> noData(n);
    // Samples at or below the terrain grids' no-data value, or not a number, are no
    // data; every other sample counts, heights and reflectances below 256 included.
    const bool done =
        raster->ComputeStatistics(min.data(), max.data(), mean.data(), noData.data(), -9999.);
    raster->ReleaseImage();
    if (!done) return;
    text = "Canal\tMin\tMean\tMax\tNoData\n";
    for (uint32_t i = 0; i < n; i++)
      text += QString("%1\t%2\t%3\t%4\t%5\n")
                  .arg(i)
                  .arg(QString::number(min[i]), QString::number(mean[i]), QString::number(max[i]))
                  .arg(noData[i]);
  }
  m_StatText->setPlainText(text);
}
