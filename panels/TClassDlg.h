// The class inspector: every object of one class in a sortable table (the two state
// columns, one column per attribute, the point and part counts and the frame), picked by a
// theme and a class; switches objects on and off, makes one the current selection, gives
// the selected ones a style of their own or takes it away, and copies the table.
#pragma once

#include <QAbstractItemModel>
#include <QWidget>

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "TObjectList.h"
#include "TPanelTools.h"
#include "XFrame.h"
#include "XGeoVector.h"

class QComboBox;
class QSortFilterProxyModel;
class QTreeView;
class XGeoBase;
class XGeoClass;

// The objects of one class, one row each. Attribute values are read on demand, row by
// row: the current object's list serves the cells of one row, and a cache of the last 100
// lists read serves scrolling back. The sort keys of the attribute columns are read once,
// one object after the other, at the first sort on one of them.
class TClassItemModel : public QAbstractItemModel, public TObjectList::TSortKeys {
  Q_OBJECT

 public:
  explicit TClassItemModel(QObject* parent);

  // Shows the class, which must have at least one object: its first object's attributes
  // number the columns.
  void SetClass(XGeoClass* cls);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  const TObjectList::TSortKey* SortKeyOf(const QModelIndex& index) const override;

  static constexpr size_t CacheCapacity = 100;

 private:
  int PairCount() const { return int(m_Names.size()); }
  // Makes the object current: its list from the cache, else read and cached.
  void MakeCurrent(XGeoVector* object) const;
  QVariant AttributeCell(XGeoVector* object, int pair) const;
  QVariant FixedCell(const XGeoVector* object, int column) const;
  // The key of an attribute cell; the keys of every row are read at the first request.
  const TObjectList::TSortKey& SortKey(int row, int pair) const;

  XGeoClass* m_Class = nullptr;
  // The attribute names that head the columns: those of the first object, kept for the
  // model's life, since a model may not change its column count unannounced.
  std::vector<std::string> m_Names;
  mutable std::vector<std::string> m_Attributes;  // name, value, ... of the current object
  mutable XGeoVector* m_Current = nullptr;
  // The cache: lists by object, most recently used first.
  using Entry = std::pair<XGeoVector*, std::vector<std::string>>;
  mutable std::list<Entry> m_Lru;
  mutable std::unordered_map<XGeoVector*, std::list<Entry>::iterator> m_Cached;
  // Sort keys of the attribute columns, row after row; empty until the first sort.
  mutable std::vector<TObjectList::TSortKey> m_Keys;
};

class TClassDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TClassDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
  void SetBase(XGeoBase* base) { m_Base = base; }

  // Refreshes the panel after the data base changed: the layers again, an empty table.
  void UpdateBase();

  // What the tests look at.
  QTreeView* Tree() const { return m_Tree; }
  QComboBox* ThemeCombo() const { return m_Theme; }
  QComboBox* ClassCombo() const { return m_Class; }

 public slots:
  void UpdateLayer();
  void ViewClass();
  void ZoomClass();
  void SelectObject(const QModelIndex& index);
  void ClickList(const QModelIndex& index);
  void CopyClipboard();
  void ChangeRepres();
  void DeleteRepres();

 signals:
  void sgUpdateSelection(XGeoVector*);
  void sgUpdateFrame(XFrame*);
  void sgZoomFrame(XFrame*);
  // Before an object's own style is replaced: the window stops its render pass.
  void sgStopRender();

 private:
  XGeoClass* CurrentClass() const;
  void BaseChanged();

  XGeoBase* m_Base = nullptr;
  QSortFilterProxyModel* m_Proxy = nullptr;
  QTreeView* m_Tree = nullptr;
  QComboBox* m_Theme = nullptr;
  QComboBox* m_Class = nullptr;
};
