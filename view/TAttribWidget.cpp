/*
 * Builds an editing form at run time from an XML model and converts between its widgets and a flat
 * list of strings. The grid itself holds the form's state: row 0 is the model path, and from row 1
 * on column 0 carries a field's name and column 1 its editor. Loading a model replaces those rows.
 * An edit by the user walks them again to rebuild the list, while a list handed in is matched to
 * the rows by name.
 */
#include "TAttribWidget.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolButton>

#include <climits>
#include <cmath>

#include "XParserXML.h"

namespace {

// A bound of an integer field: the model's number truncated toward zero, kept within
// the range of an int.
int Bound(double value) {
  // Casting NaN or an out-of-range double to int is undefined behaviour, so these tests must come
  // before the cast: 3e9 gives INT_MAX, and -2.7 passes them and becomes -2.
  if (std::isnan(value)) return 0;
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  return int(value);
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString FromLatin1(const std::string& text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

TAttribWidget::TAttribWidget(QWidget* parent) : QWidget(parent) {
  // A queued connection can carry the signal's pointer argument only if its type is registered.
  qRegisterMetaType<std::vector<std::string>*>("std::vector<std::string>*");
  m_Grid = new QGridLayout(this);
  m_Path = new QLineEdit(this);
  m_Path->setObjectName(QStringLiteral("modelPath"));
  m_Path->setEnabled(false);
  auto* browse = new QToolButton(this);
  browse->setObjectName(QStringLiteral("browse"));
  browse->setIcon(QIcon(QStringLiteral(":/images/open.png")));
  m_Grid->addWidget(new QLabel(tr("Modèle : "), this), 0, 0);
  m_Grid->addWidget(m_Path, 0, 1);
  m_Grid->addWidget(browse, 0, 2);
  m_Grid->setColumnStretch(0, 1);
  m_Grid->setColumnStretch(1, 100);
  m_Grid->setColumnStretch(2, 1);
  connect(browse, &QToolButton::clicked, this, &TAttribWidget::BrowseFile);
}

void TAttribWidget::BrowseFile() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Nom du fichier modèle"),
                                                    m_Path->text(), tr("Fichiers XML (*.xml)"));
  if (path.isEmpty()) return;
  const std::string filename = QFile::encodeName(path).toStdString();
  XParserXML parser;
  if (!parser.Parse(filename)) {
    QMessageBox::warning(this, QStringLiteral("Velmor"),
                         tr("Le fichier n'est pas un fichier XML lisible !"));
    return;
  }
  m_Path->setText(path);
  RemoveRows();

  std::vector<XParserXML> fields;
  parser.FindAllSubParser("/attribut_annotation/attribut", fields);
  int row = 1;
  for (XParserXML& field : fields) {
    const std::string type = field.ReadNode("/attribut/type");
    QWidget* editor = nullptr;
    if (type == "list") {
      auto* box = new QComboBox(this);
      // Empty parts are kept: "a;;b" gives three entries, the middle one blank, and a field
      // without a value gives one blank entry.
      for (const QString& value :
           FromUtf8(field.ReadNode("/attribut/valeur")).split(QLatin1Char(';')))
        box->addItem(value);
      // Connected after the items are in, because adding the first item moves the current index
      // from -1 to 0 and would announce a half-built form.
      connect(box, &QComboBox::currentIndexChanged, this, &TAttribWidget::UpdateAttribut);
      editor = box;
    } else {
      auto* line = new QLineEdit(FromUtf8(field.ReadNode("/attribut/defaut")), this);
      if (type == "int") {
        // The validator lives with its field, so that rebuilt rows leave none behind.
        line->setValidator(new QIntValidator(Bound(field.ReadNodeAsDouble("/attribut/min")),
                                             Bound(field.ReadNodeAsDouble("/attribut/max")), line));
      }
      // This signal comes from the user finishing an edit, not from setText, so SetAttribut can
      // fill the field without an announcement.
      connect(line, &QLineEdit::editingFinished, this, &TAttribWidget::UpdateAttribut);
      editor = line;
    }
    m_Grid->addWidget(new QLabel(FromUtf8(field.ReadNode("/attribut/nom")), this), row, 0);
    m_Grid->addWidget(editor, row, 1);
    row++;
  }
}

// The grid keeps the count of rows it ever had: every row below the model row is
// visited, and the cells already emptied are skipped.
void TAttribWidget::RemoveRows() {
  for (int row = 1; row < m_Grid->rowCount(); row++) {
    for (int column = 0; column < 2; column++) {
      QLayoutItem* item = m_Grid->itemAtPosition(row, column);
      if (!item) continue;
      QWidget* widget = item->widget();
      // removeItem hands the item over to the caller, and deleting the item does not delete its
      // widget. Both are therefore deleted here, the widget pointer having been read while the
      // item still existed.
      m_Grid->removeItem(item);
      delete item;
      delete widget;
    }
  }
}

void TAttribWidget::UpdateAttribut() {
  m_Attributes.clear();
  // Visiting column 0 before column 1 is what puts each name directly before its value. An emptied
  // cell gives a null widget, which fails all three casts and adds nothing.
  for (int row = 1; row < m_Grid->rowCount(); row++) {
    for (int column = 0; column < 2; column++) {
      QLayoutItem* item = m_Grid->itemAtPosition(row, column);
      QWidget* widget = item ? item->widget() : nullptr;
      if (auto* line = qobject_cast<QLineEdit*>(widget))
        m_Attributes.push_back(ToLatin1(line->text()));
      else if (auto* label = qobject_cast<QLabel*>(widget))
        m_Attributes.push_back(ToLatin1(label->text()));
      else if (auto* box = qobject_cast<QComboBox*>(widget))
        m_Attributes.push_back(ToLatin1(box->currentText()));
    }
  }
  emit sgUpdateAttribut(&m_Attributes);
}

void TAttribWidget::SetAttribut(const std::vector<std::string>* list) {
  if (!list) return;
  for (int row = 1; row < m_Grid->rowCount(); row++) {
    QLayoutItem* nameItem = m_Grid->itemAtPosition(row, 0);
    auto* label = nameItem ? qobject_cast<QLabel*>(nameItem->widget()) : nullptr;
    if (!label) continue;
    QLayoutItem* valueItem = m_Grid->itemAtPosition(row, 1);
    QWidget* editor = valueItem ? valueItem->widget() : nullptr;
    // The label goes through the same Latin-1 conversion as in UpdateAttribut, so a name that
    // loses characters there still matches its own entry.
    const std::string name = ToLatin1(label->text());
    // Testing j + 1 ignores a last name without a value and copes with an empty list. The loop
    // goes on after a match, which lets a later pair win.
    for (size_t j = 0; j + 1 < list->size(); j += 2) {
      if ((*list)[j] != name) continue;
      const QString value = FromLatin1((*list)[j + 1]);
      if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(value);
      } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // A value that the model does not offer leaves the current choice alone.
        const int index = box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) {
          // Without the blocker the index change would run UpdateAttribut, which clears
          // m_Attributes, possibly the very list being read here.
          const QSignalBlocker quiet(box);
          box->setCurrentIndex(index);
        }
      }
    }
  }
}
