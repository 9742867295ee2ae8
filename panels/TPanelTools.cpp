/*
 * Holds the conversion rules between the data model's bytes, table cells and copied text, as free
 * functions without shared state besides the one-time meta-type registration.
 */
#include "TPanelTools.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cmath>

#include "XGeoMap.h"

namespace TPanelTools {

void RegisterMetaTypes() {
  static const bool registered = [] {
    qRegisterMetaType<XGeoVector*>("XGeoVector*");
    qRegisterMetaType<XGeoClass*>("XGeoClass*");
    qRegisterMetaType<XGeoInfo*>("XGeoInfo*");
    qRegisterMetaType<XFrame*>("XFrame*");
    qRegisterMetaType<XPt2D>("XPt2D");
    return true;
  }();
  (void)registered;
}

QString ShownName(const std::string& bytes) {
  // Stateless makes a sequence cut off at the end count as an error too. The lone byte E9 is
  // invalid UTF-8 and shows as Latin-1 "é", while C3 A9 decodes to the same letter.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArray::fromStdString(bytes));
  if (utf8.hasError()) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
  return text;
}

QByteArray NameBytes(const std::string& bytes) { return QByteArray::fromStdString(bytes); }

bool SourceIsUtf8(const XGeoVector* object) {
  const XGeoMap* map = object != nullptr ? object->Map() : nullptr;
  return map != nullptr && map->Utf8;
}

QString ObjectText(const std::string& bytes, const XGeoVector* object) {
  if (SourceIsUtf8(object)) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

QVariant NumberCell(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (ok && std::isfinite(value)) return value;
  return text;
}

QString NumberText(double value) { return QString::number(value, 'g', 15); }

QString CopyText(const QVariant& cell) {
  switch (cell.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return NumberText(cell.toDouble());
    default:
      return cell.toString();
  }
}

}  // namespace TPanelTools
