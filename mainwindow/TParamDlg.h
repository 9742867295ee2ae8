// The generic parameter dialog: the caller describes each value it needs by a
// descriptor text and a type code, and gets back the confirmed values as variants.
//
// A descriptor is split at every ':' (empty fields kept); field 1 is the row's label.
//   ParamText      field 2: the initial text                               -> QString
//   ParamReal      field 2: the initial text; with exactly four fields,
//                  fields 3 and 4 are the bounds (else -1e7 to 1e7)          -> double
//   ParamInteger   the same, bounds 0 to 1000000 by default                 -> int
//   ParamList      every further field of two characters or more is a choice -> QString
//   ParamCheck     checked when the descriptor has a second field            -> bool
//   ParamHelp      every further field is one line of a read-only box        (no value)
//   ParamMultiLine field 2: the height in lines (10 when absent)             -> QString
// Numbers are read in the C locale, with two decimals and no group separator.
//
// Above the parameters the dialog can show three linked pickers of the data base:
// theme (layer), class and attribute. Each entry keeps the bytes of its name, which
// come back unchanged in ThemeName, ClassName and AttributeName whatever their
// encoding, so that XGeoBase::FindClass finds the class again.
//
// Use: construct, set the title and the four flags, AddParameter for each value,
// InitDlg, SetBase when a picker is shown, exec; after a confirmed run read Value(i)
// for the parameters that are not help boxes, in their order, and the three names.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>
#include <string>
#include <vector>

class QComboBox;
class QDoubleValidator;
class QIntValidator;
class QLabel;
class QPushButton;
class QWidget;
class XGeoBase;

enum TParamDlgFieldType {
  ParamText = 0,
  ParamReal = 1,
  ParamInteger = 2,
  ParamList = 3,
  ParamCheck = 4,
  ParamHelp = 5,
  ParamMultiLine = 6
};

class TParamDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TParamDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  void AddParameter(const QString& descriptor, int type);
  // The text parameter of that index (in the order of AddParameter) hides what is
  // typed, for passwords and keys; its value comes back as usual.
  void SetPassword(int index);
  // Builds the widgets; once, after the last AddParameter and before SetBase.
  void InitDlg();
  // Fills the theme picker with the base's layers, in order, which fills the others.
  void SetBase(XGeoBase* base);

  // The index-th confirmed value; an invalid variant out of range.
  QVariant Value(int index) const;
  int ValueCount() const { return static_cast<int>(m_Values.size()); }

  std::string AttributeName;
  std::string ClassName;
  std::string ThemeName;
  bool ShowTheme = true;
  bool ShowClass = true;
  bool ShowAttribute = true;
  bool OkMode = false;  // "OK" and "Annuler" in place of "Calculer"

 public slots:
  // Lists the classes of every layer named as the chosen theme.
  void UpdateLayer();
  // Lists the attributes of the first object of the chosen class.
  void UpdateClass();
  // Checks the numbers and, when all are acceptable, keeps the values and accepts.
  void Compute();

 private:
  void AddPickerRow(int row, QLabel* label, QComboBox* picker);
  // The field of a text parameter marked by SetPassword hides what is typed.
  void HideTyping(int index);
  QWidget* BuildField(int index, const QStringList& fields);
  bool ValueOf(int index, QVariant& value);

  XGeoBase* m_Base = nullptr;
  std::vector<QString> m_Descriptors;
  std::vector<int> m_Types;
  std::vector<int> m_Passwords;
  QComboBox* m_ThemePicker = nullptr;
  QComboBox* m_ClassPicker = nullptr;
  QComboBox* m_AttributePicker = nullptr;
  bool m_bClassShown = false;
  bool m_bAttributeShown = false;
  QDoubleValidator* m_RealValidator = nullptr;
  QIntValidator* m_IntValidator = nullptr;
  std::vector<QWidget*> m_Widgets;
  QList<QVariant> m_Values;
};
