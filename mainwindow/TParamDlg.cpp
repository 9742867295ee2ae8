/*
 * Builds a form from descriptor texts, checks what the user typed and keeps the confirmed values.
 * Parameters are first only recorded; InitDlg then creates one widget per descriptor, so that
 * m_Descriptors, m_Types and m_Widgets share one index, and the casts from QWidget rely on that
 * match. The pickers are chained by signals: a new theme refills the classes, and a new class
 * refills the attributes. Compute reads the rows in order through ValueOf and accepts the dialog
 * only when no row is refused.
 */
#include "TParamDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "TPanelTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoVector.h"

namespace {

const int kFieldSpan = 5;      // the widget of a row spans columns 1 to 5
const int kHelpLine = 18;      // pixels per line of a help box, and the least per text line
const int kTextLine = 24;      // the most pixels per line of a multi-line text
const int kDefaultLines = 10;  // lines of a multi-line text without its own height

// Numbers in the C locale, without group separators: the bare C locale would take
// "1,000", which the reading then turns into 0.
QLocale NumberLocale() {
  QLocale locale = QLocale::c();
  locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
  return locale;
}

// Standard notation refuses an exponent such as "1e3". The locale is set here so that typing is
// judged by the same rules as the conversion in ValueOf.
QDoubleValidator* RealValidator(double bottom, double top, QObject* owner) {
  auto* validator = new QDoubleValidator(bottom, top, 2, owner);
  validator->setNotation(QDoubleValidator::StandardNotation);
  validator->setLocale(NumberLocale());
  return validator;
}

QIntValidator* IntValidator(int bottom, int top, QObject* owner) {
  auto* validator = new QIntValidator(bottom, top, owner);
  validator->setLocale(NumberLocale());
  return validator;
}

// A bound that does not read as a number becomes 0.
double Bound(const QString& text) { return NumberLocale().toDouble(text); }

// The text is read as a real and clamped before the cast, since converting a double outside the
// int range is undefined. "3000000000" gives 2147483647, and "2.9" is cut to 2.
int IntBound(const QString& text) {
  const double value = Bound(text);
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// The visible text is for reading only; the item's user data carries the name's own bytes, and
// PickedBytes takes those back.
void AddName(QComboBox* picker, const std::string& bytes) {
  picker->addItem(TPanelTools::ShownName(bytes), TPanelTools::NameBytes(bytes));
}

// An empty picker has no current data, which ends up as an empty string.
std::string PickedBytes(const QComboBox* picker) {
  return picker->currentData().toByteArray().toStdString();
}

}  // namespace

TParamDlg::TParamDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TParamDlg::AddParameter(const QString& descriptor, int type) {
  m_Descriptors.push_back(descriptor);
  m_Types.push_back(type);
}

// Before InitDlg there is no widget yet, so the index is only remembered and InitDlg applies it at
// its end; afterwards the field changes at once.
void TParamDlg::SetPassword(int index) {
  m_Passwords.push_back(index);
  HideTyping(index);
}

// The type test also protects the cast: a ParamText row is built as a QLineEdit. An index out of
// range or of another type is ignored.
void TParamDlg::HideTyping(int index) {
  if (index >= 0 && index < static_cast<int>(m_Widgets.size()) && m_Types[index] == ParamText)
    static_cast<QLineEdit*>(m_Widgets[index])->setEchoMode(QLineEdit::Password);
}

void TParamDlg::AddPickerRow(int row, QLabel* label, QComboBox* picker) {
  auto* grid = static_cast<QGridLayout*>(layout());
  grid->addWidget(label, row, 0);
  grid->addWidget(picker, row, 1, 1, kFieldSpan);
}

void TParamDlg::InitDlg() {
  auto* grid = new QGridLayout;
  setLayout(grid);

  // The pickers and their labels exist in any case; a row is placed only under the
  // rows above it, and what is not placed stays hidden and empty.
  struct Picker {
    // A reference to the member pointer, so that the loop below sets m_ThemePicker, m_ClassPicker
    // and m_AttributePicker themselves.
    QComboBox*& box;
    const char* label;
    bool shown;
  };
  // Each picker depends on the one above it: with ShowTheme false, neither classes nor attributes
  // are shown, whatever their own flags say.
  m_bClassShown = ShowTheme && ShowClass;
  m_bAttributeShown = m_bClassShown && ShowAttribute;
  const Picker pickers[] = {{m_ThemePicker, "Thème : ", ShowTheme},
                            {m_ClassPicker, "Classe : ", m_bClassShown},
                            {m_AttributePicker, "Attribut : ", m_bAttributeShown}};
  int row = 0;
  for (const Picker& picker : pickers) {
    picker.box = new QComboBox(this);
    auto* label = new QLabel(tr(picker.label), this);
    if (picker.shown) {
      AddPickerRow(row++, label, picker.box);
    } else {
      picker.box->hide();
      label->hide();
    }
  }

  // These default validators must exist before the loop below, because BuildField hands them to
  // the number fields that have no bounds of their own.
  m_RealValidator = RealValidator(-10000000.0, 10000000.0, this);
  m_IntValidator = IntValidator(0, 1000000, this);

  // Parameter rows continue below the pickers: with theme and class shown, the first parameter
  // lands on grid row 2.
  for (size_t i = 0; i < m_Descriptors.size(); ++i) {
    const QStringList fields = m_Descriptors[i].split(':');
    auto* label = new QLabel(fields[0] + " : ", this);
    QWidget* field = BuildField(static_cast<int>(i), fields);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1, 1, kFieldSpan);
    m_Widgets.push_back(field);
    ++row;
  }
  for (int index : m_Passwords) HideTyping(index);

