/*
 * Connects the style editor to a working copy and the working copy to the target. SetRepres fills
 * both the copy and the editor from the target; each style the editor announces then reaches the
 * copy through UpdateRepres, and Compute moves the copy into the target. SetRepres has to come
 * before the dialog is shown, because without a target "OK" accepts and writes nothing.
 */
#include "TRepresQuickDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "TRepresWidget.h"

TRepresQuickDlg::TRepresQuickDlg(QWidget* parent) : QDialog(parent) {
  m_Editor = new TRepresWidget;
  auto* cancel = new QPushButton(tr("Annuler"));
  auto* ok = new QPushButton(tr("OK"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Editor);
  layout->addLayout(buttons);

  connect(m_Editor, &TRepresWidget::sgUpdateRepres, this, &TRepresQuickDlg::UpdateRepres);
  connect(ok, &QPushButton::clicked, this, &TRepresQuickDlg::Compute);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TRepresQuickDlg::SetRepres(XGeoRepres* target) {
  m_Target = target;
  if (!target) return;
  m_Repres = *target;
  m_Editor->SetRepres(target);
  setWindowTitle(QString::fromLatin1(target->name.data(), qsizetype(target->name.size())));
}

void TRepresQuickDlg::TakeStyle(const XGeoRepres& source, XGeoRepres& dest) const {
  // Both values are taken before the assignment because Compute passes the target itself as dest,
  // and the assignment overwrites them.
  const std::string name = m_Target ? m_Target->name : dest.name;
  const bool owned = m_Target ? m_Target->owned : dest.owned;
  dest = source;
  dest.name = name;
  dest.owned = owned;
}

void TRepresQuickDlg::UpdateRepres(XGeoRepres* repres) {
  if (repres) TakeStyle(*repres, m_Repres);
}

void TRepresQuickDlg::Compute() {
  if (m_Target) TakeStyle(m_Repres, *m_Target);
  accept();
}
