/*
 * Each getter reads a live control through Hoofdscherm without a null check, so call them only on
 * the GUI thread while the main window exists.
 */
#include "shell/HoofdschermCycleSettings.h"

#include <QCheckBox>
#include <QSlider>

#include "shell/THoofdscherm.h"

bool HoofdschermCycleSettings::EnkelReklame() const {
  return Hoofdscherm->EnkelReklame->isChecked();
}
bool HoofdschermCycleSettings::NooitReklame() const {
  return Hoofdscherm->NooitReklame->isChecked();
}
bool HoofdschermCycleSettings::Internationaal() const {
  return Hoofdscherm->Internationaal->isChecked();
}
// The slider's raw position, with no conversion to a time here.
int HoofdschermCycleSettings::BrelloUpdatePosition() const {
  return Hoofdscherm->BrelloUpdate->value();
}
int HoofdschermCycleSettings::BrelloPubUpdatePosition() const {
  return Hoofdscherm->BrelloPubUpdate->value();
}
