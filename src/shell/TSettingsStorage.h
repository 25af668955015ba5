#pragma once

#include <QString>
#include <QStringList>

#include "storage/FormStorage.h"
#include "storage/XmlFileStorage.h"

// A window's pair of storage components: the settings file beside the program and the form
// storage that knows which properties of the window's controls are kept in it. The file is read
// when the window is built and written when this object goes, after the window's destroy event.
class TSettingsStorage {
 public:
  TSettingsStorage(const QString& fileName, const QString& formName,
                   const QStringList& storedProps);
  ~TSettingsStorage();
  TSettingsStorage(const TSettingsStorage&) = delete;
  TSettingsStorage& operator=(const TSettingsStorage&) = delete;

  // The window's components and their properties that may be stored; call Loaded() after the
  // last one.
  FormStorage& Form() { return form_; }
  XmlFileStorage& File() { return file_; }
  void Loaded() { form_.Loaded(); }

  void RestoreSettings() { form_.RestoreSettings(); }
  void SaveSettings() { form_.SaveSettings(); }
  bool Restored() const { return form_.Restored(); }
  bool Saved() const { return form_.Saved(); }

  // The window events the storage stands in front of. What a restore or save raises there is
  // shown in the application's error box and the event goes on.
  void WindowShown();
  void CloseGranted();
  void WindowDestroyed();

 private:
  XmlFileStorage file_;
  FormStorage form_;
};