  auto* compute = new QPushButton(tr("Calculer"), this);
  auto* cancel = new QPushButton(tr("Annuler"), this);
  if (OkMode) {
    compute->setText(tr("OK"));
    grid->addWidget(compute, row, 5, Qt::AlignRight);
    grid->addWidget(cancel, row, 0, Qt::AlignLeft);
  } else {
    grid->addWidget(compute, row, 2, 1, 2, Qt::AlignCenter);
    cancel->hide();
  }

  connect(m_ThemePicker, &QComboBox::currentIndexChanged, this, &TParamDlg::UpdateLayer);
  connect(m_ClassPicker, &QComboBox::currentIndexChanged, this, &TParamDlg::UpdateClass);
  connect(compute, &QPushButton::clicked, this, &TParamDlg::Compute);
  connect(cancel, &QPushButton::clicked, this, &TParamDlg::reject);
}

QWidget* TParamDlg::BuildField(int index, const QStringList& fields) {
  switch (m_Types[index]) {
    case ParamReal:
    case ParamInteger: {
      auto* edit = new QLineEdit(fields.value(1), this);
      // "Pas:1.5:0:10" splits into four fields and gets the bounds 0 and 10; "Pas:1.5:0" has
      // three, so its lone bound is ignored and the default validator applies.
      const bool bounded = fields.size() == 4;
      if (m_Types[index] == ParamReal)
        edit->setValidator(bounded ? RealValidator(Bound(fields[2]), Bound(fields[3]), this)
                                   : m_RealValidator);
      else
        edit->setValidator(bounded ? IntValidator(IntBound(fields[2]), IntBound(fields[3]), this)
                                   : m_IntValidator);
      return edit;
    }
    case ParamList: {
      auto* list = new QComboBox(this);
      // The length test also drops the empty field left by a trailing ':'.
      for (int f = 1; f < fields.size(); ++f)
        if (fields[f].size() >= 2) list->addItem(fields[f]);
      return list;
    }
    case ParamCheck: {
      auto* box = new QCheckBox(this);
      // Only the presence of a second field counts, not its text: "Trace:" and "Trace:0" both
      // start checked.
      box->setChecked(fields.size() >= 2);
      return box;
    }
    case ParamHelp: {
      const QStringList lines = fields.mid(1);
      auto* help = new QPlainTextEdit(lines.join('\n'), this);
      help->setReadOnly(true);
      // The count includes the label, which leaves one spare line in the maximum: three help lines
      // make four fields, so 54 to 72 pixels.
      const int count = static_cast<int>(fields.size());
      help->setMaximumHeight(kHelpLine * count);
      help->setMinimumHeight(kHelpLine * (count - 1));
      qsizetype longest = 0;
      for (const QString& line : lines) longest = std::max(longest, line.size());
      help->setMinimumWidth(static_cast<int>(longest));
      return help;
    }
    case ParamMultiLine: {
      bool ok = false;
      int lines = fields.size() >= 2 ? fields[1].toInt(&ok, 10) : 0;
      // A missing, unreadable, zero or negative height falls back to the default: "Note:3" gives
      // 54 to 72 pixels, "Note:0" gives 180 to 240.
      if (!ok || lines <= 0) lines = kDefaultLines;
      auto* text = new QPlainTextEdit(this);
      text->setMaximumHeight(kTextLine * lines);
      text->setMinimumHeight(kHelpLine * lines);
      return text;
    }
    default:  // ParamText, and any code outside the table, is a plain text field
      return new QLineEdit(fields.value(1), this);
  }
}

