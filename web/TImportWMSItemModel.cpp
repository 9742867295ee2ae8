/*
 * Presents the layers of an XWmsServer as a read-only flat grid. SetServer supplies the source and
 * the title encoding; after that rowCount and data query the server on each call, so nothing is
 * cached here and a change of its content must be bracketed by a model reset.
 */
#include "TImportWMSItemModel.h"

#include <QCoreApplication>
#include <QString>

#include <string>

#include "XWmsServer.h"

namespace {

QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The header texts, translatable under the model's name.
QString Tr(const char* text) { return QCoreApplication::translate("TImportWMSItemModel", text); }

}  // namespace

TImportWMSItemModel::TImportWMSItemModel(QObject* parent) : QAbstractItemModel(parent) {}

void TImportWMSItemModel::SetServer(XWmsServer* server, bool utf8) {
  beginResetModel();
  m_Server = server;
  m_bUtf8 = utf8;
  endResetModel();
}

int TImportWMSItemModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !m_Server) return 0;
  return int(m_Server->NbLayerRows());
}

int TImportWMSItemModel::columnCount(const QModelIndex&) const { return kColumns; }

// Makes an index without checking the range, which leaves data to reject rows and columns outside
// the table.
QModelIndex TImportWMSItemModel::index(int row, int column, const QModelIndex&) const {
  return createIndex(row, column);
}

QModelIndex TImportWMSItemModel::parent(const QModelIndex&) const { return QModelIndex(); }

QVariant TImportWMSItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole || !m_Server || index.row() < 0) return {};
  const int column = index.column();
  if (column < 0 || column >= kColumns) return QString();
  const uint32_t row = uint32_t(index.row());
  uint32_t first = 0;
  const XWmsLayer* layer = m_Server->FindLayerRow(row, first);
  if (!layer) return {};
  // FindLayerRow sets first to the layer's first table row, so the difference is the style's
  // position: with first 4, row 6 is style 2. A layer without styles gives 0, which the size test
  // below turns into an empty cell.
  const uint32_t style = row - first;
  switch (column) {
    case 0:
      // This is the model's own row number, so it stays with its layer when a proxy sorts the
      // view.
      return QVariant(uint(row));
    case 1:
      return Latin1(layer->Name);
    case 2:
      return m_bUtf8 ? QString::fromUtf8(layer->Title.data(), qsizetype(layer->Title.size()))
                     : Latin1(layer->Title);
    case 3:
      return layer->Boxes.empty() ? QString() : Latin1(layer->Boxes.front().Crs);
    default:
      return style < layer->Styles.size() ? Latin1(layer->Styles[style].Name) : QString();
  }
}

QVariant TImportWMSItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_Server) return {};
  switch (section) {
    case 0:
      return Tr("ID");
    case 1:
      return Tr("Nom");
    case 2:
      return Tr("Titre");
    case 3:
      return Tr("SRS/CRS");
    case 4:
      return Tr("Style");
    default:
      return QString();
  }
}
