/*
 * Builds a window's settings file and its form storage as a pair, loading the document before any
 * restore can ask for it. The window events run through DeliverReportingErrors.
 */
#include "shell/TSettingsStorage.h"

#include "ui/ErrorReport.h"

TSettingsStorage::TSettingsStorage(const QString& fileName, const QString& formName,
                                   const QStringList& storedProps) {
  file_.SetFileName(fileName);
  file_.SetRootNodeName(QStringLiteral("Configuration"));
  file_.LoadFile();
  form_.SetAppStorage(&file_);
  form_.SetAppStoragePath(QStringLiteral("%FORM_NAME%\\"));
  form_.SetFormName(formName);
  form_.SetStoredProps(storedProps);
}

// Saves before this point change only the document in memory; this call puts it on disk.
TSettingsStorage::~TSettingsStorage() { file_.WriteFile(); }

void TSettingsStorage::WindowShown() {
  DeliverReportingErrors([this] {
    form_.FormShow();
    return true;
  });
}

void TSettingsStorage::CloseGranted() {
  DeliverReportingErrors([this] {
    form_.FormCloseQuery(true);
    return true;
  });
}

void TSettingsStorage::WindowDestroyed() {
  DeliverReportingErrors([this] {
    form_.FormDestroy();
    return true;
  });
}