void TParamDlg::SetBase(XGeoBase* base) {
  // Stored before the clear, whose index change can already run UpdateLayer, so that the slot
  // works with the new base.
  m_Base = base;
  m_ThemePicker->clear();
  if (m_Base == nullptr || !ShowTheme) return;
  for (const XGeoLayer* layer : m_Base->Layers) AddName(m_ThemePicker, layer->Name());
}

void TParamDlg::UpdateLayer() {
  // Clearing a filled picker and adding its first entry both change the current index, so
  // UpdateClass runs without being called here.
  m_ClassPicker->clear();
  if (m_Base == nullptr || !m_bClassShown) return;
  const std::string theme = PickedBytes(m_ThemePicker);
  // Two folders of the same name give two layers of that name: all of them count.
  for (const XGeoLayer* layer : m_Base->Layers) {
    if (layer->Name() != theme) continue;
    for (const XGeoClass* cls : layer->Classes) AddName(m_ClassPicker, cls->Name());
  }
}

void TParamDlg::UpdateClass() {
  m_AttributePicker->clear();
  if (m_Base == nullptr || !m_bAttributeShown) return;
  XGeoClass* cls = m_Base->FindClass(PickedBytes(m_ThemePicker), PickedBytes(m_ClassPicker));
  if (cls == nullptr || cls->Objects.empty()) return;
  std::vector<std::string> attributes;
  cls->Objects.front()->ReadAttributes(attributes);
  // Only the entries at even positions are offered: from a list of four, those at 0 and 2.
  for (size_t i = 0; i < attributes.size(); i += 2) AddName(m_AttributePicker, attributes[i]);
}

// The value of the index-th row; false when its number is not acceptable.
bool TParamDlg::ValueOf(int index, QVariant& value) {
  QWidget* widget = m_Widgets[index];
  switch (m_Types[index]) {
    case ParamList:
      value = static_cast<QComboBox*>(widget)->currentText();
      return true;
    case ParamCheck:
      value = static_cast<QCheckBox*>(widget)->isChecked();
      return true;
    case ParamMultiLine:
      value = static_cast<QPlainTextEdit*>(widget)->toPlainText();
      return true;
    case ParamHelp:
      // A help row succeeds with the value left invalid; Compute does not store it.
      return true;
    default:
      break;
  }
  auto* edit = static_cast<QLineEdit*>(widget);
  QString text = edit->text();
  if (const QValidator* validator = edit->validator()) {
    int pos = 0;
    // The field lets incomplete input stand while typing, such as an empty text or 5 for the
    // bounds 10 to 100, and the initial text was set before the validator. Both are refused only
    // here, with the field selected for correction.
    if (validator->validate(text, pos) != QValidator::Acceptable) {
      edit->selectAll();
      edit->setFocus();
      QApplication::beep();
      return false;
    }
  }
  if (m_Types[index] == ParamReal)
    value = NumberLocale().toDouble(text);
  else if (m_Types[index] == ParamInteger)
    value = text.toInt(nullptr, 10);
  else
    value = text;
  return true;
}

void TParamDlg::Compute() {
  ThemeName = PickedBytes(m_ThemePicker);
  ClassName = PickedBytes(m_ClassPicker);
  AttributeName = PickedBytes(m_AttributePicker);
  // Emptied on each attempt, so that a retry after a refused number does not append to the values
  // of the previous one.
  m_Values.clear();
  for (size_t i = 0; i < m_Widgets.size(); ++i) {
    QVariant value;
    if (!ValueOf(static_cast<int>(i), value)) return;
    // Help rows take no place in the list: with a help box, a real and a text, Value(0) is the
    // real and Value(1) the text.
    if (m_Types[i] != ParamHelp) m_Values.append(value);
  }
  accept();
}

QVariant TParamDlg::Value(int index) const {
  if (index < 0 || index >= m_Values.size()) return QVariant();
  return m_Values[index];
}
