// The frame that the import commands share: the conversion of dialog texts, the closing
// steps, the group map of multi-file and folder imports, and the representation given
// to new classes (depth by geometry, random colours, then the standard representation
// and schema of a matching name).
#include <QByteArray>
#include <QStringDecoder>

#include "TMapMainWin.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"

namespace {

// A name of the model as text: UTF-8 when its bytes are valid UTF-8 (the names made from
// file names), else Latin-1 (the standard files and the Latin-1 formats).
QString DecodeName(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(QByteArray::fromStdString(bytes));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The accents folded before a name is matched: only lower-case letters lose theirs. The
// representation search folds nine letters, the schema search the six first.
QString FoldName(QString name, bool forRepres) {
  static const char16_t kFrom[] = u"âéèêôçàîï";
  static const char16_t kTo[] = u"aeeeocaii";
  const int count = forRepres ? 9 : 6;
  for (QChar& c : name) {
    for (int i = 0; i < count; i++) {
      if (c.unicode() == kFrom[i]) {
        c = QChar(kTo[i]);
        break;
      }
    }
  }
  return name;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

std::string TMapMainWin::ToStdString(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData());  // up to the first zero byte
}

void TMapMainWin::FinishImport(const std::string& type, const std::string& path,
                               const std::string& param) {
  InputData.insert(InputData.end(), {type, path, param});
  setWindowModified(true);
  InitClassRepres();
  Base.UpdateFrame();
  UpdateBase(false);
}

XGeoMap* TMapMainWin::OpenImportGroup(const std::string& name) {
  XGeoMap* group = new XGeoMap();
  group->SetName(name);
  Base.AddMap(group);
  return group;
}

bool TMapMainWin::CloseImportGroup(XGeoMap* group) {
  if (group->NbMap() > 0) return true;
  // The drawing pass reads the sources of the base.
  StopRendering();
  Base.RemoveMap(group);
  return false;
}

void TMapMainWin::InitClassRepres() {
  Base.SortClass();
  for (uint32_t i = 0; i < Base.NbClass(); i++) {
    XGeoClass* cls = Base.Class(i);
    XGeoRepres& repres = cls->ClassRepres;
    if (!repres.name.empty()) continue;
    if (!cls->Objects.empty()) {
      const XGeoVector* first = cls->Objects.front();
      if (first->TypeVector() == XGeoVectorRaster) continue;
      // Point and line classes come after the polygon classes.
      repres.zorder = first->IsClosed() ? i : i + 1000;
    }
    uint32_t pen[3], fill[3];
    for (uint32_t& c : pen) c = ColourDraw() % 128;
    for (uint32_t& c : fill) c = 127 + ColourDraw() % 128;
    repres.color = static_cast<int32_t>((pen[0] << 16) | (pen[1] << 8) | pen[2]);
    // A fill that pale would hardly show: none.
    if (fill[0] > 240 && fill[1] > 240 && fill[2] > 240)
      repres.fill_color = -1;
    else
      repres.fill_color = static_cast<int32_t>((fill[0] << 16) | (fill[1] << 8) | fill[2]);
    repres.name = cls->Name();
    FindStandardRepres(cls);
    FindStandardSchema(cls, false);
  }
  Base.SortClass();
}

void TMapMainWin::FindStandardRepres(XGeoClass* cls) {
  const QString name = FoldName(DecodeName(cls->Name()), true);
  // First the names as they stand, then the names folded alike.
  for (bool fold : {false, true}) {
    for (const XGeoRepres* standard : StandardRepres) {
      QString other = DecodeName(standard->name);
      if (fold) other = FoldName(other, true);
      if (!SameName(other, name)) continue;
      cls->ClassRepres = *standard;
      return;
    }
  }
}

void TMapMainWin::FindStandardSchema(XGeoClass* cls, bool byLayer) {
  if (!cls->Schema.Attributes.empty()) return;
  std::string name = cls->Name();
  if (byLayer && cls->OwnerLayer != nullptr) name = cls->OwnerLayer->Name();
  const QString folded = FoldName(DecodeName(name), false);
  for (auto it = StandardSchemas.rbegin(); it != StandardSchemas.rend(); ++it) {
    if (!SameName(DecodeName((*it)->SchemaName), folded)) continue;
    cls->Schema.SchemaName = (*it)->SchemaName;
    cls->Schema.Attributes = (*it)->Attributes;
    return;
  }
}
